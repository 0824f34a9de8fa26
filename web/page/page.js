// The page around the program: draws the cell storage on a canvas in device pixels from a
// bitmap font made for the cell size that fits, lays the same cells over it as text (for
// selection, copying, printing and screen readers), turns keyboard events and on-screen keys
// into PC keys, feeds the audio worklet from the program's note player, and keeps the final
// screen after the end until a key or a tap starts the program again.
import createAntena from './antena.js';
import { codePage437 } from './codepage.js';
import { fontCells } from './fonts.js';
import { palette as paletteRgb, extendedKeys, resultPlaces } from './tables.js';

const columns = 80, rows = 25;

// The palette as 0xAABBGGRR words for the canvas's pixel buffer.
const palette = paletteRgb.map(rgb =>
    (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >> 16)) >>> 0);
const paletteCss = paletteRgb.map(rgb => `#${rgb.toString(16).padStart(6, '0')}`);

// One player tick of the tone clock, in milliseconds.
const tickMs = 2048 / 1193182 * 1000;

const params = new URLSearchParams(location.search);
// For the tests only: the 8 x 16 picture stretched by the browser, as the page once drew it.
const resampled = params.has('resample');
const statusLine = document.getElementById('status');

// The largest cell that fits: a font's own cell, or a whole multiple of it, never a fraction.
// At equal size a font made for it wins over a smaller one scaled up.
export function chooseCell(deviceWidth, deviceHeight) {
    let best = null;
    for (const font of fontCells) {
        for (let scale = 1; font.width * scale * columns <= deviceWidth &&
            font.height * scale * rows <= deviceHeight; ++scale) {
            const width = font.width * scale, height = font.height * scale;
            if (!best || width > best.width || (width === best.width && height > best.height) ||
                (width === best.width && height === best.height && scale < best.scale))
                best = { font, scale, width, height };
        }
    }
    // Too small even for the smallest font: it is shown whole and the page scrolls.
    return best ?? { font: fontCells[0], scale: 1, width: fontCells[0].width, height: fontCells[0].height };
}

const fontName = font => `cp437-${font.width}x${font.height}.bin`;
const fonts = new Map();
function loadFont(font) {
    const name = fontName(font);
    if (!fonts.has(name)) fonts.set(name, fetchBytes(name));
    return fonts.get(name);
}

export function cellCharacter(byte) { return String.fromCodePoint(codePage437[byte]); }
function rowText(cells, row) { // rows from 0
    let text = '';
    for (let c = 0; c < columns; ++c) text += cellCharacter(cells[2 * (row * columns + c)]);
    return text;
}

// The twelve results as the screen shows them, each with the name written beside it, or null
// while the screen shows none.
const drawingCharacters = /[\u2500-\u25ff\u00b7]/g;
export function shownResults(cells) {
    const results = [];
    for (const place of resultPlaces) {
        const text = rowText(cells, place.row - 1);
        // A field that overflows runs on past its width.
        let end = place.column - 1 + place.width;
        while (end < columns && text[end] !== ' ') ++end;
        const value = text.slice(place.column - 1, end).trim();
        if (value === '') return null;
        const name = text.slice(0, place.column - 1).replace(drawingCharacters, ' ')
            .replace(/\s+/g, ' ').trim();
        results.push({ row: place.row, name, value });
    }
    return results.sort((a, b) => a.row - b.row);
}

class CanvasConsole {
    constructor() {
        this.base = document.getElementById('cells').getContext('2d');
        this.overlay = document.getElementById('blink').getContext('2d');
        this.screen = document.getElementById('screen');
        this.text = document.getElementById('text');
        this.textRows = [];
        for (let r = 0; r < rows; ++r) {
            const div = document.createElement('div');
            this.text.append(div);
            this.textRows.push(div);
        }
        this.shown = new Uint8Array(4000);
        this.shown.fill(0x20);
        for (let i = 1; i < 4000; i += 2) this.shown[i] = 7;
        this.cursor = document.getElementById('cursor');
        this.cursorState = { row: 1, column: 1, visible: false };
        this.listeners = [];
        this.cell = null;
        this.dirtyRows = new Set();
        this.textPending = false;
        this.presented = false;
        // Cells whose glyph is on the blinking layer: only those need it written.
        this.overlayUsed = new Uint8Array(rows * columns);
    }

