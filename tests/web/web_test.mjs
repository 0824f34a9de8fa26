// The web edition in headless Chromium, against the page served from 127.0.0.1: the dialogue
// typed as keys and tapped on the on-screen keys, the refusals and the trap, the end, the
// canvas, and the chime rendered offline through the page's own worklet beside the native
// renderer.
//
//   SITE=build-web/site ANTENA=build/antena CHIME_RENDER=build/tests/web_chime_render \
//   FONT_TOOL=build/tools/font_tool ARTIFACTS=build-web/artifacts node --test tests/web/web_test.mjs
// (scripts/check_web.sh does all of it.)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { cpSync, mkdirSync, readFileSync, readdirSync, mkdtempSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { serve, launch } from './harness.mjs';

const site = resolve(process.env.SITE || 'build-web/site');
const antena = resolve(process.env.ANTENA || 'build/antena');
const chimeRender = resolve(process.env.CHIME_RENDER || 'build/tests/web_chime_render');
const fontTool = resolve(process.env.FONT_TOOL || 'build/tools/font_tool');
const artifacts = resolve(process.env.ARTIFACTS || 'build-web/artifacts');
const { codePage437 } = await import(pathToFileURL(join(site, 'codepage.js')).href);
const { palette: cga, extendedKeys } = await import(pathToFileURL(join(site, 'tables.js')).href);
const glyphs = readFileSync(join(site, 'cp437-8x16.bin'));
const screenshots = resolve(process.env.SCREENSHOTS || join(artifacts, '..', 'screenshots'));

const beepDivisor = 1492, beepTicks = 144;
const prompt = 'Frecuencia en Mhz...? ';
const choice = '( S:Seguir  T:Terminar )...    ';

let server, browser;
before(async () => {
    server = await serve(site);
    browser = await launch();
});
after(async () => {
    await browser?.close();
    server?.close();
});

function rowText(cells, row) { // rows from 1
    let text = '';
    for (let c = 0; c < 80; ++c) text += String.fromCodePoint(codePage437[cells[2 * ((row - 1) * 80 + c)]]);
    return text;
}
const screenText = cells => Array.from({ length: 25 }, (_, i) => rowText(cells, i + 1));
const attribute = (cells, row, column) => cells[2 * ((row - 1) * 80 + column - 1) + 1];

// The terminal edition's screens for entries, as its print mode gives them.
function nativeScreens(entries) {
    const out = execFileSync(antena, entries, { encoding: 'utf8', env: { ...process.env, NO_COLOR: '1' } });
    const lines = out.split('\n');
    return entries.map((_, i) => lines.slice(25 * i, 25 * i + 25));
}
const nativeScreen = entry => nativeScreens([entry])[0];

// The page without its offline copy unless asked: a service worker would outlive the test.
// `raw`: the query as it is written, ?no-offline added after it.
async function openPage(query = '', init = null, { offline = false, raw = false } = {}) {
    const page = await browser.context.newPage();
    if (init) await page.addInitScript(init);
    const errors = [];
    page.on('pageerror', error => errors.push(error.message));
    if (raw) {
        await page.goto(`${server.url}${query}${offline ? '' : '&no-offline'}`);
    } else {
        const search = new URLSearchParams(query);
        if (!offline) search.set('no-offline', '');
        await page.goto(`${server.url}?${search}`);
    }
    await page.waitForFunction(() => window.antena?.presents > 0 && window.antena.cells() !== null);
    // Every player tick the page hands to the sound, in order.
    await page.evaluate(() => {
        window.ticksSeen = [];
        const run = window.antena.audio.runTicks.bind(window.antena.audio);
        window.antena.audio.runTicks = most => {
            const ticks = run(most);
            window.ticksSeen.push(...ticks);
            return ticks;
        };
    });
    return { page, errors };
}

// Null until the program runs.
const cellsOf = page => page.evaluate(() => window.antena?.cells?.() ?? null);

async function waitForRow(page, row, predicate, what) {
    const deadline = Date.now() + 15000;
    for (;;) {
        const cells = await cellsOf(page);
        if (cells && predicate(rowText(cells, row))) return cells;
        if (Date.now() > deadline) assert.fail(`row ${row} never showed ${what}: '${cells && rowText(cells, row)}'`);
        await page.waitForTimeout(20);
    }
}

// Beeps sounded so far: a beep is 144 player ticks of divisor 1492, and beeps queued back to
// back sound as one run, so the ticks are counted.
async function beepsStarted(page) {
    const ticks = await page.evaluate(() => window.ticksSeen);
    return Math.floor(ticks.filter(d => d === beepDivisor).length / beepTicks);
}

async function waitForBeeps(page, count) {
    const deadline = Date.now() + 10000;
    while ((await beepsStarted(page)) < count) {
        if (Date.now() > deadline) assert.fail(`expected ${count} beeps, heard ${await beepsStarted(page)}`);
        await page.waitForTimeout(20);
    }
}

// Each character as its own key press, so that every one goes through the page's keydown.
// A character beyond the US layout goes to the browser as a raw key event of its own.
async function typeLine(page, text) {
    for (const character of text) {
        if (character.codePointAt(0) < 0x80) {
            await page.keyboard.press(character);
        } else {
            const session = await page.context().newCDPSession(page);
            for (const type of ['keyDown', 'keyUp'])
                await session.send('Input.dispatchKeyEvent', { type, key: character, text: character });
            await session.detach();
        }
    }
    await page.keyboard.press('Enter');
}

// The cell size the page draws at: a font's cell and its whole multiple.
const pageCell = page => page.evaluate(() => window.antena.display.cell);
// A cell as the canvas holds it (the compositor scales it to the cell on the screen).
const canvasCell = page => page.evaluate(() => window.antena.display.drawn);
const fontGlyphs = font => readFileSync(join(site, `cp437-${font.width}x${font.height}.bin`));

// Whether pixel x, y of a cell (in device pixels) is lit in the glyph of byte at that cell size.
function lit(font, bits, cell, byte, x, y) {
    const rowBytes = (font.width + 7) >> 3;
    const fx = Math.floor(x / cell.scale), fy = Math.floor(y / cell.scale);
    const b = bits[(byte * font.height + fy) * rowBytes + (fx >> 3)];
    return (b & (0x80 >> (fx & 7))) !== 0;
}

