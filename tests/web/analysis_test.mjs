// The page's analysis in headless Chromium, against the terminal edition's own output made
// in this run: `?f=FREQ&analyze` and the button give the report of `antena --analyze`, its
// pattern plots, the match of `--analyze --match`, the cut lists of `--build-sheet`, and save
// `--nec` and `--build-sheet --csv`; the first visit fetches none of the analysis's files, an
// analysis works offline after one visit; failures and time-outs are said; the keys, focus
// and live region reach it; the panel reads at every window size (screenshots kept).
//
//   SITE=build-web/site ANTENA=build/antena SCREENSHOTS=build-web/screenshots \
//       node --test tests/web/analysis_test.mjs      (scripts/check_web.sh runs it)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launch } from './harness.mjs';

const site = resolve(process.env.SITE || 'build-web/site');
const antena = resolve(process.env.ANTENA || 'build/antena');
const screenshots = resolve(process.env.SCREENSHOTS || 'build-web/screenshots');

// The analysis's files: its module and scripts, and nec2c's. None is part of the first visit.
const analysisFiles = ['antena-analysis.js', 'antena-analysis.wasm', 'analysis-worker.js',
    'analysis-session.js', 'analysis.js', 'analysis.css', 'nec2c.js', 'nec2c.wasm', 'nec2c-worker.js',
    'nec2c-runner.js'];

let server, browser;
before(async () => {
    for (const name of analysisFiles) assert.ok(existsSync(join(site, name)), `${name} in the site`);
    server = await serve(site);
    browser = await launch();
});
after(async () => {
    await browser?.close();
    server?.close();
});

// The terminal edition's output for these arguments.
const terminal = args => execFileSync(antena, args, { encoding: 'utf8' });
// With `mode`, the end-to-end tests' stand-in nec2c misbehaves as it says.
const standIn = fileURLToPath(new URL('../e2e/stand_in', import.meta.url));
const terminalFailure = (args, mode = null) => {
    const env = mode ? { ...process.env, PATH: `${standIn}:${process.env.PATH}`, STAND_IN_MODE: mode } : process.env;
    try {
        execFileSync(antena, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], env });
    } catch (error) {
        return { status: error.status, stderr: error.stderr };
    }
    return { status: 0, stderr: '' };
};
// The plots `antena --analyze --pattern FILE FREQ` writes.
function terminalPattern(freq) {
    const work = mkdtempSync(join(tmpdir(), 'antena-pattern-'));
    try {
        const file = join(work, 'pattern.svg');
        terminal(['--analyze', '--pattern', file, freq]);
        return readFileSync(file, 'utf8');
    } finally {
        rmSync(work, { recursive: true, force: true });
    }
}

// The design frequency's row of a report, its figures as printed.
function designRow(report) {
    const row = report.split('\n').find(line => line.startsWith('>'));
    assert.ok(row, 'a row marked >');
    return row.slice(1).trim().split(/\s+/);
}

async function openPage(context, url, init = null) {
    const page = await context.newPage();
    if (init) await page.addInitScript(init);
    const errors = [];
    page.on('pageerror', error => errors.push(error.message));
    await page.goto(url);
    await page.waitForFunction(() => window.antena?.presents > 0);
    return { page, errors };
}

const resultsShown = page => page.waitForFunction(() => document.querySelector('#results tr') !== null &&
    !document.getElementById('analyze').disabled, null, { timeout: 15000 });

// The panel once its analysis (the first, or the one after `after`) has ended, as it shows it.
async function finished(page, { after = 0, timeout = 60000 } = {}) {
    await page.waitForFunction(after => {
        const panel = document.getElementById('analysis');
        return Number(panel?.dataset.run) > after && ['done', 'failed'].includes(panel.dataset.state);
    }, after, { timeout });
    return page.evaluate(() => window.antena.analysis.shown());
}