    // Only changed rows are written into the text layer, after the frame that paints the
    // canvas: laying out text is the slower part, and the picture comes first.
    scheduleText() {
        if (this.textPending || (this.dirtyRows.size === 0 && this.textLaidOut)) return;
        this.textPending = true;
        requestAnimationFrame(() => setTimeout(() => this.flushText(), 0));
    }

    flushText() {
        this.textPending = false;
        if (!this.textLaidOut) {
            this.layOutText(this.textBox.width, this.textBox.height);
            this.textLaidOut = true;
        }
        for (const r of this.dirtyRows) this.textRows[r].textContent = rowText(this.shown, r).trimEnd();
        this.dirtyRows.clear();
    }

    // A new cell size: the canvases sized in device pixels, everything drawn again.
    setCell(cell, glyphs, dpr) {
        this.cell = cell;
        this.dpr = dpr;
        this.glyphs = glyphs;
        this.rowBytes = (cell.font.width + 7) >> 3;
        // The test switch draws 8 x 16 cells and lets the browser stretch them.
        this.drawn = resampled ? { width: 8, height: 16, scale: 1, font: { width: 8, height: 16 } } : cell;
        const width = columns * this.drawn.width, height = rows * this.drawn.height;
        for (const context of [this.base, this.overlay]) {
            context.canvas.width = width;
            context.canvas.height = height;
        }
        // The canvases are laid out one CSS pixel a canvas pixel and scaled down by the ratio:
        // a transform keeps the exact scale, where a CSS size would be rounded to layout's
        // 64ths of a pixel and miss the device grid by a hair (a dropped column).
        for (const context of [this.base, this.overlay]) {
            const style = context.canvas.style;
            style.width = `${width}px`;
            style.height = `${height}px`;
            style.transform = `scale(${cell.width / this.drawn.width / dpr}, ${cell.height / this.drawn.height / dpr})`;
        }
        // The box around them rounded up to layout's 64ths, so nothing drawn around it (the
        // focus ring) reaches into the last device pixel.
        const layoutUnits = x => Math.ceil(x * 64 - 1e-6) / 64;
        const cssWidth = layoutUnits(columns * cell.width / dpr), cssHeight = layoutUnits(rows * cell.height / dpr);
        this.screen.style.width = `${cssWidth}px`;
        this.screen.style.height = `${cssHeight}px`;
        this.textBox = { width: cssWidth, height: cssHeight };
        this.textLaidOut = false;
        this.fresh = true;
        this.overlayUsed.fill(0);
        this.cellImages = new Map();
        // The canvas starts black: a blank cell on black needs no drawing until it changes.
        this.base.fillStyle = '#000';
        this.base.fillRect(0, 0, width, height);
        this.blackCells = new Uint8Array(rows * columns).fill(1);
        const glyphBytes = this.drawn.font.height * ((this.drawn.font.width + 7) >> 3);
        const drawnGlyphs = resampled ? this.glyphs8x16 : this.glyphs;
        this.emptyGlyph = Array.from({ length: 256 }, (_, g) =>
            drawnGlyphs.subarray(g * glyphBytes, (g + 1) * glyphBytes).every(b => b === 0));
        // Before the program's first screen there is nothing more to draw than the black.
        if (this.presented)
            this.present(this.shown, this.cursorState.row, this.cursorState.column, this.cursorState.visible);
        this.scheduleText();
    }

    // The text layer's rows are as high as the cells, each stretched to the screen's width.
    layOutText(cssWidth, cssHeight) {
        const rowHeight = cssHeight / rows;
        const style = this.text.style;
        style.fontSize = `${rowHeight * 0.8}px`;
        style.lineHeight = `${rowHeight}px`;
        const probe = document.createElement('span');
        probe.textContent = '0'.repeat(columns);
        probe.style.whiteSpace = 'pre';
        this.text.append(probe);
        const natural = probe.getBoundingClientRect().width;
        probe.remove();
        const stretch = natural > 0 ? cssWidth / natural : 1;
        for (const div of this.textRows) {
            div.style.height = `${rowHeight}px`;
            div.style.transform = `scaleX(${stretch})`;
        }
    }