// The pixels of one cell on a canvas, as 0xRRGGBB numbers, or -1 where transparent.
async function cellPixels(page, row, column, canvas = 'cells') {
    return page.evaluate(([r, c, id]) => {
        const { width, height } = window.antena.display.drawn;
        const context = document.getElementById(id).getContext('2d');
        const data = context.getImageData((c - 1) * width, (r - 1) * height, width, height).data;
        const pixels = [];
        for (let i = 0; i < data.length; i += 4)
            pixels.push(data[i + 3] === 0 ? -1 : (data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
        return pixels;
    }, [row, column, canvas]);
}

async function expectGlyph(page, cells, row, column, foreground) {
    const byte = cells[2 * ((row - 1) * 80 + column - 1)];
    const cell = await canvasCell(page);
    const bits = fontGlyphs(cell.font);
    const pixels = await cellPixels(page, row, column);
    for (let y = 0; y < cell.height; ++y) {
        for (let x = 0; x < cell.width; ++x) {
            assert.equal(pixels[y * cell.width + x], lit(cell.font, bits, cell, byte, x, y) ? foreground : 0x000000,
                `cell ${row},${column} (byte ${byte}) pixel ${x},${y}`);
        }
    }
}

// The text layer holds the cell storage's text, row for row, once the frame that paints the
// canvas is out (it follows the canvas by a frame).
async function expectTextLayer(page, what) {
    const deadline = Date.now() + 2000;
    for (;;) {
        const { cells, layer } = await page.evaluate(() => ({ cells: window.antena.cells(), layer: window.antena.textRows() }));
        const expected = screenText(cells).map(r => r.trimEnd());
        if (JSON.stringify(layer) === JSON.stringify(expected) || Date.now() > deadline) {
            assert.deepEqual(layer, expected, `the text layer ${what}`);
            return;
        }
        await page.waitForTimeout(10);
    }
}

// The twelve results for a frequency, reckoned here from their constants, with the names the
// drawing writes beside them.
function expectedResults(f) {
    const m = (k, digits = 3) => `${(k / f).toFixed(digits)}  m`;
    return [['Reflector', m(150)], ['Separación', m(58.8)], ['Excitado', m(143)], ['Separación', m(58.8)],
        ['Director 1', m(138)], ['Separación', m(58.8)], ['Director 2', m(134)], ['Separación', m(70)],
        ['Director 3', m(132)], ['Largo del boom', m(70 + 3 * 58.8)], ['Separación en el alimentador', '56 mm'],
        ['Balun coaxial ½ onda, VF 0.66', `${(0.66 * 150 / f).toFixed(2)} m`]];
}

test('the 14.2 MHz dialogue typed as keys: results, canvas, chime, choice, restart and end', async () => {
    const { page, errors } = await openPage();
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt, 'the prompt');
    assert.deepEqual(await page.evaluate(() => window.antena.cursor()), { row: 19, column: 72, visible: true });
    await expectTextLayer(page, 'at the prompt');
    for (const character of '14.2') {
        await page.keyboard.press(character);
        await waitForRow(page, 19, row => row.slice(71).includes(character), `the echo of ${character}`);
        await expectTextLayer(page, `after ${character}`);
    }
    for (let k = 0; k < 4; ++k) await page.keyboard.press('Backspace');
    await waitForRow(page, 19, row => row.slice(71).trim() === '', 'the entry rubbed out');
    await expectTextLayer(page, 'after the entry is rubbed out');

    await typeLine(page, '14.2');
    const expected = nativeScreen('14.2');
    const deadline = Date.now() + 10000;
    let cells;
    do {
        cells = await cellsOf(page);
        if (screenText(cells).every((row, i) => row.trimEnd() === expected[i].trimEnd())) break;
        await page.waitForTimeout(20);
    } while (Date.now() < deadline);
    assert.deepEqual(screenText(cells).map(r => r.trimEnd()), expected.map(r => r.trimEnd()));
    // A few of the twelve outputs as a radio amateur would check them: 150 / 14.2 m and so on.
    assert.match(rowText(cells, 1), /10\.563  m/);
    assert.match(rowText(cells, 21), /17\.352  m/);
    assert.match(rowText(cells, 22), /Ramiro Quintal  QX7RB/);
    assert.equal(attribute(cells, 22, 54), 11);
    assert.equal(await page.evaluate(() => window.antena.cursor().visible), false);
    await expectTextLayer(page, 'with the results');

    // The canvas: the credit's R in light cyan, a box-drawing join of the drawing in its colour.
    await expectGlyph(page, cells, 22, 54, 0x55ffff);
    // Nothing blinks on this screen: the blinking layer is not animated.
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('blink')).animationName), 'none');
    const boomColumn = rowText(cells, 5).indexOf('║') + 1;
    assert.ok(boomColumn > 0, 'the boom crosses row 5');
    await expectGlyph(page, cells, 5, boomColumn, cga[attribute(cells, 5, boomColumn) & 15]);

    mkdirSync(artifacts, { recursive: true });
    await page.screenshot({ path: join(artifacts, 'web-14.2.png') });

    // The chime's four tones, 1193182 / (3000 - 1, 601, 1201, 1801) Hz as divisors, reach the sound.
    await page.waitForFunction(() => [397, 497, 663, 995].every(d => window.ticksSeen.includes(d)));

    await page.keyboard.press('Space');
    await waitForRow(page, 19, row => row.slice(49) === choice, 'the choice');
    await expectTextLayer(page, 'at the choice');
    const beepsBefore = await beepsStarted(page);
    await page.keyboard.press('x');
    await page.keyboard.press('ArrowUp'); // an extended key never matches a letter
    await waitForBeeps(page, beepsBefore + 2);
    assert.equal(rowText(await cellsOf(page), 19).slice(49), choice);

    await page.keyboard.press('s');
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt && row.slice(71).trim() === '', 'the prompt again');
    await typeLine(page, '7');
    await waitForRow(page, 1, row => /21\.429  m/.test(row), 'the 7 MHz reflector');
    await page.keyboard.press('Enter');
    await waitForRow(page, 19, row => row.slice(49) === choice, 'the choice');
    await page.keyboard.press('T');
    await waitForRow(page, 1, row => row.startsWith('73 Dx de QX7RB....'), 'the farewell');
    // Once the last note has been heard the audio context rests.
    await page.waitForFunction(() => window.antena.audio.context.state === 'suspended');
    await page.waitForFunction(() => window.antena.ended());
    cells = await cellsOf(page);
    assert.ok(screenText(cells).slice(1).every(row => row.trim() === ''), 'only the farewell stays');
    await expectTextLayer(page, 'at the end');
    assert.match(await page.evaluate(() => window.antena.status()), /cualquier tecla/);

    await page.keyboard.press('Space');
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt, 'the prompt of a new run');
    assert.equal(await page.evaluate(() => window.antena.status()), '');
    assert.deepEqual(errors, []);
    await page.close();
});

test('entries that try the number reading and the field formats give the terminal edition\'s screens', async () => {
    // The web edition computes with the software working real; the terminal edition with
    // whatever this processor has.
    const entries = ['14.2', '&H1C', '144,5', '-14.2', '1E-3', '0.1357', '432.1', '7.0999999',
        '1D2', '  50.1', '.5', '65535', '1.5E+3', '28.000001', '3.9999999E+1'];
    const expected = nativeScreens(entries);
    const { page, errors } = await openPage();
    for (const [i, entry] of entries.entries()) {
        await waitForRow(page, 19, row => row.slice(49, 71) === prompt && row.slice(71).trim() === '', 'a fresh prompt');
        await typeLine(page, entry);
        const deadline = Date.now() + 10000;
        let rows;
        do {
            rows = screenText(await cellsOf(page)).map(r => r.trimEnd());
            if (rows.every((row, r) => row === expected[i][r].trimEnd())) break;
            await page.waitForTimeout(20);
        } while (Date.now() < deadline);
        assert.deepEqual(rows, expected[i].map(r => r.trimEnd()), entry);
        await expectTextLayer(page, `after ${entry}`);
        await page.keyboard.press('Space');
        await waitForRow(page, 19, row => row.slice(49) === choice, 'the choice');
        await page.keyboard.press('s');
    }
    assert.deepEqual(errors, []);
    await page.close();
});

test('zero, letters and an overflow: a beep and the prompt again, the trap once, then the fatal report', async () => {
    const { page, errors } = await openPage();
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt, 'the prompt');

    const cases = [
        { entry: '0', shown: '0' },
        { entry: '-0', shown: '-0' },
        { entry: 'abc', shown: 'abc' },
    ];
    for (const [i, { entry, shown }] of cases.entries()) {
        await typeLine(page, entry);
        await waitForBeeps(page, i + 1);
        // The prompt is written again over the old one; the entry's characters stay.
        const cells = await waitForRow(page, 19, row => row.slice(49, 71) === prompt, 'the prompt');
        assert.equal(rowText(cells, 19).slice(71, 71 + shown.length), shown, entry);
        assert.deepEqual(await page.evaluate(() => window.antena.cursor()), { row: 19, column: 72, visible: true });
    }

    // 150 / 1E-37 does not fit a Single: error 6, taken by the trap the first time.
    await typeLine(page, '1E-37');
    await waitForBeeps(page, cases.length + 1);
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt && row.slice(71).trim() === '', 'the drawing again');
    assert.equal(await page.evaluate(() => window.antena.ended()), false);

    await typeLine(page, '1E-37');
    // The report begins a new line after the prompt's and is written over the drawing.
    const report = await waitForRow(page, 21, row => /^Error 6  at pgm-ctr: \d+ /.test(row), 'the fatal report');
    assert.equal(attribute(report, 21, 1), 7);
    await page.waitForFunction(() => window.antena.ended());
    assert.match(await page.evaluate(() => window.antena.status()), /cualquier tecla/);
    assert.deepEqual(errors, []);
    await page.close();
});

test('the console font: box drawing joins across cells, and a font without the glyphs is refused', () => {
    const rows = byte => Array.from(glyphs.subarray(byte * 16, byte * 16 + 16));
    const full = byte => rows(byte).filter(r => r === 0xff).length;
    assert.equal(full(0xc4), 1, '─ reaches both sides');
    assert.equal(full(0xcd), 2, '═ reaches both sides twice');
    for (const byte of [0xb3, 0xba]) { // │ ║ reach top and bottom in the same columns
        const r = rows(byte);
        assert.ok(r[0] !== 0 && r.every(x => x === r[0]), `${byte.toString(16)}: ${r}`);
    }
    assert.ok(rows(0xdb).every(r => r === 0xff), '█ fills the cell');
    assert.ok(rows(0x20).every(r => r === 0) && rows(0x00).every(r => r === 0), 'blanks');

    const work = mkdtempSync(join(tmpdir(), 'antena-font-'));
    try {
        const latin = join(work, 'latin1.pcf');
        execFileSync('sh', ['-c', `gzip -dc /usr/share/fonts/X11/misc/ter-u16n_iso-8859-1.pcf.gz > ${latin}`]);
        const run = spawnSync(fontTool, [latin, join(work, 'g.bin'), join(work, 'c.js')], { encoding: 'utf8' });
        assert.equal(run.status, 1);
        assert.match(run.stderr, / C9 \(U\+2554\)/); // ╔, one of those a Latin-1 font lacks
        assert.doesNotMatch(run.stderr, / 41 \(U\+0041\)/);
    } finally {
        rmSync(work, { recursive: true, force: true });
    }
});

test('the canvas: the 16 colours at their values, backgrounds, blink on its own layer', async () => {
    const { page } = await openPage();
    const block = 0xdb, blinkCell = { row: 3, column: 1, character: 0x41, attribute: 0x80 | 0x10 | 14 };
    await page.evaluate(([block, cell]) => {
        const cells = new Uint8Array(4000);
        for (let i = 0; i < 4000; i += 2) { cells[i] = 0x20; cells[i + 1] = 7; }
        for (let f = 0; f < 16; ++f) { cells[2 * f] = block; cells[2 * f + 1] = f; }
        for (let b = 0; b < 8; ++b) cells[2 * (80 + b) + 1] = b << 4;
        const at = 2 * ((cell.row - 1) * 80 + cell.column - 1);
        cells[at] = cell.character;
        cells[at + 1] = cell.attribute;
        window.antena.display.present(cells, 1, 1, false);
    }, [block, blinkCell]);
    for (let f = 0; f < 16; ++f)
        assert.deepEqual(new Set(await cellPixels(page, 1, f + 1)), new Set([cga[f]]), `foreground ${f}`);
    for (let b = 0; b < 8; ++b)
        assert.deepEqual(new Set(await cellPixels(page, 2, b + 1)), new Set([cga[b]]), `background ${b}`);
    // Blinking yellow A on blue: the base shows the background, the blinking layer the glyph.
    assert.deepEqual(new Set(await cellPixels(page, 3, 1)), new Set([cga[1]]));
    const overlay = await cellPixels(page, 3, 1, 'blink');
    const cell = await canvasCell(page), bits = fontGlyphs(cell.font);
    for (let y = 0; y < cell.height; ++y)
        for (let x = 0; x < cell.width; ++x)
            assert.equal(overlay[y * cell.width + x], lit(cell.font, bits, cell, 0x41, x, y) ? cga[14] : -1, `blink ${x},${y}`);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('blink')).animationName), 'blink');
    assert.equal(await page.evaluate(() => document.getElementById('cursor').hidden), true);
    await page.close();
});