// The plots as the page shows them: an image of the SVG, drawn, and the SVG's own structure.
async function checkPlot(page, svg, freq) {
    const drawn = await page.evaluate(async () => {
        const img = document.getElementById('analysis-patterns');
        await img.decode();
        return { src: img.src, width: img.naturalWidth, alt: img.alt };
    });
    assert.match(drawn.src, /^blob:/);
    assert.equal(drawn.width, 800);
    assert.match(drawn.alt, new RegExp(freq.replace('.', '\\.')));
    const structure = await page.evaluate(text => {
        const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
        const plots = [...doc.querySelectorAll('g.plot')];
        return {
            root: doc.documentElement.localName,
            errors: doc.querySelectorAll('parsererror').length,
            plots: plots.length,
            titles: plots.map(g => g.querySelector('text.title')?.textContent),
            points: plots.map(g => (g.querySelector('.curve')?.getAttribute('points') ?? '').trim().split(/\s+/).length),
        };
    }, svg);
    assert.equal(structure.root, 'svg');
    assert.equal(structure.errors, 0);
    assert.equal(structure.plots, 2);
    assert.deepEqual(structure.titles, [`Horizontal plane, ${freq} MHz`, `Vertical plane through the boom, ${freq} MHz`]);
    for (const n of structure.points) assert.ok(n >= 180, `a curve of ${n} points`);
}

// A save button's file, as the browser downloads it.
async function saved(page, id) {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click(`#${id}`)]);
    const path = await download.path();
    return { name: download.suggestedFilename(), text: readFileSync(path, 'utf8') };
}

async function checkLikeTheTerminal(page, shown, freq) {
    const report = terminal(['--analyze', freq]);
    assert.equal(shown.state, 'done', shown.progress);
    assert.equal(shown.report, report, `${freq}: the report`);
    assert.equal(report + shown.match, terminal(['--analyze', '--match', freq]), `${freq}: the match`);
    assert.match(shown.match, /^Match to 50 ohm coax/);
    assert.equal(shown.sheets.metric, terminal(['--build-sheet', freq]), `${freq}: the cut list`);
    assert.equal(shown.sheets.imperial, terminal(['--build-sheet', '--units', 'imperial', freq]));
    assert.equal(shown.sheet, shown.sheets.metric, 'metric first');
    const svg = terminalPattern(freq);
    assert.equal(shown.svgs['analysis-patterns'], svg, `${freq}: the pattern plots`);
    await checkPlot(page, svg, freq);

    const deck = await saved(page, 'analysis-save-deck');
    assert.equal(deck.text, terminal(['--nec', freq]));
    assert.equal(deck.name, `antena-${freq}.nec`);
    const metric = await saved(page, 'analysis-save-sheet');
    assert.equal(metric.text, terminal(['--build-sheet', '--csv', freq]));
    assert.equal(metric.name, `antena-${freq}-cut-list.csv`);
    await page.check('input[name="analysis-units"][value="imperial"]');
    assert.equal(await page.textContent('#analysis-sheet'), shown.sheets.imperial);
    const imperial = await saved(page, 'analysis-save-sheet');
    assert.equal(imperial.text, terminal(['--build-sheet', '--csv', '--units', 'imperial', freq]));
    await page.check('input[name="analysis-units"][value="metric"]');
    assert.equal(await page.textContent('#analysis-sheet'), shown.sheets.metric);

    // The live region said the design frequency's figures (the match's news came after).
    const [, gain, fb, r, sign, x, swr] = designRow(report);
    const said = await page.evaluate(() => window.saidInLiveRegion);
    const headline = said.find(text => text.includes(gain));
    assert.ok(headline, `said: ${JSON.stringify(said)}`);
    for (const figure of [gain, fb, r, `${sign} ${x}`, swr]) assert.ok(headline.includes(figure), `${figure} in '${headline}'`);
}