    present(cells, row, column, cursorVisible) {
        if (cells !== this.shown) this.presented = true;
        let anyChanged = false;
        for (let r = 0; r < rows; ++r) {
            let changed = false;
            for (let c = 0; c < columns; ++c) {
                const i = 2 * (r * columns + c);
                if (!this.fresh && cells[i] === this.shown[i] && cells[i + 1] === this.shown[i + 1])
                    continue;
                changed = true;
                this.drawCell(r, c, cells[i], cells[i + 1]);
            }
            if (!changed) continue;
            anyChanged = true;
            this.dirtyRows.add(r);
        }
        if (cells !== this.shown) this.shown.set(cells);
        this.fresh = false;
        if (anyChanged) {
            // The blinking layer is animated only while some cell blinks.
            let blinking = false;
            for (let i = 1; i < 4000 && !blinking; i += 2) blinking = (cells[i] & 0x80) !== 0;
            this.overlay.canvas.classList.toggle('blinking', blinking);
        }
        this.placeCursor(row, column, cursorVisible);
        this.scheduleText();
        for (const listener of this.listeners) listener();
    }

    // A cell's pixels (base and blinking layer) for a character and attribute, drawn once
    // per cell size: a screen holds few different ones.
    cellImage(character, attribute) {
        const key = (character << 8) | attribute;
        let image = this.cellImages.get(key);
        if (image) return image;
        const fg = palette[attribute & 0x0f], bg = palette[(attribute >> 4) & 0x07];
        const blink = (attribute & 0x80) !== 0;
        const { font, scale, width, height } = this.drawn;
        const glyphs = resampled ? this.glyphs8x16 : this.glyphs;
        const rowBytes = (font.width + 7) >> 3, top = rowBytes * 8 - 1;
        const glyph = character * font.height * rowBytes;
        const baseData = new ImageData(width, height), overlayData = new ImageData(width, height);
        image = { baseData, overlayData, blink,
            base: new Uint32Array(baseData.data.buffer), overlay: new Uint32Array(overlayData.data.buffer) };
        for (let y = 0; y < height; ++y) {
            const fy = Math.floor(y / scale);
            let bits = 0;
            for (let b = 0; b < rowBytes; ++b) bits = (bits << 8) | glyphs[glyph + fy * rowBytes + b];
            for (let x = 0; x < width; ++x) {
                const on = ((bits >> (top - Math.floor(x / scale))) & 1) !== 0;
                // A blinking cell's glyph lives on the overlay, which the page's style
                // shows and hides; the base keeps its background.
                image.base[y * width + x] = on && !blink ? fg : bg;
                image.overlay[y * width + x] = on && blink ? fg : 0;
            }
        }
        this.cellImages.set(key, image);
        return image;
    }

    drawCell(r, c, character, attribute) {
        const at = r * columns + c;
        const black = (attribute & 0xf0) === 0 && this.emptyGlyph[character];
        if (black && this.blackCells[at] !== 0 && this.overlayUsed[at] === 0) return;
        this.blackCells[at] = black ? 1 : 0;
        const image = this.cellImage(character, attribute);
        const { width, height } = this.drawn;
        this.base.putImageData(image.baseData, c * width, r * height);
        // The blinking layer is written only where a glyph blinks or blinked.
        if (image.blink || this.overlayUsed[r * columns + c] !== 0)
            this.overlay.putImageData(image.overlayData, c * width, r * height);
        this.overlayUsed[r * columns + c] = image.blink ? 1 : 0;
    }

    placeCursor(row, column, visible) {
        this.cursorState = { row, column, visible };
        this.cursor.hidden = !visible;
        if (!visible || !this.cell) return;
        const i = 2 * ((row - 1) * columns + (column - 1));
        const { width, height } = this.cell;
        // The underline cursor: the two rows of an 8 x 16 cell's 14th and 15th, in proportion.
        const thickness = Math.max(1, Math.round(height / 8));
        const style = this.cursor.style;
        style.left = `${(column - 1) * width / this.dpr}px`;
        style.top = `${((row - 1) * height + Math.round(height * 14 / 16)) / this.dpr}px`;
        style.width = `${width / this.dpr}px`;
        style.height = `${thickness / this.dpr}px`;
        style.background = paletteCss[this.shown[i + 1] & 0x0f];
    }
}