// Windows of desktops, phones held both ways, a tablet, and browser zoom at 150 % (the CSS
// viewport shrinks by the zoom as the device pixels per CSS pixel grow by it).
const sizes = [
    { name: '1366x768@1', width: 1366, height: 768, dpr: 1 },
    { name: '1920x1080@1', width: 1920, height: 1080, dpr: 1 },
    { name: '844x390@3', width: 844, height: 390, dpr: 3, touch: true },
    { name: '390x844@3', width: 390, height: 844, dpr: 3, touch: true },
    { name: '320x568@2', width: 320, height: 568, dpr: 2, touch: true },
    { name: '500x900@1', width: 500, height: 900, dpr: 1 },
    { name: '820x1180@2', width: 820, height: 1180, dpr: 2, touch: true },
    { name: '1366x768-zoom150', width: Math.round(1366 / 1.5), height: Math.round(768 / 1.5), dpr: 1.5 },
];
// The windows the page is judged at: phones upright and sideways, a tablet, laptops and a
// large desktop, browser zoom at 125 % and 67 %; and 300 x 500, narrower than any font's 80
// columns (checked on its own below).
const viewports = [
    { name: '360x640@2', width: 360, height: 640, dpr: 2, touch: true },
    { name: '412x915@2.625', width: 412, height: 915, dpr: 2.625, touch: true },
    { name: '915x412@2.625', width: 915, height: 412, dpr: 2.625, touch: true },
    { name: '375x667@2', width: 375, height: 667, dpr: 2, touch: true },
    { name: '768x1024@2', width: 768, height: 1024, dpr: 2, touch: true },
    { name: '1280x800@1.25', width: 1280, height: 800, dpr: 1.25 },
    { name: '2560x1440@1', width: 2560, height: 1440, dpr: 1 },
    { name: '1366x768-zoom125', width: Math.round(1366 / 1.25), height: Math.round(768 / 1.25), dpr: 1.25 },
    // (The browser keeps the ratio in single precision.)
    { name: '1366x768-zoom67', width: Math.round(1366 * 1.5), height: Math.round(768 * 1.5), dpr: Math.fround(2 / 3) },
];
const viewport = name => viewports.find(v => v.name === name);

async function emulate(page, session, size) {
    await session.send('Emulation.setDeviceMetricsOverride',
        { width: size.width, height: size.height, deviceScaleFactor: size.dpr, mobile: !!size.touch });
    await session.send('Emulation.setTouchEmulationEnabled', size.touch ? { enabled: true, maxTouchPoints: 1 } : { enabled: false });
    await page.waitForFunction(dpr => window.devicePixelRatio === dpr && window.antena.settled(), size.dpr,
        { timeout: 10000 }).catch(async error => {
        const state = await page.evaluate(() => ({ wanted: window.antena.layout.wanted(), shown: window.antena.display.cell, dpr: window.devicePixelRatio }));
        throw new Error(`${size.name} never settled: ${JSON.stringify(state)}: ${error.message}`);
    });
    await page.evaluate(() => new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done))));
}

// The screen as the browser composited it, in device pixels, beside every cell's glyph drawn
// alone from the font the page chose: the cells that differ, and where the canvas lies.
async function compositedMismatches(page, session) {
    const shot = await session.send('Page.captureScreenshot', { format: 'png' });
    const found = await page.evaluate(async png => {
        const dpr = window.devicePixelRatio, cell = window.antena.display.cell;
        const box = document.getElementById('cells').getBoundingClientRect();
        const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
        const canvas = new OffscreenCanvas(image.width, image.height);
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return {
            // Before the program runs: the cells the page drew.
            dpr, cell, cells: window.antena.cells?.() ?? Array.from(window.antena.display.shown),
            // The cursor is drawn over the cells, not in them: its device pixels are left out.
            cursor: (() => {
                const element = document.getElementById('cursor');
                if (element.hidden) return null;
                const r = element.getBoundingClientRect();
                return { left: (r.left - box.left) * dpr, top: (r.top - box.top) * dpr,
                    right: (r.right - box.left) * dpr, bottom: (r.bottom - box.top) * dpr };
            })(),
            left: box.left * dpr, top: box.top * dpr, width: box.width * dpr, height: box.height * dpr,
            imageWidth: image.width, imageHeight: image.height,
            pixels: (() => { // as base64, which crosses to the test far quicker than an array
                const data = context.getImageData(Math.round(box.left * dpr), Math.round(box.top * dpr),
                    80 * cell.width, 25 * cell.height).data;
                let text = '';
                for (let i = 0; i < data.length; i += 0x8000)
                    text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
                return btoa(text);
            })(),
        };
    }, shot.data);
    const { cell, cells, cursor } = found;
    // (With the device pixels it smooths at its edges, one around.)
    const underCursor = (px, py) => cursor !== null && px + 2 > cursor.left && px < cursor.right + 1 &&
        py + 2 > cursor.top && py < cursor.bottom + 1;
    const pixels = Buffer.from(found.pixels, 'base64');
    const bits = fontGlyphs(cell.font);
    const stride = 80 * cell.width;
    const wrong = [];
    for (let r = 0; r < 25; ++r) {
        for (let c = 0; c < 80; ++c) {
            const byte = cells[2 * (r * 80 + c)], attr = cells[2 * (r * 80 + c) + 1];
            const fg = cga[attr & 15], bg = cga[(attr >> 4) & 7];
            let differs = null;
            for (let y = 0; y < cell.height && !differs; ++y) {
                for (let x = 0; x < cell.width && !differs; ++x) {
                    if (underCursor(c * cell.width + x, r * cell.height + y)) continue;
                    const at = 4 * ((r * cell.height + y) * stride + c * cell.width + x);
                    const rgb = (pixels[at] << 16) | (pixels[at + 1] << 8) | pixels[at + 2];
                    const expected = lit(cell.font, bits, cell, byte, x, y) ? fg : bg;
                    if (rgb !== expected) differs = `${x},${y} ${rgb.toString(16)} for ${expected.toString(16)}`;
                }
            }
            if (differs) wrong.push(`${r + 1},${c + 1} '${String.fromCodePoint(codePage437[byte])}' ${differs}`);
        }
    }
    return { ...found, pixels: undefined, cells: undefined, wrong, png: Buffer.from(shot.data, 'base64') };
}

test('every cell shows its own glyph, in whole device pixels, at every window size and zoom', async () => {
    const { page, errors } = await openPage('?f=14.2');
    const session = await page.context().newCDPSession(page);
    await waitForRow(page, 21, row => /17\.352  m/.test(row), 'the results');
    mkdirSync(screenshots, { recursive: true });
    const wanted = expectedResults(14.2);
    for (const size of [...viewports, ...sizes]) {
        await emulate(page, session, size);
        const found = await compositedMismatches(page, session);
        writeFileSync(join(screenshots, `web-${size.name}.png`), found.png);
        const where = `${size.name}: ${found.cell.width}x${found.cell.height}`;
        assert.ok(Number.isInteger(found.cell.width / found.cell.scale), where);
        // The canvas lies on whole device pixels (as near as layout's 1/64 CSS pixel goes) and
        // is as large as its backing store.
        assert.ok(Math.abs(found.left - Math.round(found.left)) < 0.1 && Math.abs(found.top - Math.round(found.top)) < 0.1,
            `${where}: at ${found.left}, ${found.top}`);
        assert.ok(Math.abs(found.width - 80 * found.cell.width) < 0.1 && Math.abs(found.height - 25 * found.cell.height) < 0.1,
            `${where}: ${found.width} x ${found.height} device pixels`);
        assert.deepEqual(found.wrong, [], `${where}: cells that lost their glyph`);
        // Nothing smaller than the smallest font: the width the window gives is filled as far
        // as a whole font cell goes.
        const layout = await page.evaluate(() => {
            const box = id => { const r = document.getElementById(id).getBoundingClientRect(); return { width: r.width, height: r.height }; };
            const visible = id => getComputedStyle(document.getElementById(id)).display !== 'none';
            return { screen: box('screen'), keypad: visible('keypad') ? box('keypad') : null,
                turn: visible('turn'), results: visible('results') ? document.getElementById('results').innerText : null,
                viewport: document.documentElement.clientWidth };
        });
        assert.ok(found.width / size.dpr <= layout.viewport + 0.01, `${where}: the screen fits the width`);
        if (layout.keypad) {
            assert.ok(layout.keypad.height <= layout.screen.height, `${where}: the keypad is no taller than the screen`);
            assert.ok(layout.keypad.width * layout.keypad.height <= layout.screen.width * layout.screen.height,
                `${where}: the keypad takes no more room than the screen`);
        }
        const narrow = size.height > size.width && size.width <= 700;
        assert.equal(layout.turn, narrow && !!size.touch, `${where}: the line that says to turn the phone`);
        if (narrow) {
            // The large-type table: every result with its name, as the screen shows it.
            const lines = layout.results.split('\n').map(l => l.trim()).filter(l => l !== '' && l !== 'Últimos resultados');
            const table = await page.evaluate(() => Array.from(document.querySelectorAll('#results tr'),
                tr => [tr.cells[0].textContent, tr.cells[1].textContent]));
            assert.deepEqual(table, wanted, `${where}: the results table`);
            assert.ok(lines.length >= 12, `${where}: the table is shown`);
            const size = await page.evaluate(() => parseFloat(getComputedStyle(document.querySelector('#results td')).fontSize));
            assert.ok(size >= 18, `${where}: large type (${size}px)`);
        }
    }
    // Narrower than the smallest font's 480 pixels: shown whole from its left edge, the page
    // scrolls, nothing is shrunk.
    await emulate(page, session, { name: '300x500@1', width: 300, height: 500, dpr: 1 });
    const narrow = await page.evaluate(() => ({ cell: window.antena.display.cell, left: document.getElementById('screen').getBoundingClientRect().left,
        scroll: document.documentElement.scrollWidth }));
    const shot = await session.send('Page.captureScreenshot', { format: 'png' });
    writeFileSync(join(screenshots, 'web-300x500@1.png'), Buffer.from(shot.data, 'base64'));
    assert.deepEqual([narrow.cell.width, narrow.cell.height, narrow.cell.scale], [6, 12, 1]);
    assert.ok(narrow.left >= 0 && narrow.scroll >= 480, JSON.stringify(narrow));
    assert.deepEqual(errors, []);
    await page.close();
});

