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
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, mkdtempSync, rmSync } from 'node:fs';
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
const glyphs = readFileSync(join(site, 'cp437-8x16.bin'));

const beepDivisor = 1492, beepTicks = 144;
// The standard 16-colour CGA text palette.
const cga = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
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

async function openPage(query = '', init = null) {
    const page = await browser.context.newPage();
    if (init) await page.addInitScript(init);
    const errors = [];
    page.on('pageerror', error => errors.push(error.message));
    await page.goto(server.url + query);
    await page.waitForFunction(() => window.antena?.cells?.() !== null && window.antena.presents > 0);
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

const cellsOf = page => page.evaluate(() => window.antena.cells());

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

// The pixels of one cell on a canvas, as 0xRRGGBB numbers, or -1 where transparent.
async function cellPixels(page, row, column, canvas = 'cells') {
    return page.evaluate(([r, c, id]) => {
        const context = document.getElementById(id).getContext('2d');
        const data = context.getImageData((c - 1) * 8, (r - 1) * 16, 8, 16).data;
        const pixels = [];
        for (let i = 0; i < data.length; i += 4)
            pixels.push(data[i + 3] === 0 ? -1 : (data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
        return pixels;
    }, [row, column, canvas]);
}

async function expectGlyph(page, cells, row, column, foreground) {
    const byte = cells[2 * ((row - 1) * 80 + column - 1)];
    const pixels = await cellPixels(page, row, column);
    for (let y = 0; y < 16; ++y) {
        for (let x = 0; x < 8; ++x) {
            const on = (glyphs[byte * 16 + y] & (0x80 >> x)) !== 0;
            assert.equal(pixels[y * 8 + x], on ? foreground : 0x000000,
                `cell ${row},${column} (byte ${byte}) pixel ${x},${y}`);
        }
    }
}

test('the 14.2 MHz dialogue typed as keys: results, canvas, chime, choice, restart and end', async () => {
    const { page, errors } = await openPage();
    await waitForRow(page, 19, row => row.slice(49, 71) === prompt, 'the prompt');
    assert.deepEqual(await page.evaluate(() => window.antena.cursor()), { row: 19, column: 72, visible: true });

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
    for (let y = 0; y < 16; ++y)
        for (let x = 0; x < 8; ++x)
            assert.equal(overlay[y * 8 + x], (glyphs[0x41 * 16 + y] & (0x80 >> x)) ? cga[14] : -1, `blink ${x},${y}`);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('blink')).animationName), 'blink');
    assert.equal(await page.evaluate(() => document.getElementById('cursor').hidden), true);
    await page.close();
});

test('the screen scales by whole device pixels where the window allows, fitting it otherwise', async () => {
    const { page } = await openPage();
    const session = await page.context().newCDPSession(page);
    const cases = [ // window, device pixel ratio, the screen's width in CSS pixels
        { width: 1320, height: 900, dpr: 1, screen: 1280 }, // 2 x 2 device pixels a canvas pixel
        { width: 800, height: 700, dpr: 2, screen: 640 },   // 2 x 2 on a high-density display
        { width: 800, height: 700, dpr: 3, screen: 640 },   // 3 x 3
        { width: 400, height: 700, dpr: 3, screen: 640 / 3 },  // 1 x 1: still whole
        { width: 500, height: 400, dpr: 1, screen: null },  // too small for 1 x 1: fitted
    ];
    for (const c of cases) {
        await session.send('Emulation.setDeviceMetricsOverride',
            { width: c.width, height: c.height, deviceScaleFactor: c.dpr, mobile: false });
        await page.evaluate(() => window.dispatchEvent(new Event('resize')));
        const box = await page.evaluate(() => {
            const r = document.getElementById('screen').getBoundingClientRect();
            return { width: r.width, height: r.height, dpr: window.devicePixelRatio };
        });
        assert.equal(box.dpr, c.dpr);
        assert.ok(Math.abs(box.height / box.width - 400 / 640) < 0.005, `the shape is kept: ${JSON.stringify(box)}`);
        if (c.screen !== null) {
            // Layout keeps sixty-fourths of a pixel.
            assert.ok(Math.abs(box.width - c.screen) < 1 / 32, `${JSON.stringify(c)}: ${box.width}`);
            const devicePixels = box.width * c.dpr / 640;
            assert.ok(Math.abs(devicePixels - Math.round(devicePixels)) < 1e-3, 'whole device pixels');
        } else {
            assert.ok(box.width < 640 && box.width <= c.width, `${JSON.stringify(c)}: ${box.width}`);
        }
    }
    await page.close();
});

test('notes queued before the first gesture wait for it, then play: the drawing missing', async () => {
    const page = await browser.context.newPage();
    await page.route('**/antena1.cdr', route => route.fulfill({ status: 404, body: '' }));
    await page.goto(server.url);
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
        [{ key: 'Backspace' }, 8], [{ key: 'Enter' }, 13], [{ key: 'Escape' }, 27], [{ key: 'Tab' }, 9],
        [{ key: 'ArrowUp' }, 72 << 8], [{ key: 'ArrowLeft' }, 75 << 8], [{ key: 'Delete' }, 83 << 8],
        [{ key: 'F1' }, 59 << 8], [{ key: 'F10' }, 68 << 8], [{ key: 'F12' }, 134 << 8],
        [{ key: 'F1', shiftKey: true }, 84 << 8], [{ key: 'ArrowUp', ctrlKey: true }, 141 << 8],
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