const controlKeys = { Backspace: 8, Enter: 13, Escape: 27 };

// The PC key of one character: ASCII, or its code-page-437 byte; null when it has none.
export function characterKey(text) {
    if ([...text].length !== 1) return null;
    const code = text.codePointAt(0);
    if (code < 0x80) return code;
    const byte = codePage437.indexOf(code, 128);
    return byte >= 128 ? byte : null;
}

// The packed PC key of a keyboard event (character, or 0 and the key code above it), or null.
// Tab is the browser's: it moves the focus.
export function pcKey(event) {
    const ext = extendedKeys[event.key];
    if (ext) return ext[(event.shiftKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.ctrlKey ? 4 : 0)] << 8;
    if (event.ctrlKey || event.metaKey || event.altKey) return null;
    if (event.key in controlKeys) return controlKeys[event.key];
    return characterKey(event.key);
}

class KeyQueue {
    constructor() { this.keys = []; this.waiters = []; this.listeners = []; }
    push(packed) {
        for (const listener of this.listeners) listener(packed);
        if (this.waiters.length > 0) this.waiters.shift()(packed);
        else this.keys.push(packed);
    }
    poll() { return this.keys.length > 0 ? this.keys.shift() : -1; }
    wait() {
        if (this.keys.length > 0) return Promise.resolve(this.keys.shift());
        return new Promise(resolve => this.waiters.push(resolve));
    }
    clear() { this.keys = []; }
}

class PageAudio {
    // wasmBytes: a function that fetches the audio module the first time sound is needed.
    constructor(wasmBytes) {
        this.wasmBytes = wasmBytes;
        this.module = null;
        this.node = null;
        this.context = null;
        this.starting = false;
        this.timerMode = params.has('mute');
        this.timer = null;
        this.suspendWhenDrained = false;
        this.waiters = [];
        this.drainWaiters = [];
        this.tickBuffer = 0;
    }

    attach(module) {
        this.module = module;
        this.tickBuffer = module._malloc(2 * 4096);
    }

    // Browsers let a page sound only after a gesture: the first key or tap starts the audio.
    // Notes queued before that wait in the queue.
    startOnGesture() {
        if (this.starting || this.timerMode) return;
        this.starting = true;
        try {
            this.context = new AudioContext();
            this.context.resume();
        } catch (error) {
            this.useTimer(error);
            return;
        }
        this.connect().catch(error => this.useTimer(error));
    }

    async connect() {
        await this.context.audioWorklet.addModule('worklet.js');
        const node = new AudioWorkletNode(this.context, 'antena-square', {
            numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
            processorOptions: { wasm: await this.wasmBytes() },
        });
        node.port.onmessage = event => this.fromWorklet(event.data);
        node.connect(this.context.destination);
        // A context the browser keeps from running would hold the notes for ever.
        await Promise.race([this.context.resume(), new Promise(done => setTimeout(done, 1000))]);
        if (this.context.state !== 'running') {
            this.context.close();
            throw new Error(`the audio context stays ${this.context.state}`);
        }
        this.node = node;
        if (this.playing()) node.port.postMessage({ start: true });
    }

    useTimer(error) {
        if (error) console.warn('antena: no audio, the notes keep their time in silence:', error);
        this.node = null;
        this.timerMode = true;
        if (this.playing()) this.startTimer();
    }

    playing() { return this.module !== null && this.module._antena_player_playing() !== 0; }

    playerStarted() {
        if (this.node) {
            this.suspendWhenDrained = false;
            this.context.resume(); // also after a suspension still under way
            this.node.port.postMessage({ start: true });
        } else if (this.timerMode) {
            this.startTimer();
        }
    }

    waitForPlayer() { return new Promise(resolve => this.waiters.push(resolve)); }

    // The end: the last notes must be heard before the program ends.
    finish() {
        if (!this.node) return Promise.resolve();
        return new Promise(resolve => {
            this.drainWaiters.push(resolve);
            setTimeout(resolve, 1000);
            this.node.port.postMessage({ drain: true });
        });
    }

    runTicks(most) {
        const m = this.module;
        const count = m._antena_player_ticks(Math.min(most, 4096), this.tickBuffer);
        const ticks = new Uint16Array(m.HEAPU16.buffer, this.tickBuffer, count).slice();
        const waiters = this.waiters;
        this.waiters = [];
        for (const wake of waiters) wake();
        return ticks;
    }