test('a screen stretched by the browser from 8 x 16 cells fails the glyph check', async () => {
    const { page } = await openPage('?f=14.2&resample');
    const session = await page.context().newCDPSession(page);
    await waitForRow(page, 21, row => /17\.352  m/.test(row), 'the results');
    for (const size of [sizes[2], sizes[5]]) {
        await emulate(page, session, size);
        const found = await compositedMismatches(page, session);
        assert.ok(found.wrong.length > 100, `${size.name}: only ${found.wrong.length} cells differ`);
    }
    await page.close();
});

const squash = text => text.replace(/\s+/g, ' ').trim();

test('the screen as text: the accessibility tree names the results, the live region says them, copying gives the screen', async () => {
    const { page, errors } = await openPage();
    await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt, 'the prompt');
    await typeLine(page, '14.2');
    const cells = await waitForRow(page, 23, row => /6\.97 m/.test(row), 'the balun');
    const wanted = expectedResults(14.2);

    const session = await page.context().newCDPSession(page);
    const { nodes } = await session.send('Accessibility.getFullAXTree');
    const names = nodes.filter(n => !n.ignored).map(n => squash(String(n.name?.value ?? '')));
    for (const [name, value] of wanted) {
        assert.ok(names.some(n => n.includes(squash(name)) && n.includes(squash(value))) ||
            (names.some(n => n.includes(squash(name))) && names.some(n => n.includes(squash(value)))),
            `the accessibility tree names ${name} ${value}`);
    }
    const live = await page.evaluate(() => {
        const region = document.querySelector('[aria-live]');
        return { text: region.textContent, polite: region.getAttribute('aria-live') };
    });
    assert.equal(live.polite, 'polite');
    for (const [name, value] of wanted) assert.ok(live.text.includes(`${name}, ${value}`), `announced: ${name}, ${value}`);

    // Select all and copy: the screen's 25 rows, nothing of the controls around it.
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Control+c');
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.deepEqual(copied.split('\n'), screenText(cells).map(r => r.trimEnd()));
    // A part of one row copies as it stands there.
    const part = await page.evaluate(() => {
        const row = document.querySelectorAll('#text div')[20].firstChild;
        const range = document.createRange();
        range.setStart(row, 1);
        range.setEnd(row, 15);
        const selection = window.getSelection();
        selection.removeAllRanges();
        selection.addRange(range);
        return selection.toString();
    });
    assert.equal(part, rowText(cells, 21).slice(1, 15));
    await page.keyboard.press('Control+c');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), rowText(cells, 21).slice(1, 15));

    // Printed, the text layer is the page: dark, visible text, no canvas.
    await page.emulateMedia({ media: 'print' });
    const printed = await page.evaluate(() => ({
        canvas: getComputedStyle(document.getElementById('cells')).display,
        color: getComputedStyle(document.getElementById('text')).color,
        keypad: getComputedStyle(document.getElementById('options')).display,
    }));
    assert.deepEqual(printed, { canvas: 'none', color: 'rgb(0, 0, 0)', keypad: 'none' });
    mkdirSync(screenshots, { recursive: true });
    await page.screenshot({ path: join(screenshots, 'web-14.2-print.png'), fullPage: true });
    await page.emulateMedia({ media: 'screen' });
    assert.deepEqual(errors, []);
    await page.close();
});

test('keyboard only: Tab leaves the screen, the keypad opens and gives the keys back, an E entry and a negative one', async () => {
    const { page, errors } = await openPage();
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt, 'the prompt');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    await typeLine(page, '1.42E1');
    const expected = nativeScreens(['1.42E1', '-14.2']);
    let cells = await waitForRow(page, 21, row => row.trimEnd() === expected[0][20].trimEnd(), 'the boom');
    assert.deepEqual(screenText(cells).map(r => r.trimEnd()), expected[0].map(r => r.trimEnd()));

    // Tab moves the focus to the keypad's switch and hands the program nothing.
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'show-keypad');
    assert.deepEqual(await cellsOf(page), cells);
    await page.keyboard.press('Enter'); // opens the keypad, is not the program's key
    assert.equal(await page.evaluate(() => document.getElementById('show-keypad').getAttribute('aria-expanded')), 'true');
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('keypad')).display), 'grid');
    assert.deepEqual(await cellsOf(page), cells);
    // The keys typed next are the program's: the focus is back on the screen.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    // The on-screen keys repeat the keyboard's and are not in the Tab order: a keyboard
    // never lands on one, so no Enter presses one again.
    const reached = [];
    for (const key of [...Array(12).fill('Tab'), ...Array(12).fill('Shift+Tab')]) {
        await page.keyboard.press(key);
        reached.push(await page.evaluate(() => document.activeElement?.closest('#keypad') ? document.activeElement.dataset.key : null));
    }
    assert.deepEqual(reached.filter(k => k !== null), []);
    await page.evaluate(() => document.getElementById('screen').focus());
    await page.keyboard.press('Space'); // any key: the choice
    await waitForRow(page, 19, row => row.slice(49) === choice, 'the choice');
    await page.keyboard.press('s');
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt && row.slice(71).trim() === '', 'the prompt again');
    await typeLine(page, '-14.2');
    cells = await waitForRow(page, 21, row => row.trimEnd() === expected[1][20].trimEnd(), 'the negative boom');
    assert.deepEqual(screenText(cells).map(r => r.trimEnd()), expected[1].map(r => r.trimEnd()));
    await page.keyboard.press('x');
    await waitForRow(page, 19, row => row.slice(49) === choice, 'the choice');
    await page.keyboard.press('t');
    await page.waitForFunction(() => window.antena.ended());
    assert.deepEqual(errors, []);
    await page.close();
});

// A tap where an element is, as a finger gives it.
async function tap(page, session, selector) {
    const box = await page.locator(selector).boundingBox();
    const point = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
    await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

test('touch only, on a phone held upright: an E entry, the trap, a negative entry, the end and a tap to start again', async () => {
    const { page, errors } = await openPage();
    const session = await page.context().newCDPSession(page);
    await emulate(page, session, sizes[3]);
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt, 'the prompt');
    const keys = async text => {
        for (const key of text) await tap(page, session, `#keypad button[data-key="${key}"]`);
        await tap(page, session, '#keypad button[data-key="Enter"]');
    };
    const expected = nativeScreens(['142E-1', '-7,1']);
    await keys('142E-1');
    let cells = await waitForRow(page, 21, row => row.trimEnd() === expected[0][20].trimEnd(), 'the boom');
    assert.deepEqual(screenText(cells).map(r => r.trimEnd()), expected[0].map(r => r.trimEnd()));
    mkdirSync(screenshots, { recursive: true });
    const shot = await session.send('Page.captureScreenshot', { format: 'png' });
    writeFileSync(join(screenshots, 'web-upright-phone-results.png'), Buffer.from(shot.data, 'base64'));
    // A smaller one for the README: the same phone at two device pixels a CSS pixel.
    // (Emulation that changes only the ratio tells the page nothing: a size between.)
    await emulate(page, session, sizes[4]);
    await emulate(page, session, { ...sizes[3], dpr: 2 });
    const small = await session.send('Page.captureScreenshot', { format: 'png' });
    writeFileSync(join(screenshots, 'web-upright-phone-small.png'), Buffer.from(small.data, 'base64'));
    await tap(page, session, '#keypad button[data-key="0"]'); // any key
    await waitForRow(page, 19, row => row.slice(49) === choice, 'the choice');
    await tap(page, session, '#keypad button[data-key="S"]');
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt && row.slice(71).trim() === '', 'the prompt again');
    // 150 / 1E-37 overflows: the trap takes it once and the drawing comes back.
    await keys('1E-37');
    await waitForBeeps(page, 1);
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt && row.slice(71).trim() === '', 'the drawing again');
    await keys('-7,1');
    cells = await waitForRow(page, 21, row => row.trimEnd() === expected[1][20].trimEnd(), 'the negative boom');
    assert.deepEqual(screenText(cells).map(r => r.trimEnd()), expected[1].map(r => r.trimEnd()));
    await tap(page, session, '#keypad button[data-key="Escape"]'); // any key
    await waitForRow(page, 19, row => row.slice(49) === choice, 'the choice');
    await tap(page, session, '#keypad button[data-key="T"]');
    await page.waitForFunction(() => window.antena.ended());
    assert.match(await page.evaluate(() => window.antena.status()), /toque la pantalla/);
    await tap(page, session, '#screen');
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt, 'the prompt of a new run');
    assert.equal(await page.evaluate(() => window.antena.ended()), false);
    assert.deepEqual(errors, []);
    await page.close();
});