// Everything the live region says, in order.
const listenToLiveRegion = () => {
    window.saidInLiveRegion = [];
    document.addEventListener('DOMContentLoaded', () => {
        const region = document.getElementById('announce');
        new MutationObserver(() => {
            if (region.textContent) window.saidInLiveRegion.push(region.textContent);
        }).observe(region, { subtree: true, childList: true, characterData: true });
    });
};

test('?f=14.2&analyze and the button for 144.3 give the terminal\'s report, plots, match and cut lists, and save its deck and CSV', async () => {
    const { page, errors } = await openPage(browser.context, `${server.url}?f=14.2&analyze&no-offline&mute`, listenToLiveRegion);
    await checkLikeTheTerminal(page, await finished(page), '14.2');
    // The SWR plot's place and the optimiser's button show where the command line has them.
    const help = terminal(['--help']);
    const offers = option => new RegExp(`^  ${option}[ =]`, 'm').test(help);
    assert.ok(offers('--pattern') && offers('--match'), 'the options are read from the help');
    const controls = await page.evaluate(() => ({
        swr: document.getElementById('analysis-swr').closest('figure').hidden,
        optimize: document.getElementById('analysis-optimize').hidden,
    }));
    // The page's module is built without the optimiser (see web/CMakeLists.txt), so its
    // button stays hidden whatever the terminal offers.
    assert.deepEqual(controls, { swr: !offers('--swr-plot'), optimize: true });
    assert.deepEqual(errors, []);
    await page.close();

    const other = await openPage(browser.context, `${server.url}?no-offline&mute`, listenToLiveRegion);
    assert.equal(await other.page.evaluate(() => document.getElementById('analysis')), null, 'no panel before it is asked for');
    const hidden = await other.page.evaluate(() => {
        const b = document.getElementById('analyze');
        return { disabled: b.disabled, visibility: getComputedStyle(b).visibility };
    });
    assert.deepEqual(hidden, { disabled: true, visibility: 'hidden' }, 'not offered without results');
    for (const key of '144.3') await other.page.keyboard.press(key);
    await other.page.keyboard.press('Enter');
    await resultsShown(other.page);
    assert.equal(await other.page.evaluate(() => getComputedStyle(document.getElementById('analyze')).visibility), 'visible');
    await other.page.click('#analyze');
    await checkLikeTheTerminal(other.page, await finished(other.page), '144.3');
    assert.deepEqual(other.errors, []);
    await other.page.close();
});

