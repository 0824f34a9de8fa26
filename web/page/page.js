// The page around the program: draws the cell storage on a canvas, turns keyboard events and
// on-screen keys into PC keys, feeds the audio worklet from the program's note player, and
// keeps the final screen after the end until a key starts the program again.
import createAntena from './antena.js';
import { codePage437 } from './codepage.js';

const columns = 80, rows = 25, cellWidth = 8, cellHeight = 16;
const width = columns * cellWidth, height = rows * cellHeight;

// The 16 colours of the text palette, as 0xAABBGGRR words for the canvas's pixel buffer.
const palette = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
].map(rgb => (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >> 16)) >>> 0);
const paletteCss = palette.map(w =>
    `rgb(${w & 0xff}, ${(w >> 8) & 0xff}, ${(w >> 16) & 0xff})`);

// One player tick of the tone clock, in milliseconds.
const tickMs = 2048 / 1193182 * 1000;

const params = new URLSearchParams(location.search);
const statusLine = document.getElementById('status');

class CanvasConsole {
    constructor(glyphs) {
        this.glyphs = glyphs;
        this.base = document.getElementById('cells').getContext('2d');
        this.overlay = document.getElementById('blink').getContext('2d');
        this.baseImage = this.base.createImageData(width, height);
        this.overlayImage = this.overlay.createImageData(width, height);
        this.basePixels = new Uint32Array(this.baseImage.data.buffer);
        this.overlayPixels = new Uint32Array(this.overlayImage.data.buffer);
        this.shown = new Uint8Array(4000);
        this.fresh = true;
        this.cursor = document.getElementById('cursor');
        this.cursorState = { row: 1, column: 1, visible: false };
        this.listeners = [];
    }

    present(cells, row, column, cursorVisible) {
        let top = rows, bottom = -1, left = columns, right = -1;
        for (let r = 0; r < rows; ++r) {
            for (let c = 0; c < columns; ++c) {
                const i = 2 * (r * columns + c);
                if (!this.fresh && cells[i] === this.shown[i] && cells[i + 1] === this.shown[i + 1])
                    continue;
                this.drawCell(r, c, cells[i], cells[i + 1]);
                top = Math.min(top, r); bottom = Math.max(bottom, r);
                left = Math.min(left, c); right = Math.max(right, c);
            }
        }
        this.shown.set(cells);
        this.fresh = false;
        if (bottom >= 0) {
            // The blinking layer is animated only while some cell blinks.
            let blinking = false;
            for (let i = 1; i < 4000 && !blinking; i += 2) blinking = (cells[i] & 0x80) !== 0;
            this.overlay.canvas.classList.toggle('blinking', blinking);
            const x = left * cellWidth, y = top * cellHeight;
            const w = (right - left + 1) * cellWidth, h = (bottom - top + 1) * cellHeight;
            this.base.putImageData(this.baseImage, 0, 0, x, y, w, h);
            this.overlay.putImageData(this.overlayImage, 0, 0, x, y, w, h);
        }
        this.placeCursor(row, column, cursorVisible);
        for (const listener of this.listeners) listener();
    }

    drawCell(r, c, character, attribute) {
        const fg = palette[attribute & 0x0f], bg = palette[(attribute >> 4) & 0x07];
        const blink = (attribute & 0x80) !== 0;
        const glyph = character * cellHeight;
        for (let y = 0; y < cellHeight; ++y) {
            const bits = this.glyphs[glyph + y];
            let at = (r * cellHeight + y) * width + c * cellWidth;
            for (let x = 0; x < cellWidth; ++x, ++at) {
                const on = (bits & (0x80 >> x)) !== 0;
                // A blinking cell's glyph lives on the overlay, which the page's style
                // shows and hides; the base keeps its background.
                this.basePixels[at] = on && !blink ? fg : bg;
                this.overlayPixels[at] = on && blink ? fg : 0;
            }
        }
    }

    placeCursor(row, column, visible) {
        this.cursorState = { row, column, visible };
        this.cursor.hidden = !visible;
        if (!visible) return;
        const i = 2 * ((row - 1) * columns + (column - 1));
        const style = this.cursor.style;
        style.left = `${(column - 1) / columns * 100}%`;
        style.top = `${((row - 1) * cellHeight + 14) / height * 100}%`;
        style.width = `${100 / columns}%`;
        style.height = `${2 / height * 100}%`;
        style.background = paletteCss[this.shown[i + 1] & 0x0f];
    }
}

