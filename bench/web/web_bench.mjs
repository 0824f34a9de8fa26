// The web edition in headless Chromium beside its floor, a static page that shows the same
// 25 rows of the first screen as text in a <pre>, in the same run, at a desktop size and a
// phone's, every visit in a fresh browser context (nothing cached, no offline copy):
//   - navigation to the first full screen painted: the browser's own time of its first paint
//     with content (first-contentful-paint), where the page's first screen was drawn before
//     it (its mark, antena:first-screen, comes first; else the frame after the mark);
//   - navigation to the animation frame after the first screen is in (the page's mark, the
//     floor's <pre> parsed): this leaves out the floor's own style, layout and paint, which
//     come after it in that frame, and counts the page's, which come before;
//   - a key to its echo drawn and to the frame that paints it (the floor writes the key's
//     character into its <pre>);
//   - the first visit's bytes, as served and gzip -9: up to the first full screen, and with
//     the offline copy the service worker then keeps.
// The page with sound (the default), muted (?mute) and without Web Audio. Prints min /
// median / max and the ratio of each median to the floor's. Nothing here passes or fails.
//
//   node bench/web/web_bench.mjs [SITE_DIR] [RUNS]     (after scripts/build_web.sh and
//                                                       npm ci in tests/web; RUNS: 10)
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';
import { serve, launchBrowser } from '../../tests/web/harness.mjs';

const site = resolve(process.argv[2] || 'build-web/site');
const runs = Number(process.argv[3] || 10);
const keyPresses = 20;

const stats = values => {
    const s = [...values].sort((a, b) => a - b);
    const median = s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
    return { min: s[0], median, max: s[s.length - 1] };
};
const fmt = x => x.toFixed(2).padStart(8);

// The floor: the page's own first screen (the build's copy of it, in the page) as 25 rows of
// text.
const { codePage437 } = await import(pathToFileURL(join(site, 'codepage.js')).href);
const cells = Buffer.from(/antenaFirstScreen = \{\s*cells: '([^']*)'/.exec(readFileSync(join(site, 'index.html'), 'utf8'))[1], 'base64');
const rows = Array.from({ length: 25 }, (_, r) => Array.from({ length: 80 },
    (_, c) => String.fromCodePoint(codePage437[cells[2 * (r * 80 + c)]])).join(''));
const escape = text => text.replace(/&/g, '&amp;').replace(/</g, '&lt;');
const floorPage = `<!doctype html>
<html lang="es"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>antena (static)</title>
<style>html,body{margin:0;background:#000;color:#5ff}pre{margin:0;font:16px/1.25 monospace}</style>
</head><body><pre id="p">${rows.map(escape).join('\n')}</pre><script>
window.bench = { echoes: [], drawn: [] };
requestAnimationFrame(() => { window.bench.firstFrame = performance.now(); });
new PerformanceObserver(list => {
    for (const e of list.getEntries()) if (e.name === 'first-contentful-paint') window.bench.painted = e.startTime;
}).observe({ type: 'paint', buffered: true });
const pre = document.getElementById('p'), text = pre.firstChild, at = ${18 * 81 + 71};
document.addEventListener('keydown', e => {
    const t = e.timeStamp;
    text.replaceData(at, 1, e.key.length === 1 ? e.key : ' ');
    window.bench.drawn.push(performance.now() - t);
    requestAnimationFrame(() => window.bench.echoes.push(performance.now() - t));
});
</script></body></html>`;

const sizes = [
    { name: 'desktop 1366x768@1', width: 1366, height: 768, dpr: 1, mobile: false },
    { name: 'phone 412x915@2.625', width: 412, height: 915, dpr: 2.625, mobile: true },
];

const browser = await launchBrowser();

// A visit in a context of its own, at the size.
async function visit(size, init) {
    const context = await browser.newContext({
        viewport: { width: size.width, height: size.height }, deviceScaleFactor: size.dpr,
        isMobile: size.mobile, hasTouch: size.mobile, locale: 'es-ES',
    });
    if (init) await context.addInitScript(init);
    const page = await context.newPage();
    return { context, page };
}

// The page's own hooks: its first full screen is the one it marks when drawn, the frame after
// it; an echo is the present that follows a key, painted at the next frame.
function instrument() {
    window.bench = { echoes: [], drawn: [] };
    let keyAt = null;
    document.addEventListener('keydown', e => { keyAt = e.timeStamp; }, true);
    new PerformanceObserver(list => {
        const mark = list.getEntries().find(e => e.name === 'antena:first-screen');
        if (mark && window.bench.firstFrame === undefined) {
            window.bench.marked = mark.startTime;
            requestAnimationFrame(() => { window.bench.firstFrame ??= performance.now(); });
        }
    }).observe({ type: 'mark', buffered: true });
    new PerformanceObserver(list => {
        for (const e of list.getEntries()) if (e.name === 'first-contentful-paint') window.bench.fcp = e.startTime;
    }).observe({ type: 'paint', buffered: true });
    // The first paint shows the whole first screen when the screen was drawn before it.
    const settle = () => {
        const b = window.bench;
        if (b.fcp === undefined || b.firstFrame === undefined) { setTimeout(settle, 5); return; }
        b.painted = b.marked < b.fcp ? b.fcp : b.firstFrame;
    };
    settle();
    const watch = () => {
        const hooks = window.antena;
        if (!hooks?.firstShown) { setTimeout(watch, 0); return; }
        const listen = () => {
            if (!hooks.presentListeners) { setTimeout(listen, 1); return; }
            hooks.presentListeners.push(() => {
                if (keyAt === null) return;
                const t = keyAt;
                keyAt = null;
                window.bench.drawn.push(performance.now() - t);
                requestAnimationFrame(() => window.bench.echoes.push(performance.now() - t));
            });
        };
        listen();
    };
    watch();
}
const noAudio = () => { delete window.AudioContext; };