test('an entry the analysis refuses, a simulator that never ends or misbehaves, a module that cannot be had: each said, the page goes on', async () => {
    // Refused: the terminal's own words.
    const low = await openPage(browser.context, `${server.url}?f=0.5&analyze&no-offline&mute`, listenToLiveRegion);
    let shown = await finished(low.page);
    const refusal = terminalFailure(['--analyze', '0.5']);
    assert.equal(refusal.status, 1);
    assert.equal(shown.state, 'failed');
    assert.ok(shown.progress.includes(refusal.stderr.trim()), `'${shown.progress}' says '${refusal.stderr.trim()}'`);
    assert.ok((await low.page.evaluate(() => window.saidInLiveRegion)).some(t => t.includes(refusal.stderr.trim())));
    // What needs no simulation is there all the same.
    assert.equal(shown.sheets.metric, terminal(['--build-sheet', '0.5']));
    await low.page.close();

    // nec2c starts on the deck and never ends: the run's limit (shortened here) ends it.
    const hang = "onmessage = ({ data }) => postMessage({ id: data.id, started: true });";
    const hung = await openPage(browser.context, `${server.url}?f=14.2&no-offline&mute`,
        () => { window.antenaAnalysisOptions = { runLimitMs: 1500 }; });
    await hung.page.route('**/nec2c-worker.js', route => route.fulfill({ contentType: 'text/javascript', body: hang }));
    await resultsShown(hung.page);
    await hung.page.click('#analyze');
    shown = await finished(hung.page);
    assert.equal(shown.state, 'failed');
    assert.match(shown.progress, /nec2c did not finish within 1\.5 s/);
    assert.equal(shown.report, '');
    assert.equal(shown.deck, terminal(['--nec', '14.2']), 'the deck is there to save');
    // The simulator back: the same button gives the analysis.
    await hung.page.unroute('**/nec2c-worker.js');
    await hung.page.click('#analyze');
    shown = await finished(hung.page, { after: shown.run });
    assert.equal(shown.state, 'done', shown.progress);
    assert.equal(shown.report, terminal(['--analyze', '14.2']));
    await hung.page.close();

    // nec2c's worker answers as a misbehaving nec2c would: hostile last words, an output one
    // byte past what the simulator reads. The page says what the terminal says with the
    // stand-in nec2c misbehaving the same way.
    const answering = reply => `onmessage = ({ data }) => { postMessage({ id: data.id, started: true }); ` +
        `postMessage({ id: data.id, stdout: '', failure: null, ...(${reply})() }); };`;
    const misbehaving = [
        ['escape-output', `() => ({ output: '  ERROR IN DECK \\x1b]0;owned\\x07\\x1b[2J\\x1b[31m\\n',
            stderr: 'nec2c: giving up\\n', status: 1 })`],
        ['append-100mb', "() => ({ output: 'x'.repeat(32 * 1024 * 1024 + 1), stderr: '', status: 0 })"],
    ];
    for (const [mode, reply] of misbehaving) {
        const expected = terminalFailure(['--analyze', '14.2'], mode);
        assert.equal(expected.status, 1, mode);
        const bad = await openPage(browser.context, `${server.url}?f=14.2&no-offline&mute`);
        await bad.page.route('**/nec2c-worker.js', route => route.fulfill({ contentType: 'text/javascript', body: answering(reply) }));
        await resultsShown(bad.page);
        await bad.page.click('#analyze');
        shown = await finished(bad.page);
        assert.equal(shown.state, 'failed', mode);
        assert.ok(shown.progress.includes(expected.stderr.trim()), `${mode}: '${shown.progress}' says '${expected.stderr.trim()}'`);
        assert.equal(shown.report, '', mode);
        assert.deepEqual(bad.errors, [], mode);
        await bad.page.close();
    }

    // The analysis's module missing.
    const missing = await openPage(browser.context, `${server.url}?f=14.2&no-offline&mute`);
    await missing.page.route('**/antena-analysis.wasm', route => route.fulfill({ status: 404, body: '' }));
    await resultsShown(missing.page);
    await missing.page.click('#analyze');
    shown = await finished(missing.page);
    assert.equal(shown.state, 'failed');
    assert.match(shown.progress, /antena-analysis\.wasm could not be fetched \(HTTP 404\)/);
    assert.deepEqual(missing.errors, []);
    await missing.page.close();
});

test('keys and focus: the button is offered with results only, Tab reaches it and the panel, a click leaves the keys to the program', async () => {
    const { page, errors } = await openPage(browser.context, `${server.url}?no-offline&mute`);
    await page.waitForFunction(() => document.activeElement?.id === 'screen');
    const tabStops = async n => {
        const stops = [];
        for (let i = 0; i < n; ++i) {
            await page.keyboard.press('Tab');
            stops.push(await page.evaluate(() => document.activeElement.id || document.activeElement.tagName));
        }
        return stops;
    };
    assert.ok(!(await tabStops(2)).includes('analyze'), 'not reached without results');
    await page.focus('#screen');
    for (const key of '14.2') await page.keyboard.press(key);
    await page.keyboard.press('Enter');
    await resultsShown(page);
    await page.focus('#screen');
    assert.deepEqual(await tabStops(2), ['show-keypad', 'analyze']);
    // From the keyboard: the panel takes the focus, and Tab goes on through its boxes.
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement?.id === 'analysis-title');
    await finished(page);
    assert.deepEqual(await tabStops(2), ['analysis-report', 'analysis-match']);
    // A click: the focus stays on the screen, whose Enter is the program's (the results' key
    // for the choice).
    await page.click('#screen');
    await page.click('#analyze');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => /S:Seguir/.test(window.antena.textRows()[18]));
    await page.keyboard.press('S');
    // No results on the screen: no analysis offered.
    await page.waitForFunction(() => document.getElementById('analyze').disabled);
    assert.deepEqual(errors, []);
    await page.close();
});