test('?f=14.2 types the frequency: the results as the terminal edition shows them', async () => {
    const requested = [];
    const { page, errors } = await openPage('?f=14.2&mute');
    page.on('request', request => requested.push(new URL(request.url()).pathname));
    const expected = nativeScreen('14.2');
    await waitForRow(page, 21, row => row.trimEnd() === expected[20].trimEnd(), 'the boom');
    assert.deepEqual(screenText(await cellsOf(page)).map(r => r.trimEnd()), expected.map(r => r.trimEnd()));
    // Muted, the audio module is never fetched.
    await page.keyboard.press('Space');
    await page.keyboard.press('T');
    await page.waitForFunction(() => window.antena.ended());
    const fetched = await page.evaluate(() => performance.getEntriesByType('resource').map(e => new URL(e.name).pathname));
    assert.ok(!fetched.concat(requested).some(p => p.endsWith('antena_audio.wasm')), fetched.join(' '));
    assert.deepEqual(errors, []);
    await page.close();
});

test('the audio module is fetched at the first gesture, not before', async () => {
    const { page } = await openPage();
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt, 'the prompt');
    const audioFetched = () => page.evaluate(() => performance.getEntriesByType('resource').some(e => e.name.endsWith('antena_audio.wasm')));
    assert.equal(await audioFetched(), false);
    await page.keyboard.press('1');
    await page.waitForFunction(() => performance.getEntriesByType('resource').some(e => e.name.endsWith('antena_audio.wasm')));
    await page.close();
});

test('once visited, the page starts with no network, and can be installed', async () => {
    const { page, errors } = await openPage('', null, { offline: true });
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt, 'the prompt');
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    const manifest = await page.evaluate(async () => {
        const link = document.querySelector('link[rel=manifest]');
        return (await fetch(link.href)).json();
    });
    assert.equal(manifest.display, 'standalone');
    assert.ok(manifest.icons.length > 0 && manifest.start_url);
    try {
        await browser.context.setOffline(true);
        for (const query of ['', '?f=14.2']) {
            await page.goto(server.url + query);
            await waitForRow(page, 19, row => row.slice(49, 71) === prompt || /14\.2/.test(row), `the first screen offline (${query})`);
        }
        await waitForRow(page, 21, row => /17\.352  m/.test(row), 'the results offline');
        const cell = await pageCell(page);
        assert.ok(cell.width > 0);
    } finally {
        await browser.context.setOffline(false);
        await page.evaluate(async () => {
            for (const registration of await navigator.serviceWorker.getRegistrations()) await registration.unregister();
            for (const name of await caches.keys()) await caches.delete(name);
        });
    }
    assert.deepEqual(errors, []);
    await page.close();
});

test('notes queued before the first gesture wait for it, then play: the drawing missing', async () => {
    const page = await browser.context.newPage();
    await page.route('**/antena1.cdr', route => route.fulfill({ status: 404, body: '' }));
    await page.goto(`${server.url}?no-offline`); // no offline copy to outlive the test
    await page.waitForFunction(() => window.antena?.cells?.() !== null);
    // Error 53 twice: the trap's beep, then the fatal report, and the end waits for the beep.
    await waitForRow(page, 2, row => /^Error 53  at pgm-ctr: \d+ /.test(row), 'the fatal report');
    await page.waitForTimeout(500);
    assert.equal(await page.evaluate(() => window.antena.ended()), false, 'the beep has not sounded yet');
    assert.equal(await page.evaluate(() => window.antena.audio.playing()), true);
    await page.keyboard.press('Space'); // the gesture that lets the page sound
    await page.waitForFunction(() => window.antena.ended(), null, { timeout: 5000 });
    await page.close();
});

for (const [name, query, init] of [
    ['muted', '?mute', null],
    ['without Web Audio', '', () => { delete window.AudioContext; }],
]) test(`${name}, the notes keep their time in silence and the dialogue goes on`, async () => {
    const { page, errors } = await openPage(query, init);
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt, 'the prompt');
    await typeLine(page, '14.2');
    await waitForRow(page, 21, row => /17\.352  m/.test(row), 'the boom');
    const started = Date.now();
    await page.keyboard.press('Space');
    await page.keyboard.press('T');
    await page.waitForFunction(() => window.antena.ended(), null, { timeout: 10000 });
    // Forty notes of 0.33 clock ticks (18.2 Hz) are about 0.73 s; the end waits for them.
    const ticks = await page.evaluate(() => window.ticksSeen.length);
    assert.ok(ticks >= 40 * Math.round(0.33 * 32), `${ticks} ticks ran`);
    assert.ok(Date.now() - started > 300, 'the end waited for the chime');
    assert.equal(await page.evaluate(() => window.antena.audio.node), null);
    assert.deepEqual(errors, []);
    await page.close();
});

test('keyboard events become the PC keys of the terminal edition', async () => {
    const { page } = await openPage();
    const cases = [
        [{ key: '7' }, 0x37], [{ key: 'S' }, 0x53], [{ key: ' ' }, 0x20],
        [{ key: 'ñ' }, 0xa4], [{ key: 'é' }, 0x82], [{ key: '½' }, 0xab], // code page 437
        [{ key: '€' }, null], // not in the code page: no key
        [{ key: 'Backspace' }, 8], [{ key: 'Enter' }, 13], [{ key: 'Escape' }, 27],
        [{ key: 'Tab' }, null], [{ key: 'Tab', shiftKey: true }, null], // the focus moves on
        [{ key: 'ArrowUp' }, 72 << 8], [{ key: 'ArrowLeft' }, 75 << 8], [{ key: 'Delete' }, 83 << 8],
        [{ key: 'F1' }, 59 << 8], [{ key: 'F10' }, 68 << 8], [{ key: 'F12' }, 134 << 8],
        [{ key: 'F1', shiftKey: true }, 84 << 8], [{ key: 'ArrowUp', ctrlKey: true }, 141 << 8],
        [{ key: 'ArrowUp', altKey: true }, 152 << 8], [{ key: 'Home', altKey: true }, 151 << 8],
        [{ key: 'F1', altKey: true }, 104 << 8],
        // Ctrl before Alt, as the terminal and Windows editions decode it.
        [{ key: 'ArrowUp', ctrlKey: true, altKey: true }, 141 << 8],
        [{ key: 'Home', ctrlKey: true, altKey: true }, 119 << 8],
        [{ key: 'F1', ctrlKey: true, altKey: true }, 94 << 8],
        [{ key: 'F12', ctrlKey: true, shiftKey: true }, 138 << 8],
        [{ key: 'c', ctrlKey: true }, null], // the browser's own shortcuts stay the browser's
        [{ key: 'Shift' }, null],
    ];
    const got = await page.evaluate(async events => {
        const { pcKey } = await import('./page.js');
        return events.map(e => pcKey({ ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, ...e }));
    }, cases.map(c => c[0]));
    assert.deepEqual(got, cases.map(c => c[1]));
    await page.close();
});

test('the on-screen keys type the whole dialogue', async () => {
    const { page, errors } = await openPage();
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt, 'the prompt');
    await page.click('#show-keypad');
    for (const key of ['1', '4', '.', '2', 'Enter']) await page.click(`#keypad button[data-key="${key}"]`);
    const expected = nativeScreen('14.2');
    const cells = await waitForRow(page, 21, row => row.trimEnd() === expected[20].trimEnd(), 'the boom');
    assert.deepEqual(screenText(cells).map(r => r.trimEnd()), expected.map(r => r.trimEnd()));
    await page.click('#keypad button[data-key="0"]'); // any key
    await waitForRow(page, 19, row => row.slice(49) === choice, 'the choice');
    await page.click('#keypad button[data-key="T"]');
    await page.waitForFunction(() => window.antena.ended());
    assert.equal(rowText(await cellsOf(page), 1).trimEnd(), '73 Dx de QX7RB....');
    assert.deepEqual(errors, []);
    await page.close();
});

test('the chime through the page\'s worklet, offline, equals the native renderer sample by sample', async () => {
    const { page } = await openPage();
    const work = mkdtempSync(join(tmpdir(), 'antena-chime-'));
    try {
        for (const rate of [48000, 44100]) {
            const web = await page.evaluate(r => window.antena.renderChimeOffline(r), rate);
            execFileSync(chimeRender, [String(rate), join(work, 'native.f32')]);
            const bytes = readFileSync(join(work, 'native.f32'));
            const native = new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
            const common = Math.min(web.length, native.length);
            // The chime lasts 40 notes of 0.33 clock ticks each: more than 0.7 s.
            assert.ok(common > 0.7 * rate, `${common} samples in common`);
            let largest = 0, energy = 0;
            for (let i = 0; i < common; ++i) {
                largest = Math.max(largest, Math.abs(web[i] - native[i]));
                energy += native[i] * native[i];
            }
            for (let i = common; i < web.length; ++i) largest = Math.max(largest, Math.abs(web[i]));
            for (let i = common; i < native.length; ++i) largest = Math.max(largest, Math.abs(native[i]));
            const rms = Math.sqrt(energy / common);
            console.log(`chime at ${rate} Hz: ${common} samples, rms ${rms.toFixed(4)}, largest difference ${largest.toExponential(3)}`);
            assert.ok(rms > 0.1, 'the chime is heard');
            assert.ok(largest <= 1e-6, `largest difference ${largest}`);
        }
    } finally {
        rmSync(work, { recursive: true, force: true });
    }
    await page.close();
});