// Scales the screen by whole device pixels where the window allows it.
function fitScreen() {
    const screen = document.getElementById('screen');
    const dpr = window.devicePixelRatio || 1;
    const reserved = document.getElementById('keypad').offsetHeight + statusLine.offsetHeight + 48;
    const availableWidth = window.innerWidth - 16, availableHeight = window.innerHeight - reserved;
    const factor = Math.floor(Math.min(availableWidth * dpr / width, availableHeight * dpr / height));
    let cssWidth;
    if (factor >= 1) {
        cssWidth = width * factor / dpr;
    } else {
        cssWidth = Math.max(160, Math.min(availableWidth, availableHeight * width / height));
    }
    screen.style.width = `${cssWidth}px`;
    screen.style.height = `${cssWidth * height / width}px`;
}

// PC codes of the extended keys: alone, with Shift, with Ctrl, with Alt (0: the plain code).
const extendedKeys = {
    ArrowUp: [72, 0, 141, 152], ArrowDown: [80, 0, 145, 160], ArrowRight: [77, 0, 116, 157],
    ArrowLeft: [75, 0, 115, 155], Home: [71, 0, 119, 151], End: [79, 0, 117, 159],
    PageUp: [73, 0, 132, 153], PageDown: [81, 0, 118, 161], Insert: [82, 0, 146, 162],
    Delete: [83, 0, 147, 163], F11: [133, 135, 137, 139], F12: [134, 136, 138, 140],
};
for (let n = 1; n <= 10; ++n) extendedKeys[`F${n}`] = [58 + n, 83 + n, 93 + n, 103 + n];
const controlKeys = { Backspace: 8, Tab: 9, Enter: 13, Escape: 27 };

// The packed PC key of a keyboard event (character, or 0 and the key code above it), or null.
export function pcKey(event) {
    const ext = extendedKeys[event.key];
    if (ext) {
        const which = event.altKey ? 3 : event.ctrlKey ? 2 : event.shiftKey ? 1 : 0;
        return (ext[which] || ext[0]) << 8;
    }
    if (event.ctrlKey || event.metaKey || event.altKey) return null;
    if (event.key in controlKeys) return controlKeys[event.key];
    if ([...event.key].length !== 1) return null;
    const code = event.key.codePointAt(0);
    if (code < 0x80) return code;
    const byte = codePage437.indexOf(code, 128);
    return byte >= 128 ? byte : null;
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
            processorOptions: { wasm: await this.wasmBytes },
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

async function start() {
    statusLine.textContent = 'Cargando…';
    fitScreen();
    window.addEventListener('resize', fitScreen);
    document.getElementById('show-keypad').addEventListener('click', () => {
        document.body.classList.add('keypad');
        fitScreen();
    });

    const audioBytes = fetchBytes('antena_audio.wasm').then(bytes => bytes.buffer);
    const drawing = fetchBytes('antena1.cdr').catch(() => null); // missing: the program says so
    const keys = new KeyQueue();
    const audio = new PageAudio(audioBytes);
    const hooks = { keys, audio, presents: 0, presentListeners: [] };
    window.antena = hooks;

    const glyphs = fetchBytes('cp437-8x16.bin');
    let display = null; // made once the glyphs are in, before the program draws anything
    let ended = false;

    const page = {
        audio,
        present: (cells, row, column, cursor) => display.present(cells, row, column, cursor),
        pollKey: () => keys.poll(),
        waitKey: () => keys.wait(),
        endAndWait: async () => {
            ended = true;
            statusLine.textContent = 'Fin del programa: pulse cualquier tecla para empezar de nuevo.';
            keys.clear();
            await keys.wait();
            statusLine.textContent = '';
            ended = false;
        },
    };
    // The module compiles while the font and the drawing arrive.
    const [module, glyphBytes] = await Promise.all([createAntena({ page }), glyphs]);
    display = new CanvasConsole(glyphBytes);
    display.listeners.push(() => {
        ++hooks.presents;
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
        const packed = pcKey(event);
        if (packed === null) return;
        event.preventDefault();
        deliver(packed);
    });
    for (const button of document.querySelectorAll('#keypad button')) {
        button.addEventListener('click', event => {
            event.preventDefault();
            const key = button.dataset.key;
            deliver(key in controlKeys ? controlKeys[key] : key.charCodeAt(0));
        });
    }
    document.getElementById('screen').addEventListener('pointerdown', () => audio.startOnGesture());

    Object.assign(hooks, {
        module,
        display,
        ended: () => ended,
        cells: () => {
            const at = module._antena_cell_storage();
            return at ? Array.from(module.HEAPU8.subarray(at, at + 4000)) : null;
        },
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
                processorOptions: { wasm: await audioBytes, ticks },
            });
            node.connect(context.destination);
            const rendered = await context.startRendering();
            return Array.from(rendered.getChannelData(0));
        },
    });

    statusLine.textContent = '';
    document.getElementById('screen').focus();
    module.callMain([]);
}

start().catch(error => {
    statusLine.textContent = `antena no pudo arrancar: ${error.message || error}`;
    console.error(error);
});
