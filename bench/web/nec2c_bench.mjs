// nec2c's module in a Web Worker of headless Chromium beside this machine's nec2c, on the
// decks of `antena --nec 14.2` and `--nec 144.3`, in one run, turn about:
//   - nec2c: the process on the deck, start to end (as the terminal's analysis runs it);
//   - antena --analyze FREQ: the terminal's whole analysis of that FREQ (one nec2c run);
//   - the page's runner (nec2c-runner.js): run() to its result, the worker and its compiled
//     module kept, a fresh instance per run; and the first run of a new runner, which also
//     starts the worker and fetches and compiles the module.
// Prints min / median / max in ms and the ratios to nec2c (min/min, median/median, max/max).
// Nothing here passes or fails.
//
//   node bench/web/nec2c_bench.mjs [SITE_DIR] [ANTENA] [RUNS]   (after scripts/build_web.sh
//                                                                 and npm ci in tests/web)
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { serve, launch } from '../../tests/web/harness.mjs';

const site = resolve(process.argv[2] || 'build-web/site');
const antena = resolve(process.argv[3] || 'build/antena');
const runs = Number(process.argv[4] || 20);
const nec2c = process.env.NEC2C || '/usr/bin/nec2c';

const stats = values => {
    const s = [...values].sort((a, b) => a - b);
    const median = s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
    return { min: s[0], median, max: s[s.length - 1] };
};
const fmt = x => x.toFixed(1).padStart(8);
const row = (name, s, peer) => console.log(`  ${name.padEnd(34)}${fmt(s.min)}${fmt(s.median)}${fmt(s.max)}` +
    (peer ? `   ${(s.min / peer.min).toFixed(2)} / ${(s.median / peer.median).toFixed(2)} / ${(s.max / peer.max).toFixed(2)}` : ''));

const work = mkdtempSync(join(tmpdir(), 'antena-nec2c-bench-'));
const server = await serve(site);
const browser = await launch();
try {
    const page = await browser.context.newPage();
    await page.route(`${server.url}bench.html`, route => route.fulfill({
        contentType: 'text/html', body: '<!doctype html><title>nec2c</title>' }));
    await page.goto(`${server.url}bench.html`);
    console.log(`nec2c: ${execFileSync(nec2c, ['-v'], { encoding: 'utf8' }).trim()}, ${runs} runs each, ` +
        `Chromium ${browser.context.browser()?.version() ?? ''}`);
    console.log(`  ${''.padEnd(34)}${'min'.padStart(8)}${'median'.padStart(8)}${'max'.padStart(8)}   ratio to nec2c (min / median / max)`);
    for (const freq of ['14.2', '144.3']) {
        const deck = execFileSync(antena, ['--nec', freq], { encoding: 'utf8' });
        const path = join(work, `${freq}.nec`);
        writeFileSync(path, deck);
        const first = await page.evaluate(async deck => {
            const { Nec2cRunner } = await import('./nec2c-runner.js');
            window.runner?.close();
            window.runner = new Nec2cRunner();
            const start = performance.now();
            const result = await window.runner.run(deck);
            if (result.failure !== null || result.status !== 0) throw new Error(result.failure ?? result.stderr);
            return performance.now() - start;
        }, deck);
        const native = [], analyze = [], web = [];
        for (let i = 0; i < runs; ++i) {
            let start = performance.now();
            const run = spawnSync(nec2c, ['-i', path, '-o', join(work, 'out')]);
            native.push(performance.now() - start);
            if (run.status !== 0) throw new Error(`nec2c: ${run.stderr}`);
            start = performance.now();
            const whole = spawnSync(antena, ['--analyze', freq]);
            analyze.push(performance.now() - start);
            if (whole.status !== 0) throw new Error(`antena --analyze: ${whole.stderr}`);
            web.push(await page.evaluate(async deck => {
                const start = performance.now();
                const result = await window.runner.run(deck);
                if (result.failure !== null || result.status !== 0) throw new Error(result.failure ?? result.stderr);
                return performance.now() - start;
            }, deck));
        }
        const peer = stats(native);
        console.log(`${freq} MHz design (${deck.split('\n').filter(l => l.startsWith('FR')).length} frequencies), ms:`);
        row('nec2c', peer, peer);
        row(`antena --analyze ${freq}`, stats(analyze), peer);
        row("page's runner, module kept", stats(web), peer);
        console.log(`  ${"page's runner, first run".padEnd(34)}${fmt(first)}` +
            `                  ${(first / peer.median).toFixed(2)} of nec2c's median`);
    }
} finally {
    await browser.close();
    server.close();
    rmSync(work, { recursive: true, force: true });
}