// The windows the page is judged at (as the page's own tests): phones upright and sideways,
// a tablet, laptops, a large desktop, browser zoom at 125 % and 67 %, and 300 x 500.
const viewports = [
    { name: '360x640@2', width: 360, height: 640, dpr: 2, touch: true },
    { name: '412x915@2.625', width: 412, height: 915, dpr: 2.625, touch: true },
    { name: '915x412@2.625', width: 915, height: 412, dpr: 2.625, touch: true },
    { name: '375x667@2', width: 375, height: 667, dpr: 2, touch: true },
    { name: '768x1024@2', width: 768, height: 1024, dpr: 2, touch: true },
    { name: '1280x800@1.25', width: 1280, height: 800, dpr: 1.25 },
    { name: '2560x1440@1', width: 2560, height: 1440, dpr: 1 },
    { name: '1366x768-zoom125', width: Math.round(1366 / 1.25), height: Math.round(768 / 1.25), dpr: 1.25 },
    { name: '1366x768-zoom67', width: Math.round(1366 * 1.5), height: Math.round(768 * 1.5), dpr: Math.fround(2 / 3) },
    { name: '300x500@1', width: 300, height: 500, dpr: 1 },
];

test('the panel at every window size: its texts scroll sideways in their own boxes, never the page; screenshots', async () => {
    const { page, errors } = await openPage(browser.context, `${server.url}?f=14.2&analyze&no-offline&mute`);
    await finished(page);
    const session = await page.context().newCDPSession(page);
    mkdirSync(screenshots, { recursive: true });
    for (const size of viewports) {
        await session.send('Emulation.setDeviceMetricsOverride',
            { width: size.width, height: size.height, deviceScaleFactor: size.dpr, mobile: !!size.touch });
        await session.send('Emulation.setTouchEmulationEnabled', size.touch ? { enabled: true, maxTouchPoints: 1 } : { enabled: false });
        await page.waitForFunction(dpr => window.devicePixelRatio === dpr && window.antena.settled(), size.dpr);
        const found = await page.evaluate(() => {
            document.getElementById('analysis-title').scrollIntoView({ block: 'start' });
            const screen = document.getElementById('screen').getBoundingClientRect();
            const boxes = [...document.querySelectorAll('.analysis-text')].filter(b => !b.hidden).map(b => ({
                id: b.id, right: b.getBoundingClientRect().right, client: b.clientWidth, scroll: b.scrollWidth,
                overflow: getComputedStyle(b).overflowX, font: parseFloat(getComputedStyle(b).fontSize) }));
            const plot = document.getElementById('analysis-patterns').getBoundingClientRect();
            return { viewport: document.documentElement.clientWidth, page: document.documentElement.scrollWidth,
                screen: screen.right - screen.left, boxes, plot: { right: plot.right, width: plot.width } };
        });
        const where = size.name;
        // The page is as wide as the window, or as the screen where even its smallest cells
        // are wider (300 x 500): never wider for the panel.
        assert.ok(found.page <= Math.max(found.viewport, Math.ceil(found.screen)) + 1, `${where}: the page is ${found.page} px wide`);
        const room = Math.max(found.viewport, found.screen);
        for (const box of found.boxes) {
            assert.ok(box.right <= room + 1, `${where}: ${box.id} ends at ${box.right}`);
            assert.equal(box.overflow, 'auto', `${where}: ${box.id}`);
            assert.ok(box.font >= 11, `${where}: ${box.id} in ${box.font} px type`);
            // The report's lines (up to 96 characters) do not fit a phone: its box scrolls.
            if (found.viewport <= 500 && box.id === 'analysis-report') assert.ok(box.scroll > box.client, `${where}: the report scrolls in its box`);
        }
        assert.ok(found.plot.right <= room + 1 && found.plot.width > 0, `${where}: the plot within the page`);
        const shot = await session.send('Page.captureScreenshot', { format: 'png' });
        writeFileSync(join(screenshots, `analysis-${size.name}.png`), Buffer.from(shot.data, 'base64'));
        if (size.name === '360x640@2' || size.name === '1280x800@1.25') {
            // The cut list and the save buttons too.
            await page.evaluate(() => document.getElementById('analysis-units').scrollIntoView({ block: 'start' }));
            const lower = await session.send('Page.captureScreenshot', { format: 'png' });
            writeFileSync(join(screenshots, `analysis-cut-list-${size.name}.png`), Buffer.from(lower.data, 'base64'));
        }
    }
    assert.deepEqual(errors, []);
    await page.close();
});