const web = await serve(site);
const work = mkdtempSync(join(tmpdir(), 'antena-floor-'));
writeFileSync(join(work, 'index.html'), floorPage);
const floor = await serve(work);

try {
    const variants = [
        ['web', web, '', [instrument]],
        ['muted', web, '?mute', [instrument]],
        ['no audio', web, '', [instrument, noAudio]],
        ['<pre>', floor, '', []],
    ];
    const results = {};
    for (const size of sizes) {
        // The first visit's bytes: what it fetched up to its first full screen, and what the
        // service worker then keeps for starting offline.
        const bytes = {};
        for (const [name, server, query, inits] of [variants[0], variants[1], variants[3]]) {
            const { context, page } = await visit(size, null);
            for (const init of inits) await context.addInitScript(init);
            const fetched = [];
            page.on('requestfinished', request => fetched.push(new URL(request.url()).pathname.replace(/^\//, '') || 'index.html'));
            await page.goto(server.url + query);
            await page.waitForFunction(() => window.bench && window.bench.firstFrame !== undefined);
            const first = [...new Set(fetched)];
            let kept = first;
            if (server === web) {
                await page.evaluate(() => navigator.serviceWorker.ready);
                await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
                kept = [...new Set([...first, ...fetched, ...await page.evaluate(async () => {
                    const names = [];
                    for (const cacheName of await caches.keys())
                        for (const request of await (await caches.open(cacheName)).keys())
                            names.push(new URL(request.url).pathname.replace(/^\//, '') || 'index.html');
                    return names;
                })])];
            }
            const root = server === web ? site : work;
            const sum = list => list.reduce((t, f) => {
                const body = readFileSync(join(root, f));
                return { plain: t.plain + body.length, gzip: t.gzip + gzipSync(body, { level: 9 }).length };
            }, { plain: 0, gzip: 0 });
            bytes[name] = { first: sum(first), all: sum(kept), requests: first.length, total: kept.length };
            await context.close();
        }

        const timing = {};
        for (const [name] of variants) timing[name] = { painted: [], first: [], echo: [], drawn: [] };
        for (let run = 0; run < runs; ++run) {
            for (const [name, server, query, inits] of variants) {
                const { context, page } = await visit(size, null);
                for (const init of inits) await context.addInitScript(init);
                await page.goto(server.url + (server === web ? `?no-offline${query.replace('?', '&')}` : ''));
                await page.waitForFunction(() => window.bench && window.bench.firstFrame !== undefined &&
                    window.bench.painted !== undefined);
                timing[name].first.push(await page.evaluate(() => window.bench.firstFrame));
                timing[name].painted.push(await page.evaluate(() => window.bench.painted));
                if (server === web) await page.waitForFunction(() => window.antena.presents > 0);
                for (let k = 0; k < keyPresses; ++k) {
                    await page.keyboard.press(k % 2 === 0 ? '1' : 'Backspace');
                    await page.waitForFunction(n => window.bench.echoes.length >= n, k + 1)
                        .catch(error => { throw new Error(`${name} at ${size.name}: ${error.message}`); });
                }
                timing[name].echo.push(...await page.evaluate(() => window.bench.echoes));
                timing[name].drawn.push(...await page.evaluate(() => window.bench.drawn));
                await context.close();
            }
        }
        results[size.name] = { bytes, timing };
    }

    console.log(`web edition beside a static <pre> page of the same 25 rows, headless Chromium, ${runs} fresh visits each`);
    for (const size of sizes) {
        const { bytes, timing } = results[size.name];
        console.log(`\n${size.name}`);
        console.log('first visit bytes (as served / gzip -9)     to first full screen      with the offline copy');
        for (const name of Object.keys(bytes)) {
            const b = bytes[name];
            console.log(`  ${name.padEnd(8)} ${String(b.requests).padStart(3)} files ${String(b.first.plain).padStart(8)} / ${String(b.first.gzip).padStart(7)}` +
                `   ${String(b.total).padStart(3)} files ${String(b.all.plain).padStart(8)} / ${String(b.all.gzip).padStart(7)}`);
        }
        console.log(`${''.padEnd(42)}     min   median      max   median / <pre>`);
        for (const [what, key] of [['first full screen painted ms', 'painted'], ['frame after first screen ms', 'first'],
            ['key to echo drawn ms', 'drawn'], ['key to echo painted ms', 'echo']]) {
            const base = stats(timing['<pre>'][key]).median;
            for (const name of Object.keys(timing)) {
                const v = stats(timing[name][key]);
                console.log(`${(name === 'web' ? what : '').padEnd(34)} ${name.padStart(8)} ${fmt(v.min)} ${fmt(v.median)} ${fmt(v.max)}   ${(v.median / base).toFixed(2)}`);
            }
        }
    }
} finally {
    web.close();
    floor.close();
    rmSync(work, { recursive: true, force: true });
    await browser.close();
}