    fromWorklet(message) {
        if (message.need) {
            const ticks = this.runTicks(message.need);
            const playing = this.playing();
            this.node.port.postMessage({ ticks, playing }, [ticks.buffer]);
            if (!playing) {
                // Idle: once the last note has been heard the context stops until the next.
                this.suspendWhenDrained = true;
                this.node.port.postMessage({ drain: true });
            }
        }
        if (message.drained) {
            const waiters = this.drainWaiters;
            this.drainWaiters = [];
            for (const done of waiters) done();
            if (this.suspendWhenDrained && !this.playing()) this.context.suspend();
        }
    }

    // Silence in real time: absolute deadlines, one wake-up per note boundary.
    startTimer() {
        if (this.timer !== null) return;
        this.origin = performance.now();
        this.ticksDone = 0;
        this.schedule();
    }

    schedule() {
        const boundary = this.module._antena_player_boundary();
        if (boundary === 0) {
            this.timer = null;
            return;
        }
        const due = this.origin + (this.ticksDone + boundary) * tickMs;
        this.timer = setTimeout(() => this.fire(), Math.max(0, due - performance.now()));
    }

    fire() {
        const now = Math.floor((performance.now() - this.origin) / tickMs);
        const due = Math.max(1, now - this.ticksDone);
        this.runTicks(due);
        this.ticksDone += due;
        this.schedule();
    }
}

async function fetchBytes(name) {
    const response = await fetch(name);
    if (!response.ok) throw new Error(`${name}: ${response.status}`);
    return new Uint8Array(await response.arrayBuffer());
}

// The screen's place: the largest cell that fits the room the rest of the page leaves, the
// canvas in whole device pixels at a whole device pixel's offset.
class Layout {
    constructor(display) {
        this.display = display;
        this.screen = document.getElementById('screen');
        this.pending = null;
    }

    wanted() {
        const dpr = window.devicePixelRatio || 1;
        let reserved = 12;
        for (const id of ['turn', 'status', 'keypad', 'options']) {
            const element = document.getElementById(id);
            if (element.offsetHeight > 0) reserved += element.offsetHeight + 6;
        }
        const width = document.documentElement.clientWidth;
        const height = window.innerHeight - reserved;
        return { dpr, cell: chooseCell(Math.floor(width * dpr + 1e-6), Math.floor(height * dpr + 1e-6)) };
    }

    settled() {
        const { dpr, cell } = this.wanted(), current = this.display.cell;
        return current !== null && this.display.dpr === dpr && current.width === cell.width &&
            current.height === cell.height && current.scale === cell.scale;
    }

    async apply() {
        if (this.settled()) {
            this.snap();
            return;
        }
        const { dpr, cell } = this.wanted();
        const ticket = this.pending = {};
        const glyphs = await loadFont(cell.font);
        if (resampled && !this.display.glyphs8x16) this.display.glyphs8x16 = await loadFont(fontCells.find(f => f.width === 8 && f.height === 16));
        if (ticket !== this.pending) return; // a later change won
        this.display.setCell(cell, glyphs, dpr);
        this.snap();
        this.watchResolution(dpr);
        // The window may have changed again on the way (a ratio before its new size).
        requestAnimationFrame(() => { if (!this.settled()) this.apply(); });
    }

    // The screen moved to a whole device pixel, so the canvas maps pixel for pixel.
    snap() {
        const dpr = window.devicePixelRatio || 1;
        const style = this.screen.style;
        style.left = style.top = '';
        const box = this.screen.getBoundingClientRect();
        // The canvases are composited (scaled by a transform), and a composited box lands on
        // whole CSS pixels: the step that is whole CSS and whole device pixels (1 CSS pixel at
        // ratios 1, 2 and 3, 2 at 1.5).
        let step = 1;
        while (step < 64 && Math.abs(step * dpr - Math.round(step * dpr)) > 1e-9) ++step;
        const dx = Math.round(box.left / step) * step - box.left, dy = Math.round(box.top / step) * step - box.top;
        // A relative offset, not a transform: a transform would be composited, resampled.
        if (dx !== 0) style.left = `${dx}px`;
        if (dy !== 0) style.top = `${dy}px`;
    }