// Until the offline copy holds every one of the files (asked again and again: a wait for a
// promise in the page would not wait).
async function waitForKept(page, names) {
    const deadline = Date.now() + 15000;
    for (;;) {
        const kept = await page.evaluate(async () => {
            const found = [];
            for (const name of await caches.keys())
                for (const request of await (await caches.open(name)).keys()) found.push(new URL(request.url).pathname.slice(1));
            return found;
        });
        const missing = names.filter(n => !kept.includes(n));
        if (missing.length === 0) return;
        if (Date.now() > deadline) assert.fail(`the offline copy never kept ${missing.join(', ')}`);
        await page.waitForTimeout(100);
    }
}

test('the first visit fetches none of the analysis\'s files; after one analysis the page analyses offline', async () => {
    const requested = stats => analysisFiles.filter(name => stats.paths.includes(`/${name}`));
    // A visit, its offline copy installed, an entry: nothing of the analysis.
    const first = await serve(site);
    const visitor = await launch();
    try {
        const { page, errors } = await openPage(visitor.context, `${first.url}?mute`);
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 15000 });
        for (const key of '14.2') await page.keyboard.press(key);
        await page.keyboard.press('Enter');
        await resultsShown(page);
        assert.deepEqual(requested(first.stats), [], 'fetched before the analysis was asked for');
        await page.click('#analyze');
        assert.equal((await finished(page)).state, 'done');
        assert.deepEqual(requested(first.stats).sort(), [...analysisFiles].sort());
        await waitForKept(page, analysisFiles);
        // The network gone: the page, and an analysis of another entry, from the copy.
        first.close();
        await visitor.context.setOffline(true);
        await page.goto(`${first.url}?f=144.3&analyze&mute`);
        const shown = await finished(page);
        assert.equal(shown.state, 'done', shown.progress);
        assert.equal(shown.report, terminal(['--analyze', '144.3']));
        assert.equal(shown.svgs['analysis-patterns'], terminalPattern('144.3'));
        assert.deepEqual(errors, []);
    } finally {
        await visitor.close();
        first.close();
    }

    // The first visit straight to ?f=14.2&analyze, before its offline copy answers: the copy
    // takes the analysis's files afterwards all the same.
    const second = await serve(site);
    const linked = await launch();
    try {
        const { page, errors } = await openPage(linked.context, `${second.url}?f=14.2&analyze&mute`);
        assert.equal((await finished(page)).state, 'done');
        await waitForKept(page, analysisFiles);
        second.close();
        await linked.context.setOffline(true);
        await page.goto(`${second.url}?f=7.1&analyze&mute`);
        const shown = await finished(page);
        assert.equal(shown.state, 'done', shown.progress);
        assert.equal(shown.report, terminal(['--analyze', '7.1']));
        assert.deepEqual(errors, []);
    } finally {
        await linked.close();
        second.close();
    }
});