// ---- The page a ham keeps: first screen, printing, updates, keys, phone layout, units and
// speech, links, paste and share, what the page says of itself.

const offlineCopy = resolve(process.env.OFFLINE_COPY || 'web/offline_copy.cmake');
const workerSource = resolve(process.env.WORKER || 'web/page/sw.js');

async function emulateBefore(page, size) {
    const session = await page.context().newCDPSession(page);
    await session.send('Emulation.setDeviceMetricsOverride',
        { width: size.width, height: size.height, deviceScaleFactor: size.dpr, mobile: !!size.touch });
    await session.send('Emulation.setTouchEmulationEnabled', size.touch ? { enabled: true, maxTouchPoints: 1 } : { enabled: false });
    return session;
}

const frames = (page, n = 2) => page.evaluate(n => new Promise(done => {
    const next = k => (k === 0 ? done() : requestAnimationFrame(() => next(k - 1)));
    next(n);
}), n);

// Everything of the screen a handover could change: both canvases' pixels, their sizes and
// transforms, the screen's box, the cursor, the text layer.
const screenState = page => page.evaluate(async () => {
    const digest = async id => {
        const canvas = document.getElementById(id);
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', data));
        return `${canvas.width}x${canvas.height} ${canvas.style.cssText} ${Array.from(hash, b => b.toString(16)).join('')}`;
    };
    const cursor = document.getElementById('cursor');
    return {
        cells: await digest('cells'), blink: await digest('blink'),
        screen: document.getElementById('screen').style.cssText,
        box: document.getElementById('screen').getBoundingClientRect().toJSON(),
        cursor: `${cursor.hidden} ${cursor.style.cssText}`,
        text: Array.from(document.querySelectorAll('#text div'), div => div.textContent),
    };
});

test('the first screen is there before the program\'s module, every glyph exact, and the program takes it over without a changed pixel', async () => {
    for (const size of [{ name: '1366x768@1', width: 1366, height: 768, dpr: 1 }, viewport('412x915@2.625')]) {
        const page = await browser.context.newPage();
        const errors = [];
        page.on('pageerror', error => errors.push(error.message));
        const session = await emulateBefore(page, size);
        let release;
        const held = new Promise(done => { release = done; });
        await page.route('**/antena.wasm', async route => { await held; await route.continue(); });
        await page.goto(`${server.url}?no-offline&mute`);
        await page.waitForFunction(() => window.antena?.display?.presented === true, null, { timeout: 10000 });
        await frames(page);
        // The module has not come: nothing of the program runs yet.
        assert.equal(await page.evaluate(() => typeof window.antena.cells), 'undefined', size.name);
        const drawn = await compositedMismatches(page, session);
        assert.deepEqual(drawn.wrong, [], `${size.name}: cells that lost their glyph before the module`);
        const shown = await page.evaluate(() => Array.from(window.antena.display.shown));
        assert.equal(rowText(shown, 19).slice(49, 71), prompt, size.name);
        assert.match(rowText(shown, 22), /Ramiro Quintal  QX7RB/);
        const before = await screenState(page);
        assert.deepEqual(before.text, screenText(shown).map(r => r.trimEnd()), `${size.name}: the text layer`);
        release();
        await page.waitForFunction(() => window.antena.cells?.() && window.antena.presents > 0);
        await frames(page, 3);
        // What was drawn is the program's own first screen, and the program drew nothing over it.
        assert.deepEqual(await page.evaluate(() => window.antena.cells()), shown, `${size.name}: the program's first screen`);
        assert.deepEqual(await screenState(page), before, `${size.name}: the screen after the handover`);
        assert.deepEqual((await compositedMismatches(page, session)).wrong, [], size.name);
        assert.deepEqual(errors, []);
        await page.close();
    }
});

// The words of a PDF's first page with their boxes (points from the top), as pdftotext gives them.
function pdfWords(file) {
    const html = execFileSync('pdftotext', ['-f', '1', '-l', '1', '-bbox', file, '-'], { encoding: 'utf8' });
    const unescape = t => t.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');
    return [...html.matchAll(/<word xMin="(-?[\d.]+)" yMin="(-?[\d.]+)" xMax="(-?[\d.]+)" yMax="(-?[\d.]+)">([^<]*)<\/word>/g)]
        .map(m => ({ x: Number(m[1]), top: Number(m[2]), bottom: Number(m[4]), text: unescape(m[5]) }));
}

test('printed on A4 from a desktop window and from a phone: the 25 rows whole on one page, every result, readable type', async () => {
    const expected = nativeScreen('14.2').map(row => row.replace(/\s+/g, ' ').trim());
    const { page, errors } = await openPage('?f=14.2&mute');
    await waitForRow(page, 23, row => /6\.97 m/.test(row), 'the balun');
    mkdirSync(artifacts, { recursive: true });
    for (const size of [{ name: '1280x800@1', width: 1280, height: 800, dpr: 1 }, viewport('360x640@2')]) {
        const session = await page.context().newCDPSession(page);
        await emulate(page, session, size);
        const file = join(artifacts, `print-${size.name}.pdf`);
        // The margins a browser's print dialog gives by default.
        await page.pdf({ path: file, format: 'A4', margin: { top: '1cm', bottom: '1cm', left: '1cm', right: '1cm' } });
        const text = execFileSync('pdftotext', ['-f', '1', '-l', '1', '-layout', file, '-'], { encoding: 'utf8' });
        const lines = text.split('\n').map(line => line.replace(/\s+/g, ' ').trim()).filter(line => line !== '');
        // Every row that holds text, in order, on the first page.
        assert.deepEqual(lines, expected.filter(row => row !== ''), `${size.name}: the rows printed`);
        for (const result of ['10.563', '4.930', '17.352', '6.97', 'QX7RB'])
            assert.ok(text.includes(result), `${size.name}: ${result} printed`);
        // Each row a line of the same height, the empty ones too: the last row with text stands
        // as many lines below the first as on the screen.
        const words = pdfWords(file);
        const tops = [];
        for (const top of words.map(w => w.top).sort((a, b) => a - b))
            if (tops.length === 0 || top - tops.at(-1) > 2) tops.push(top);
        const rowsWithText = expected.map((row, i) => (row === '' ? null : i + 1)).filter(r => r !== null);
        assert.equal(tops.length, rowsWithText.length, `${size.name}: one line a row`);
        const pitch = (tops.at(-1) - tops[0]) / (rowsWithText.at(-1) - rowsWithText[0]);
        tops.forEach((top, k) => assert.ok(Math.abs((top - tops[0]) / pitch - (rowsWithText[k] - rowsWithText[0])) < 0.2,
            `${size.name}: row ${rowsWithText[k]} at ${top} pt, pitch ${pitch}`));
        const height = Math.min(...words.map(w => w.bottom - w.top));
        assert.ok(height >= 8, `${size.name}: type ${height.toFixed(1)} pt high`);
        assert.ok(pitch >= 9, `${size.name}: rows ${pitch.toFixed(1)} pt apart`);
    }
    assert.deepEqual(errors, []);
    await page.close();
});

// python3's own static server: Last-Modified and no Cache-Control, as scripts/serve_web.sh
// serves the site.
async function pythonServer(root) {
    const child = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '--directory', root, '0'],
        { stdio: ['ignore', 'pipe', 'pipe'] });
    const port = await new Promise((done, fail) => {
        let said = '';
        child.stdout.on('data', chunk => {
            said += chunk;
            const found = /port (\d+)/.exec(said);
            if (found) done(Number(found[1]));
        });
        child.on('exit', code => fail(new Error(`http.server ended: ${code} ${said}`)));
    });
    return { url: `http://127.0.0.1:${port}/`, close: () => child.kill() };
}

// A second build: the site with one file changed and its worker written again by the build's
// own step.
function secondBuild(from, to, change) {
    cpSync(from, to, { recursive: true });
    change(to);
    const worker = readFileSync(join(from, 'sw.js'), 'utf8');
    const [files, unlisted] = ['siteFiles', 'siteUnlisted'].map(name =>
        JSON.parse(new RegExp(`const ${name} = (\\[.*\\]);`).exec(worker)[1]));
    execFileSync('cmake', [`-DSITE=${to}`, `-DFILES=${files.join(':')}`, `-DUNLISTED=${unlisted.join(':')}`,
        `-DWORKER=${workerSource}`, '-P', offlineCopy]);
}

async function dropOfflineCopies(page) {
    await page.evaluate(async () => {
        for (const registration of await navigator.serviceWorker.getRegistrations()) await registration.unregister();
        for (const name of await caches.keys()) await caches.delete(name);
    });
}