    // Browser zoom and moving to another display change the ratio without always resizing.
    watchResolution(dpr) {
        this.resolution?.removeEventListener('change', this.onResolution);
        this.resolution = matchMedia(`(resolution: ${dpr}dppx)`);
        this.onResolution = () => this.apply();
        this.resolution.addEventListener('change', this.onResolution);
    }
}

// The results in large type under the screen (shown upright on a phone) and announced.
class ResultsView {
    constructor() {
        this.table = document.getElementById('results');
        this.body = this.table.querySelector('tbody');
        this.announce = document.getElementById('announce');
        this.last = '';
    }

    update(cells) {
        const results = shownResults(cells);
        if (!results) return;
        const key = results.map(r => `${r.name}\t${r.value}`).join('\n');
        if (key === this.last) return;
        this.last = key;
        this.body.replaceChildren(...results.map(r => {
            const tr = document.createElement('tr');
            const th = document.createElement('th');
            th.scope = 'row';
            th.textContent = r.name;
            const td = document.createElement('td');
            td.textContent = r.value;
            tr.append(th, td);
            return tr;
        }));
        this.table.hidden = false;
        this.announce.textContent = `Resultados: ${results.map(r => `${r.name}, ${r.value}`).join('; ')}.`;
    }
}

async function start() {
    statusLine.textContent = 'Cargando…';
    const display = new CanvasConsole();
    const layout = new Layout(display);
    const firstLayout = layout.apply();
    window.addEventListener('resize', () => layout.apply());
    // The rest of the page changes the room left: a keypad shown for touch, a longer status.
    const observer = new ResizeObserver(() => layout.apply());
    for (const id of ['turn', 'status', 'keypad', 'options']) observer.observe(document.getElementById(id));
    const toggle = document.getElementById('show-keypad');
    toggle.addEventListener('click', () => {
        const shown = document.body.classList.toggle('keypad');
        toggle.setAttribute('aria-expanded', String(shown));
        layout.apply();
    });

    let audioBytes = null; // fetched the first time sound is needed
    const audioModule = () => (audioBytes ??= fetchBytes('antena_audio.wasm').then(bytes => bytes.buffer));
    const drawing = fetchBytes('antena1.cdr').catch(() => null); // missing: the program says so
    const keys = new KeyQueue();
    const audio = new PageAudio(audioModule);
    const hooks = { keys, audio, presents: 0, presentListeners: [] };
    window.antena = hooks;

    const results = new ResultsView();
    let ended = false;
    // ?f=FREQ: typed, then Enter, when the program first waits for a key.
    let linked = params.get('f');

    const page = {
        audio,
        present: (cells, row, column, cursor) => display.present(cells, row, column, cursor),
        pollKey: () => keys.poll(),
        waitKey: () => {
            if (linked !== null) {
                for (const character of linked) {
                    const key = characterKey(character);
                    if (key !== null) keys.push(key);
                }
                keys.push(controlKeys.Enter);
                linked = null;
            }
            return keys.wait();
        },
        endAndWait: async () => {
            ended = true;
            statusLine.textContent = 'Fin del programa: pulse cualquier tecla o toque la pantalla para empezar de nuevo.';
            keys.clear();
            await keys.wait();
            statusLine.textContent = '';
            ended = false;
        },
    };
    // The module compiles while the font and the drawing arrive.
    // The module the page's head began compiling (streaming where the server says it is
    // WebAssembly), instantiated here.
    let failed = null;
    const instantiateWasm = (imports, receive) => {
        const compiled = window.antenaModule ?? WebAssembly.compileStreaming(fetch('antena.wasm'));
        compiled.then(wasm => WebAssembly.instantiate(wasm, imports).then(instance => receive(instance, wasm)))
            .catch(error => failed?.(error));
        return {};
    };
    const created = createAntena({ page, instantiateWasm });
    const [module] = await Promise.all([
        Promise.race([created, new Promise((_, reject) => { failed = reject; })]), firstLayout]);
    display.listeners.push(() => {
        ++hooks.presents;
        results.update(display.shown);
        for (const listener of hooks.presentListeners) listener();
    });
    audio.attach(module);

    const bytes = await drawing;
    if (bytes) {
        const at = module._antena_file_buffer(bytes.length);
        module.HEAPU8.set(bytes, at);
        const name = module._malloc(16);
        module.HEAPU8.set(new TextEncoder().encode('antena1.cdr\0'), name);
        module._antena_add_file(name, at, bytes.length);
        module._free(name);
    }

    const deliver = packed => {
        audio.startOnGesture();
        keys.push(packed);
    };
    document.addEventListener('keydown', event => {
        if (event.key === 'Tab') return;
        // Enter and Space on a control are the control's own.
        const control = event.target instanceof Element && event.target.closest('button, a, input, select, textarea');
        if (control && (event.key === 'Enter' || event.key === ' ')) return;
        const packed = pcKey(event);
        if (packed === null) return;
        event.preventDefault();
        deliver(packed);
    });
    for (const button of document.querySelectorAll('#keypad button')) {
        button.addEventListener('click', event => {
            event.preventDefault();
            const key = button.dataset.key;
            deliver(key in controlKeys ? controlKeys[key] : characterKey(key));
        });
    }
    const screen = document.getElementById('screen');
    screen.addEventListener('pointerdown', () => audio.startOnGesture());
    // A selection that touches the screen copies the screen's part of it, row by row, and
    // nothing of the controls around it.
    document.addEventListener('copy', event => {
        const selection = window.getSelection();
        if (!selection || selection.rangeCount === 0) return;
        const range = selection.getRangeAt(0);
        if (!range.intersectsNode(display.text)) return;
        const lines = [];
        for (const div of display.textRows) {
            if (!range.intersectsNode(div)) continue;
            const text = div.textContent, node = div.firstChild;
            let from = 0, to = text.length;
            if (node && range.startContainer === node) from = range.startOffset;
            if (node && range.endContainer === node) to = range.endOffset;
            lines.push(text.slice(from, to));
        }
        event.clipboardData.setData('text/plain', lines.join('\n'));
        event.preventDefault();
    });
    // At the end a tap or click on the screen starts again, as a key does; a selection does not.
    screen.addEventListener('click', () => {
        if (ended && (window.getSelection()?.isCollapsed ?? true)) deliver(0x20);
    });

    Object.assign(hooks, {
        module,
        display,
        layout,
        ended: () => ended,
        cells: () => {
            const at = module._antena_cell_storage();
            return at ? Array.from(module.HEAPU8.subarray(at, at + 4000)) : null;
        },
        textRows: () => display.textRows.map(div => div.textContent),
        // The cell size the window asks for is the one drawn.
        settled: () => layout.settled(),
        cursor: () => display.cursorState,
        status: () => statusLine.textContent,
        chimeTicks: () => {
            const at = module._malloc(2 * 65536);
            const n = module._antena_chime_ticks(at, 65536);
            const ticks = new Uint16Array(module.HEAPU16.buffer, at, n).slice();
            module._free(at);
            return ticks;
        },
        // The chime through the page's own worklet, rendered offline at the given rate.
        renderChimeOffline: async rate => {
            const ticks = hooks.chimeTicks();
            const frames = Math.ceil((ticks.length * tickMs / 1000 + 0.01) * rate);
            const context = new OfflineAudioContext(1, frames, rate);
            await context.audioWorklet.addModule('worklet.js');
            const node = new AudioWorkletNode(context, 'antena-square', {
                numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
                processorOptions: { wasm: await audioModule(), ticks },
            });
            node.connect(context.destination);
            const rendered = await context.startRendering();
            return Array.from(rendered.getChannelData(0));
        },
    });

    statusLine.textContent = '';
    layout.apply(); // the status line changed the room left
    screen.focus();
    module.callMain([]);
    // Once the page is up, its files are kept for starting with no network.
    if ('serviceWorker' in navigator && !params.has('no-offline')) {
        window.addEventListener('load', () => {
            navigator.serviceWorker.register('sw.js').catch(error => console.warn('antena: no offline copy:', error));
        });
        if (document.readyState === 'complete')
            navigator.serviceWorker.register('sw.js').catch(error => console.warn('antena: no offline copy:', error));
    }
}

start().catch(error => {
    statusLine.textContent = `antena no pudo arrancar: ${error.message || error}`;
    console.error(error);
});
