// The page's analysis beside the terminal's, in the same run: `antena --analyze 14.2` (and
// `--analyze --match 14.2`) as processes, and the page at ?f=14.2&analyze in headless Chromium,
// every visit in a fresh browser context (nothing cached, no offline copy), from navigation
// to the report's design row and its pattern plots shown (the page's mark
// antena:analysis-reported, the plot decoded) and to the match shown (antena:analysis-done);
// also from the moment the analysis was asked for (antena:analysis-asked: the results are on
// the screen), with nec2c's runs on one worker and on one per processor, and offline after
// one visit (the service worker's copy). Beside them, the floor: nec2c alone on the deck of
// `antena --nec 14.2` as a process (the analysis makes that run and one more, at once). Prints
// min / median / max in ms and each median's ratio to the terminal's and to nec2c's.
// Nothing here passes or fails.
//
//   node bench/web/analysis_bench.mjs [SITE_DIR] [ANTENA] [RUNS]   (after scripts/build_web.sh
//                                                 and npm ci in tests/web; RUNS: 10)
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { serve, launchBrowser } from '../../tests/web/harness.mjs';

const site = resolve(process.argv[2] || 'build-web/site');
const antena = resolve(process.argv[3] || 'build/antena');
const runs = Number(process.argv[4] || 10);
const freq = '14.2';

const stats = values => {
    const s = [...values].sort((a, b) => a - b);
    const median = s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
    return { min: s[0], median, max: s[s.length - 1] };
};
const fmt = x => x.toFixed(1).padStart(8);

function processMs(args, program = antena) {
    const start = performance.now();
    const run = spawnSync(program, args, { encoding: 'utf8' });
    const ms = performance.now() - start;
    if (run.status !== 0) throw new Error(`${program} ${args.join(' ')}: ${run.stderr}`);
    return ms;
}

const work = mkdtempSync(join(tmpdir(), 'antena-analysis-bench-'));
const deck = join(work, 'design.nec');
writeFileSync(deck, spawnSync(antena, ['--nec', freq], { encoding: 'utf8' }).stdout);
const nec2cArgs = ['-i', deck, '-o', join(work, 'design.out')];

const browser = await launchBrowser();
const server = await serve(site);
const size = { viewport: { width: 1366, height: 768 }, deviceScaleFactor: 1, locale: 'es-ES' };

// One visit of ?f=FREQ&analyze (in a new page of the context, or in `page`): its marks, in
// ms from navigation.
async function visit(context, url, init, reused = null) {
    if (init) await context.addInitScript(init);
    const page = reused ?? await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => performance.getEntriesByName('antena:analysis-done').length > 0 &&
        performance.getEntriesByName('antena:analysis-reported').length > 0, null, { timeout: 60000 });
    const marks = await page.evaluate(() => Object.fromEntries(['asked', 'reported', 'done'].map(name =>
        [name, performance.getEntriesByName(`antena:analysis-${name}`)[0].startTime])));
    await page.close();
    return marks;
}

const timing = {
    'nec2c alone, the --nec deck (process)': [],
    'antena --analyze (process)': [], 'antena --analyze --match (process)': [],
};
const pageVariants = [
    ['page, nec2c on one worker per processor', null],
    ['page, nec2c on one worker', () => { window.antenaAnalysisOptions = { parallel: 1 }; }],
];
for (const [name] of pageVariants) timing[name] = { reported: [], reportedAfterAsked: [], done: [] };
timing['page offline, after one visit'] = { reported: [], reportedAfterAsked: [], done: [] };

try {
    for (let run = 0; run < runs; ++run) {
        timing['nec2c alone, the --nec deck (process)'].push(processMs(nec2cArgs, 'nec2c'));
        timing['antena --analyze (process)'].push(processMs(['--analyze', freq]));
        timing['antena --analyze --match (process)'].push(processMs(['--analyze', '--match', freq]));
        for (const [name, init] of pageVariants) {
            const context = await browser.newContext(size);
            const m = await visit(context, `${server.url}?f=${freq}&analyze&no-offline&mute`, init);
            timing[name].reported.push(m.reported);
            timing[name].reportedAfterAsked.push(m.reported - m.asked);
            timing[name].done.push(m.done);
            await context.close();
        }
        // Offline: a first visit that analyses (the copy keeps the files), then with the
        // server gone.
        const own = await serve(site);
        const context = await browser.newContext(size);
        const page = await context.newPage();
        await page.goto(`${own.url}?f=${freq}&analyze&mute`);
        await page.waitForFunction(() => performance.getEntriesByName('antena:analysis-done').length > 0 &&
            navigator.serviceWorker.controller !== null, null, { timeout: 60000 });
        for (let kept = 0; kept < 10; await page.waitForTimeout(100)) {
            kept = await page.evaluate(async () => {
                let n = 0;
                for (const name of await caches.keys())
                    n += (await (await caches.open(name)).keys()).filter(r => /analysis|nec2c/.test(r.url)).length;
                return n;
            });
        }
        own.close();
        const m = await visit(context, `${own.url}?f=${freq}&analyze&mute`, null, page);
        timing['page offline, after one visit'].reported.push(m.reported);
        timing['page offline, after one visit'].reportedAfterAsked.push(m.reported - m.asked);
        timing['page offline, after one visit'].done.push(m.done);
        await context.close();
    }

    const nec2c = stats(timing['nec2c alone, the --nec deck (process)']).median;
    const floor = stats(timing['antena --analyze (process)']).median;
    const matchFloor = stats(timing['antena --analyze --match (process)']).median;
    console.log(`the page's analysis of ${freq} MHz beside the terminal's, ${runs} runs each, headless Chromium, 1366x768`);
    console.log(`${''.padEnd(86)}     min   median      max   median / terminal   / nec2c`);
    for (const name of ['nec2c alone, the --nec deck (process)', 'antena --analyze (process)',
        'antena --analyze --match (process)']) {
        const v = stats(timing[name]);
        console.log(`${name.padEnd(86)}${fmt(v.min)} ${fmt(v.median)} ${fmt(v.max)}${''.padEnd(20)}${(v.median / nec2c).toFixed(2).padStart(8)}`);
    }
    for (const name of [...pageVariants.map(([n]) => n), 'page offline, after one visit']) {
        for (const [what, key, base] of [['navigation to report row and plots', 'reported', floor],
            ['analysis asked to report row and plots', 'reportedAfterAsked', floor],
            ['navigation to the match shown', 'done', matchFloor]]) {
            const v = stats(timing[name][key]);
            console.log(`${`${name}: ${what}`.padEnd(86)}${fmt(v.min)} ${fmt(v.median)} ${fmt(v.max)}` +
                `${(v.median / base).toFixed(2).padStart(8)}${key === 'done' ? ' (of --match)' : '             '}` +
                `${(v.median / nec2c).toFixed(2).padStart(8)}`);
        }
    }
} finally {
    server.close();
    await browser.close();
    rmSync(work, { recursive: true, force: true });
}