test('a new build reaches a visitor within two reloads from a server that sends Last-Modified and no Cache-Control; the old copy goes', async () => {
    const work = mkdtempSync(join(tmpdir(), 'antena-update-'));
    const [first, second, same, root] = ['first', 'second', 'same', 'root'].map(name => join(work, name));
    let python = null, page = null;
    try {
        cpSync(site, first, { recursive: true });
        secondBuild(first, second, dir => {
            const index = join(dir, 'index.html');
            writeFileSync(index, readFileSync(index, 'utf8').replace('<head>', '<head>\n<meta name="antena-build" content="second">'));
        });
        secondBuild(first, same, () => {});
        // The build's step: any file changed changes the worker; the same files give the same one.
        const worker = dir => readFileSync(join(dir, 'sw.js'), 'utf8');
        assert.notEqual(worker(second), worker(first));
        assert.equal(worker(same), worker(first));

        // The first build, a month old.
        cpSync(first, root, { recursive: true });
        const monthAgo = new Date(Date.now() - 30 * 24 * 3600 * 1000);
        for (const name of readdirSync(root)) utimesSync(join(root, name), monthAgo, monthAgo);
        python = await pythonServer(root);
        page = await browser.context.newPage();
        await page.goto(`${python.url}?mute`);
        await waitForRow(page, 19, row => row.slice(49, 71) === prompt, 'the first screen');
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 });
        const firstCopies = await page.evaluate(() => caches.keys());
        assert.equal(firstCopies.length, 1);

        // The new build replaces the folder's files.
        for (const name of readdirSync(second)) cpSync(join(second, name), join(root, name));
        const isSecond = () => page.evaluate(() => document.querySelector('meta[name="antena-build"]') !== null);
        let reloads = 0;
        while (!(await isSecond())) {
            assert.ok(reloads < 2, 'the new build after two reloads');
            await page.reload();
            ++reloads;
            await waitForRow(page, 19, row => row.slice(49, 71) === prompt, `the first screen after reload ${reloads}`);
            // The visitor reads the screen a while before reloading again (at most 10 s here).
            for (let wait = 0; wait < 100; ++wait) {
                const names = await page.evaluate(() => caches.keys());
                if (names.length === 1 && names[0] !== firstCopies[0]) break;
                await page.waitForTimeout(100);
            }
        }
        const copies = await page.evaluate(() => caches.keys());
        assert.equal(copies.length, 1, `one copy: ${copies}`);
        assert.notEqual(copies[0], firstCopies[0], 'the old copy is dropped');
        await dropOfflineCopies(page);
    } finally {
        await page?.close();
        python?.close();
        rmSync(work, { recursive: true, force: true });
    }
});

test('the offline copy answers only for the page and its files: another page of the site is the server\'s', async () => {
    const other = '<!doctype html><title>other</title><p id="other">another page of the site</p>';
    const beside = await serve(site, { '/other.html': other, '/notes.txt': 'notes of the site' });
    const page = await browser.context.newPage();
    try {
        await page.goto(`${beside.url}?mute`);
        await waitForRow(page, 19, row => row.slice(49, 71) === prompt, 'the first screen');
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 });
        const answered = async (url, action) => {
            const response = await (action ? Promise.all([page.waitForResponse(url), action()]).then(([r]) => r)
                : page.goto(url));
            return { worker: response.fromServiceWorker(), status: response.status() };
        };
        assert.deepEqual(await answered(`${beside.url}other.html`), { worker: false, status: 200 });
        assert.equal(await page.locator('#other').textContent(), 'another page of the site');
        assert.equal(await page.evaluate(() => typeof window.antena), 'undefined');
        // Its own address, with an entry, is the page, from the copy.
        assert.deepEqual(await answered(`${beside.url}?f=7&mute`), { worker: true, status: 200 });
        await waitForRow(page, 1, row => /21\.429  m/.test(row), 'the 7 MHz reflector');
        // A file of the copy from the copy; another file of the site from the server.
        assert.deepEqual(await answered(`${beside.url}LICENSE`, () => page.evaluate(() => fetch('LICENSE').then(r => r.status))),
            { worker: true, status: 200 });
        assert.deepEqual(await answered(`${beside.url}notes.txt`, () => page.evaluate(() => fetch('notes.txt').then(r => r.status))),
            { worker: false, status: 200 });
        await dropOfflineCopies(page);
    } finally {
        await page.close();
        beside.close();
    }
});

test('hardware Enter and Space are the program\'s after the on-screen keys and their switch were clicked', async () => {
    const expected = nativeScreens(['14.2', '7']);
    const { page, errors } = await openPage('?mute');
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt, 'the prompt');
    await page.click('#show-keypad');
    for (const key of ['1', '4', '.', '2']) await page.click(`#keypad button[data-key="${key}"]`);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    await page.keyboard.press('Enter');
    let cells = await waitForRow(page, 21, row => row.trimEnd() === expected[0][20].trimEnd(), 'the boom');
    assert.deepEqual(screenText(cells).map(r => r.trimEnd()), expected[0].map(r => r.trimEnd()));
    await page.click('#keypad button[data-key="0"]'); // any key
    await waitForRow(page, 19, row => row.slice(49) === choice, 'the choice');
    await page.click('#keypad button[data-key="S"]');
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt && row.slice(71).trim() === '', 'the prompt again');
    // The switch clicked (the keypad closes), then the keyboard: Enter enters.
    await page.click('#show-keypad');
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('keypad')).display), 'none');
    await typeLine(page, '7');
    cells = await waitForRow(page, 21, row => row.trimEnd() === expected[1][20].trimEnd(), 'the 7 MHz boom');
    assert.deepEqual(screenText(cells).map(r => r.trimEnd()), expected[1].map(r => r.trimEnd()));
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('keypad')).display), 'none');
    // Space after a click on a key is the program's too: here any key, the choice.
    await page.click('#show-keypad');
    await page.keyboard.press('Space');
    await waitForRow(page, 19, row => row.slice(49) === choice, 'the choice');
    assert.deepEqual(errors, []);
    await page.close();
});

const rectOf = (page, selector) => page.evaluate(s => [...document.querySelectorAll(s)].map(e => e.getBoundingClientRect().toJSON()), selector);

test('upright phones: the keys stay where they are when the results come, and every result can be read without covering them', async () => {
    for (const size of [viewport('360x640@2'), viewport('375x667@2'), sizes[3], viewport('412x915@2.625')]) {
        const page = await browser.context.newPage();
        const session = await emulateBefore(page, size);
        await page.goto(`${server.url}?no-offline&mute`);
        await page.waitForFunction(() => window.antena?.presents > 0 && window.antena.cells());
        await waitForRow(page, 19, row => row.slice(49, 71) === prompt, 'the prompt');
        await frames(page);
        const keysBefore = await rectOf(page, '#keypad button');
        const screenBefore = await rectOf(page, '#screen');
        for (const key of ['1', '4', '.', '2', 'Enter']) await tap(page, session, `#keypad button[data-key="${key}"]`);
        await page.waitForFunction(() => document.querySelectorAll('#results tr').length === 12);
        await frames(page);
        assert.deepEqual(await rectOf(page, '#keypad button'), keysBefore, `${size.name}: the keys moved`);
        assert.deepEqual(await rectOf(page, '#screen'), screenBefore, `${size.name}: the screen moved`);
        const [keypad] = await rectOf(page, '#keypad');
        for (let r = 0; r < 12; ++r) {
            const seen = await page.evaluate(r => {
                const row = document.querySelectorAll('#results tr')[r];
                row.scrollIntoView({ block: 'nearest' });
                const box = row.cells[1].getBoundingClientRect();
                const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
                return { box: box.toJSON(), own: hit === row.cells[1] || row.cells[1].contains(hit), height: innerHeight };
            }, r);
            assert.ok(seen.own, `${size.name}: result ${r + 1} is covered`);
            assert.ok(seen.box.top >= 0 && seen.box.bottom <= seen.height, `${size.name}: result ${r + 1} in the window`);
            assert.ok(seen.box.bottom <= keypad.top || seen.box.top >= keypad.bottom, `${size.name}: result ${r + 1} under the keys`);
        }
        assert.deepEqual(await rectOf(page, '#keypad button'), keysBefore, `${size.name}: the keys moved while reading`);
        await page.close();
    }
});

test('every value of the large table and of the announcement carries its unit, as the screen writes it, also when it overflows', async () => {
    const names = expectedResults(14.2).map(([name]) => name);
    // Rows and columns of the twelve outputs, in the order of the table (by row).
    const fields = [[1, 58], [3, 58], [5, 58], [7, 58], [9, 58], [11, 58], [13, 58], [15, 58], [17, 58], [21, 37], [22, 38], [23, 38]];
    for (const entry of ['3.6', '1.8', '14.2']) {
        const screen = nativeScreen(entry);
        // Each output stands at the end of its row, but the feed gap's, which the credit follows.
        const wanted = fields.map(([row, column], i) =>
            [names[i], row === 22 ? '56 mm' : screen[row - 1].slice(column - 1).trim()]);
        const { page, errors } = await openPage(`?f=${entry}&mute`);
        const session = await page.context().newCDPSession(page);
        await emulate(page, session, sizes[3]);
        await page.waitForFunction(() => document.querySelectorAll('#results tr').length === 12);
        const table = await page.evaluate(() => Array.from(document.querySelectorAll('#results tr'),
            tr => [tr.cells[0].textContent, tr.cells[1].textContent]));
        assert.deepEqual(table, wanted, entry);
        const said = await page.evaluate(() => document.getElementById('announce').textContent);
        for (const [name, value] of wanted) assert.ok(said.includes(`${name}, ${value}`), `${entry}: announced ${name}, ${value}`);
        assert.deepEqual(errors, []);
        await page.close();
    }
});

test('the live region speaks each entry\'s results, the same entry again too', async () => {
    const { page, errors } = await openPage('?mute');
    await page.evaluate(() => {
        window.said = [];
        new MutationObserver(() => {
            const text = document.getElementById('announce').textContent;
            if (text !== '') window.said.push(text);
        }).observe(document.getElementById('announce'), { childList: true, characterData: true, subtree: true });
    });
    for (const entry of ['14.2', '14.2', '7']) {
        await waitForRow(page, 19, row => row.slice(49, 71) === prompt && row.slice(71).trim() === '', 'a fresh prompt');
        await typeLine(page, entry);
        await waitForRow(page, 23, row => /\d +m/.test(row.slice(37)), `the results of ${entry}`);
        await page.keyboard.press('Space');
        await waitForRow(page, 19, row => row.slice(49) === choice, 'the choice');
        await page.keyboard.press('s');
    }
    const said = await page.evaluate(() => window.said);
    assert.equal(said.length, 3, said.join('\n'));
    assert.equal(said[0], said[1]);
    assert.match(said[0], /Reflector, 10\.563  m/);
    assert.match(said[2], /Reflector, 21\.429  m/);
    assert.deepEqual(errors, []);
    await page.close();
});

