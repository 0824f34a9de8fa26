// The web edition in headless Chromium beside a static page that shows the same first
// screen from a pre-rendered image, in the same run:
//   - bytes of the first visit, as served and gzip-compressed (-9);
//   - navigation to the first full screen painted (the frame after the screen is drawn);
//   - a key event to its echo drawn on the canvas, and to the frame that paints it.
// The web edition with sound (the default) and muted (?mute). Prints min / median / max and
// the ratio of the medians to the static page's. Nothing here passes or fails.
//
//   node bench/web/web_bench.mjs [SITE_DIR] [RUNS]     (after scripts/build_web.sh and
//                                                       npm ci in tests/web)
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { serve, launch } from '../../tests/web/harness.mjs';

const site = resolve(process.argv[2] || 'build-web/site');
const runs = Number(process.argv[3] || 15);
const keyPresses = 20;

const stats = values => {
    const s = [...values].sort((a, b) => a - b);
    const median = s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
    return { min: s[0], median, max: s[s.length - 1] };
};
const fmt = x => x.toFixed(2).padStart(8);

// The static peer: the first screen and the screen after the echo, pre-rendered from the
// page's own canvas; a key copies the echoed cell's pixels from the second image.
const staticPage = `<!doctype html>
<html lang="es"><head><meta charset="utf-8"><title>antena (static)</title>
<style>html,body{margin:0;height:100%;background:#000}main{display:flex;align-items:center;
justify-content:center;min-height:100%}canvas{width:1280px;height:800px;image-rendering:pixelated}</style>
</head><body><main><canvas id="c" width="640" height="400"></canvas></main><script>
const c = document.getElementById('c').getContext('2d');
const load = src => { const i = new Image(); i.src = src; return i.decode().then(() => i); };
window.bench = { presents: 0 };
Promise.all([load('first.png'), load('echo.png')]).then(([first, echo]) => {
  c.drawImage(first, 0, 0);
  requestAnimationFrame(() => { window.bench.firstFrame = performance.now(); });
  let shown = false;
  document.addEventListener('keydown', e => {
    const t = e.timeStamp;
    c.drawImage(shown ? first : echo, 71 * 8, 18 * 16, 8, 16, 71 * 8, 18 * 16, 8, 16);
    window.bench.drawn = (window.bench.drawn || []).concat(performance.now() - t);
    shown = !shown;
    requestAnimationFrame(() => { window.bench.echoes = (window.bench.echoes || []).concat(performance.now() - t); });
  });
});
</script></body></html>`;

function visitBytes(files) {
    let plain = 0, gzip = 0;
    for (const f of files) {
        const body = readFileSync(f);
        plain += body.length;
        gzip += gzipSync(body, { level: 9 }).length;
    }
    return { plain, gzip };
}

const browser = await launch();
const web = await serve(site);
const work = mkdtempSync(join(tmpdir(), 'antena-static-'));

// The page's own hooks: the first full screen is the first one drawn, its paint the next
// animation frame; an echo is the present that follows a key, painted at the next frame.
async function instrument(page) {
    await page.addInitScript(() => {
        window.bench = { echoes: [], drawn: [] };
        let keyAt = null;
        document.addEventListener('keydown', e => { keyAt = e.timeStamp; }, true);
        const watch = () => {
            const hooks = window.antena;
            if (!hooks) { setTimeout(watch, 0); return; }
            hooks.presentListeners.push(() => {
                if (window.bench.firstFrame === undefined && window.bench.firstPending === undefined) {
                    window.bench.firstPending = true;
                    requestAnimationFrame(() => { window.bench.firstFrame = performance.now(); });
                }
                if (keyAt !== null) {
                    const t = keyAt;
                    keyAt = null;
                    window.bench.drawn.push(performance.now() - t);
                    requestAnimationFrame(() => window.bench.echoes.push(performance.now() - t));
                }
            });
        };
        watch();
    });
}

try {
    // Pre-render the peer's images from the page itself.
    {
        const page = await browser.context.newPage();
        await instrument(page);
        await page.goto(web.url);
        await page.waitForFunction(() => window.bench.firstFrame !== undefined);
        const shot = () => page.evaluate(() => document.getElementById('cells').toDataURL('image/png'));
        const first = await shot();
        await page.keyboard.press('1');
        await page.waitForFunction(() => window.bench.echoes.length === 1);
        const echo = await shot();
        for (const [name, url] of [['first.png', first], ['echo.png', echo]])
            writeFileSync(join(work, name), Buffer.from(url.split(',')[1], 'base64'));
        writeFileSync(join(work, 'index.html'), staticPage);
        await page.close();
    }
    const peer = await serve(work);

    const webFiles = readdirSync(site).filter(f => !f.endsWith('.png')).map(f => join(site, f));
    const variants = [['web', web, ''], ['muted', web, '?mute'], ['static', peer, '']];
    const results = {};
    for (const [name] of variants) results[name] = { first: [], echo: [], drawn: [] };
    for (let run = 0; run < runs; ++run) {
        for (const [name, server, query] of variants) {
            const page = await browser.context.newPage();
            if (server === web) await instrument(page);
            const before = { ...server.stats };
            await page.goto(server.url + query);
            await page.waitForFunction(() => window.bench && window.bench.firstFrame !== undefined);
            results[name].first.push(await page.evaluate(() => window.bench.firstFrame));
            if (run === 0) {
                results[name].servedBytes = server.stats.bytes - before.bytes;
                results[name].requests = server.stats.requests - before.requests;
            }
            for (let k = 0; k < keyPresses; ++k) {
                await page.keyboard.press(k % 2 === 0 ? '1' : 'Backspace');
                await page.waitForFunction(n => window.bench.echoes && window.bench.echoes.length >= n, k + 1);
            }
            results[name].echo.push(...await page.evaluate(() => window.bench.echoes));
            results[name].drawn.push(...await page.evaluate(() => window.bench.drawn));
            await page.close();
        }
    }
    peer.close();

    // Bytes of the first visit: what the page fetched (the favicon's 404 aside).
    const webBytes = visitBytes(webFiles);
    const staticBytes = visitBytes(['index.html', 'first.png', 'echo.png'].map(f => join(work, f)));
    console.log(`web edition vs static pre-rendered page, headless Chromium, ${runs} visits each`);
    console.log(`first visit bytes: web ${results.web.servedBytes} served in ${results.web.requests} requests ` +
        `(files ${webBytes.plain}, gzip -9 ${webBytes.gzip}); static ${results.static.servedBytes} served ` +
        `(files ${staticBytes.plain}, gzip -9 ${staticBytes.gzip}); ratio ${(webBytes.plain / staticBytes.plain).toFixed(2)} ` +
        `plain, ${(webBytes.gzip / staticBytes.gzip).toFixed(2)} gzip`);
    console.log(`${''.padEnd(42)}     min   median      max   median / static`);
    for (const [what, key] of [['navigation to first full screen ms', 'first'], ['key to echo drawn ms', 'drawn'], ['key to echo painted ms', 'echo']]) {
        const floor = stats(results.static[key]).median;
        for (const [name] of variants) {
            const v = stats(results[name][key]);
            console.log(`${(name === 'web' ? what : '').padEnd(34)} ${name.padStart(7)} ${fmt(v.min)} ${fmt(v.median)} ${fmt(v.max)}   ${(v.median / floor).toFixed(2)}`);
        }
    }
} finally {
    web.close();
    await browser.close();
    rmSync(work, { recursive: true, force: true });
}
