// The web edition in headless Chromium beside a static page that shows the same first
// screen from a pre-rendered image, in the same run, at a desktop and a phone size:
//   - bytes of the first visit, as served and gzip-compressed (-9): up to the first full
//     screen, and with the offline copy the service worker then keeps;
//   - navigation to the first full screen painted (the frame after the prompt is drawn);
//   - a key event to its echo drawn on the canvas, and to the frame that paints it.
// The web edition with sound (the default) and muted (?mute). Prints min / median / max and
// the ratio of the medians to the static page's. Nothing here passes or fails.
//
//   node bench/web/web_bench.mjs [SITE_DIR] [RUNS]     (after scripts/build_web.sh and
//                                                       npm ci in tests/web)
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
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
justify-content:center;min-height:100%}canvas{image-rendering:pixelated}</style>
</head><body><main><canvas id="c"></canvas></main><script>
const canvas = document.getElementById('c'), c = canvas.getContext('2d');
const load = src => { const i = new Image(); i.src = src; return i.decode().then(() => i); };
window.bench = { presents: 0 };
Promise.all([load('first.png'), load('echo.png')]).then(([first, echo]) => {
  canvas.width = first.width;
  canvas.height = first.height;
  canvas.style.width = first.width / devicePixelRatio + 'px';
  const cw = first.width / 80, ch = first.height / 25;
  c.drawImage(first, 0, 0);
  requestAnimationFrame(() => { window.bench.firstFrame = performance.now(); });
  let shown = false;
  document.addEventListener('keydown', e => {
    const t = e.timeStamp;
    c.drawImage(shown ? first : echo, 71 * cw, 18 * ch, cw, ch, 71 * cw, 18 * ch, cw, ch);
    window.bench.drawn = (window.bench.drawn || []).concat(performance.now() - t);
    shown = !shown;
    requestAnimationFrame(() => { window.bench.echoes = (window.bench.echoes || []).concat(performance.now() - t); });
  });
});
</script></body></html>`;


const sizes = [
    { name: 'desktop 1366x768@1', width: 1366, height: 768, dpr: 1, mobile: false },
    { name: 'phone 844x390@3', width: 844, height: 390, dpr: 3, mobile: true },
];

async function newPage(size) {
    const page = await browser.context.newPage();
    const session = await page.context().newCDPSession(page);
    await session.send('Emulation.setDeviceMetricsOverride',
        { width: size.width, height: size.height, deviceScaleFactor: size.dpr, mobile: size.mobile });
    if (size.mobile) await session.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
    return page;
}

const browser = await launch();
const web = await serve(site);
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
                // The first full screen: the drawing and the prompt under it.
                const cells = hooks.cells();
                const full = cells !== null && cells[2 * (18 * 80 + 49)] === 0x46; // 'F'recuencia
                if (full && window.bench.firstFrame === undefined && window.bench.firstPending === undefined) {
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
    const results = {};
    for (const size of sizes) {
        // Pre-render the peer's images from the page itself, at this size.
        const work = mkdtempSync(join(tmpdir(), 'antena-static-'));
        {
            const page = await newPage(size);
            await instrument(page);
            await page.goto(web.url + '?no-offline&mute');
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

        // The first visit's bytes: what the page fetched up to its first full screen, and
        // what the service worker then keeps for starting offline.
        const bytes = {};
        for (const [name, server, query] of [['web', web, ''], ['muted', web, '?mute'], ['static', peer, '']]) {
            const page = await newPage(size);
            if (server === web) await instrument(page);
            const served = server.stats.bytes;
            const fetched = [];
            page.on('requestfinished', request => {
                const path = new URL(request.url()).pathname.replace(/^\//, '') || 'index.html';
                fetched.push({ path, at: Date.now() });
            });
            await page.goto(server.url + query);
            await page.waitForFunction(() => window.bench && window.bench.firstFrame !== undefined);
            const shown = Date.now();
            const files = () => [...new Set(fetched.map(f => f.path))];
            const first = files();
            if (server === web) {
                await page.evaluate(() => navigator.serviceWorker.ready);
                await page.waitForTimeout(200);
            }
            const root = server === web ? site : work;
            const sum = list => list.reduce((t, f) => {
                const body = readFileSync(join(root, f));
                return { plain: t.plain + body.length, gzip: t.gzip + gzipSync(body, { level: 9 }).length };
            }, { plain: 0, gzip: 0 });
            // The offline copy: every file the service worker keeps, fetched by it.
            const kept = server === web
                ? [...new Set([...first, 'sw.js', 'site-version.js', ...await page.evaluate(async () => {
                    const names = [];
                    for (const cacheName of await caches.keys())
                        for (const request of await (await caches.open(cacheName)).keys())
                            names.push(new URL(request.url).pathname.replace(/^\//, '') || 'index.html');
                    return names;
                })])]
                : first;
            bytes[name] = { first: sum(first), all: sum(kept), requests: first.length, total: kept.length,
                served: server.stats.bytes - served };
            if (server === web) {
                await page.evaluate(async () => {
                    for (const r of await navigator.serviceWorker.getRegistrations()) await r.unregister();
                    for (const n of await caches.keys()) await caches.delete(n);
                });
            }
            await page.close();
        }

        const variants = [['web', web, '?no-offline'], ['muted', web, '?no-offline&mute'], ['static', peer, '']];
        const timing = {};
        for (const [name] of variants) timing[name] = { first: [], echo: [], drawn: [] };
        for (let run = 0; run < runs; ++run) {
            for (const [name, server, query] of variants) {
                const page = await newPage(size);
                if (server === web) await instrument(page);
                await page.goto(server.url + query);
                await page.waitForFunction(() => window.bench && window.bench.firstFrame !== undefined);
                timing[name].first.push(await page.evaluate(() => window.bench.firstFrame));
                for (let k = 0; k < keyPresses; ++k) {
                    await page.keyboard.press(k % 2 === 0 ? '1' : 'Backspace');
                    await page.waitForFunction(n => window.bench.echoes && window.bench.echoes.length >= n, k + 1);
                }
                timing[name].echo.push(...await page.evaluate(() => window.bench.echoes));
                timing[name].drawn.push(...await page.evaluate(() => window.bench.drawn));
                await page.close();
            }
        }
        peer.close();
        rmSync(work, { recursive: true, force: true });
        results[size.name] = { bytes, timing };
    }

    console.log(`web edition vs static pre-rendered page, headless Chromium, ${runs} visits each`);
    for (const size of sizes) {
        const { bytes, timing } = results[size.name];
        console.log(`\n${size.name}`);
        console.log(`first visit bytes (files as served / gzip -9)   to first full screen      with the offline copy   bytes served in all`);
        for (const name of ['web', 'muted', 'static']) {
            const b = bytes[name];
            console.log(`  ${name.padEnd(8)} ${String(b.requests).padStart(3)} files ${String(b.first.plain).padStart(8)} / ${String(b.first.gzip).padStart(7)}` +
                `   ${String(b.total).padStart(3)} files ${String(b.all.plain).padStart(8)} / ${String(b.all.gzip).padStart(7)}   ${String(b.served).padStart(8)}`);
        }
        console.log(`  web / static gzip to first full screen: ${(bytes.web.first.gzip / bytes.static.first.gzip).toFixed(2)}`);
        console.log(`${''.padEnd(42)}     min   median      max   median / static`);
        for (const [what, key] of [['navigation to first full screen ms', 'first'], ['key to echo drawn ms', 'drawn'], ['key to echo painted ms', 'echo']]) {
            const floor = stats(timing.static[key]).median;
            for (const name of ['web', 'muted', 'static']) {
                const v = stats(timing[name][key]);
                console.log(`${(name === 'web' ? what : '').padEnd(34)} ${name.padStart(7)} ${fmt(v.min)} ${fmt(v.median)} ${fmt(v.max)}   ${(v.median / floor).toFixed(2)}`);
            }
        }
    }
} finally {
    web.close();
    await browser.close();
}