test('a phone held sideways: the screen and the keys side by side fill the width, the keys in keypad order, all in the window', async () => {
    const order = [['7', '8', '9', 'E', 'Backspace'], ['4', '5', '6', '-', 'Escape'], ['1', '2', '3', ',', 'S'], ['0', '.', 'Enter', 'T']];
    for (const size of [viewport('915x412@2.625'), sizes[2]]) {
        const page = await browser.context.newPage();
        await emulateBefore(page, size);
        await page.goto(`${server.url}?no-offline&mute`);
        await page.waitForFunction(() => window.antena?.presents > 0 && window.antena.cells() && window.antena.settled());
        await frames(page);
        const [screen] = await rectOf(page, '#screen'), [keypad] = await rectOf(page, '#keypad');
        assert.ok(keypad.left >= screen.right, `${size.name}: the keys beside the screen`);
        assert.ok(screen.width + keypad.width >= 0.85 * size.width, `${size.name}: ${screen.width} + ${keypad.width} of ${size.width}`);
        for (const box of [screen, keypad])
            assert.ok(box.left >= 0 && box.top >= 0 && box.right <= size.width && box.bottom <= size.height, `${size.name}: ${JSON.stringify(box)}`);
        const keys = await page.evaluate(() => Array.from(document.querySelectorAll('#keypad button'), b => {
            const r = b.getBoundingClientRect();
            return { key: b.dataset.key, x: r.left, y: Math.round(r.top) };
        }));
        const rows = [...new Set(keys.map(k => k.y))].sort((a, b) => a - b)
            .map(y => keys.filter(k => k.y === y).sort((a, b) => a.x - b.x).map(k => k.key));
        assert.deepEqual(rows, order, size.name);
        await page.close();
    }
});

test('?f= types what the line editor keeps and one Enter: no control characters, + is a plus, a long value costs its 255 characters', async () => {
    // The first field is 14.2; the rest of the line is typed and left unread.
    const long = '14.2,' + 'x'.repeat(999995);
    const cases = [
        { query: '?f=14.2%0DxT&mute', entry: '14.2xT' },
        { query: '?f=1E+2&mute', entry: '1E+2' },
        { query: '?f=7%2C05%07%C3%B1&mute', entry: '7,05' },
        { query: `?f=${long}&mute`, entry: long.slice(0, 255) },
    ];
    for (const { query, entry } of cases) {
        const expected = nativeScreen(entry);
        const { page, errors } = await openPage(query, null, { raw: true });
        const cells = await waitForRow(page, 21, row => row.trimEnd() === expected[20].trimEnd(), `the boom of ${entry.slice(0, 20)}`);
        await page.waitForTimeout(200);
        assert.deepEqual(screenText(await cellsOf(page)).map(r => r.trimEnd()), expected.map(r => r.trimEnd()), entry.slice(0, 20));
        assert.deepEqual(screenText(cells).map(r => r.trimEnd()), expected.map(r => r.trimEnd()));
        assert.equal(await page.evaluate(() => window.antena.ended()), false, 'no farewell');
        assert.equal(await page.evaluate(() => window.antena.keys.given), entry.length + 1, 'the keys typed: the entry and Enter');
        assert.deepEqual(errors, []);
        await page.close();
    }
});

test('paste types the clipboard as keys; after an entry the address shows it, and the share control sends it', async () => {
    await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
    const shared = () => { window.shared = []; navigator.share = data => { window.shared.push(data); return Promise.resolve(); }; };
    const { page, errors } = await openPage('?mute', shared);
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt, 'the prompt');
    const history = await page.evaluate(() => history.length);
    for (const [clip, entry] of [['14.2', '14.2'], ['7\r\n.05\tñ\u0007', '7.05']]) {
        await page.evaluate(text => navigator.clipboard.writeText(text), clip);
        await page.keyboard.press('Control+V');
        await waitForRow(page, 19, row => row.slice(71).trimEnd() === entry, `the pasted ${entry}`);
        await page.keyboard.press('Enter');
        const expected = nativeScreen(entry);
        await waitForRow(page, 21, row => row.trimEnd() === expected[20].trimEnd(), `the boom of ${entry}`);
        const address = new URL(await page.evaluate(() => location.href));
        assert.equal(address.searchParams.get('f'), entry);
        assert.ok(address.searchParams.has('mute') && address.searchParams.has('no-offline'), address.search);
        assert.equal(await page.evaluate(() => history.length), history, 'the address replaced, not added');
        assert.equal(await page.locator('#share').isVisible(), true);
        await page.click('#share');
        const sent = await page.evaluate(() => window.shared.at(-1));
        assert.equal(new URL(sent.url).searchParams.get('f'), entry);
        assert.match(sent.text, new RegExp(entry.replace('.', '\\.')));
        assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
        await page.keyboard.press('Space');
        await waitForRow(page, 19, row => row.slice(49) === choice, 'the choice');
        await page.keyboard.press('s');
        await waitForRow(page, 19, row => row.slice(49, 71) === prompt && row.slice(71).trim() === '', 'the prompt again');
    }
    // The address reopened gives the same results.
    await page.goto(await page.evaluate(() => location.href));
    await waitForRow(page, 1, row => /21\.277  m/.test(row), 'the 7.05 MHz reflector');
    assert.deepEqual(errors, []);
    await page.close();
    // Where the browser has no share sheet, no control.
    const plain = await openPage('?mute', () => { delete Navigator.prototype.share; });
    assert.equal(await plain.page.locator('#share').isVisible(), false);
    await plain.page.close();
});

// The contrast of two sRGB colours (WCAG 2): 1 to 21.
function contrast(a, b) {
    const luminance = rgb => {
        const [r, g, bl] = rgb.map(c => c / 255).map(c => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
        return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
    };
    const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
    return (x + 0.05) / (y + 0.05);
}
const rgbOf = css => css.match(/\d+/g).slice(0, 3).map(Number);

test('the page says what it is, in the browser\'s language; the screen stays Spanish; its focus rings stand out 3:1', async () => {
    for (const [language, words] of [
        ['es', { heading: /Yagi de 5 elementos/, about: /antena calcula las medidas de una antena Yagi de cinco elementos/, how: /Cómo usarla/, licence: /Licencia MIT/ }],
        ['en', { heading: /5-element Yagi/, about: /antena works out the dimensions of a five-element Yagi antenna/, how: /How to use it/, licence: /MIT licence/ }],
    ]) {
        const init = language === 'en'
            ? () => { Object.defineProperty(Navigator.prototype, 'languages', { get: () => ['en-GB', 'es'] }); } : null;
        const { page, errors } = await openPage('?mute', init);
        await waitForRow(page, 19, row => row.slice(49, 71) === prompt, 'the prompt');
        const shown = await page.evaluate(() => ({
            lang: document.documentElement.lang,
            heading: document.querySelector('h1').innerText,
            about: document.getElementById('about').innerText,
            description: document.querySelector('meta[name="description"]').content,
            items: [...document.querySelectorAll('#about li')].filter(li => li.offsetParent !== null).length,
            links: [...document.querySelectorAll('#about a')].filter(a => a.offsetParent !== null).map(a => a.getAttribute('href')),
            screen: document.getElementById('text').lang,
        }));
        assert.equal(shown.lang, language);
        assert.match(shown.heading, words.heading);
        assert.match(shown.about, words.about);
        assert.match(shown.about, words.how);
        assert.match(shown.about, words.licence);
        assert.doesNotMatch(shown.about, language === 'en' ? /Cómo usarla/ : /How to use it/, 'one language');
        assert.match(shown.description, /Yagi/);
        assert.ok(shown.items >= 4, `${shown.items} hints on its use`);
        assert.equal(shown.screen, 'es');
        for (const href of ['LICENSE', 'THIRD-PARTY-NOTICES.txt']) assert.ok(shown.links.includes(href), href);
        assert.match(await page.evaluate(() => fetch('LICENSE').then(r => r.text())), /^MIT License/);
        assert.equal(await page.evaluate(() => fetch('THIRD-PARTY-NOTICES.txt').then(r => r.status)), 200);
        assert.equal(rowText(await cellsOf(page), 19).slice(49, 71), prompt);

        // Focus rings: the screen's, and the page's controls', against the black around them.
        const background = rgbOf(await page.evaluate(() => getComputedStyle(document.body).backgroundColor));
        await page.keyboard.press('Tab');
        await page.keyboard.press('Shift+Tab');
        for (const id of ['screen', 'show-keypad']) {
            if (id !== 'screen') await page.keyboard.press('Tab');
            const ring = await page.evaluate(() => {
                const style = getComputedStyle(document.activeElement);
                return { id: document.activeElement.id, visible: document.activeElement.matches(':focus-visible'),
                    style: style.outlineStyle, width: parseFloat(style.outlineWidth), color: style.outlineColor };
            });
            assert.equal(ring.id, id);
            assert.ok(ring.visible && ring.style !== 'none' && ring.width >= 2, JSON.stringify(ring));
            const ratio = contrast(rgbOf(ring.color), background);
            assert.ok(ratio >= 3, `${id}: focus ring ${ring.color} at ${ratio.toFixed(2)}:1`);
        }
        assert.deepEqual(errors, []);
        await page.close();
    }
});
