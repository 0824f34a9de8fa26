// The screen: the cell storage drawn on a canvas in device pixels from a bitmap font made for
// the cell size that fits, and the same cells laid over it as text (for selection, copying,
// printing and screen readers). The geometry and the pixels are cells.js's, which the page
// has run before any module (it drew the first screen with them).
import { codePage437 } from './codepage.js';
import { fontCells } from './fonts.js';
import { palette as paletteRgb } from './tables.js';
import { params } from './address.js';

const core = globalThis.antenaCells;
export const { columns, rows } = core;

const palette = core.pixelWords(paletteRgb);
const paletteCss = paletteRgb.map(rgb => `#${rgb.toString(16).padStart(6, '0')}`);

// For the tests only: the 8 x 16 picture stretched by the browser, as the page once drew it.
export const resampled = params.has('resample');

export const chooseCell = (deviceWidth, deviceHeight) => core.chooseCell(fontCells, deviceWidth, deviceHeight);

export function cellCharacter(byte) { return String.fromCodePoint(codePage437[byte]); }
export function rowText(cells, row) { // rows from 0
    let text = '';
    for (let c = 0; c < columns; ++c) text += cellCharacter(cells[2 * (row * columns + c)]);
    return text;
}

export class CanvasConsole {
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
        // The test switch draws 8 x 16 cells and lets the browser stretch them.
        this.drawn = resampled ? { width: 8, height: 16, scale: 1, font: { width: 8, height: 16 } } : core.drawnCell(cell);
        this.textBox = core.layOut(this.screen, [this.base.canvas, this.overlay.canvas], cell, this.drawn, dpr);
        this.textLaidOut = false;
        this.fresh = true;
        this.overlayUsed.fill(0);
        // The canvas starts black: a blank cell on black needs no drawing until it changes.
        this.base.fillStyle = '#000';
        this.base.fillRect(0, 0, this.base.canvas.width, this.base.canvas.height);
        this.blackCells = new Uint8Array(rows * columns).fill(1);
        this.useGlyphs(glyphs);
        // Before the program's first screen there is nothing more to draw than the black.
        if (this.presented)
            this.present(this.shown, this.cursorState.row, this.cursorState.column, this.cursorState.visible);
        this.scheduleText();
    }

    // The font's bitmap for the cell size drawn (the same glyphs again, or more of them).
    useGlyphs(glyphs) {
        this.glyphs = glyphs;
        this.cellImages = new Map();
        const glyphBytes = this.drawn.font.height * ((this.drawn.font.width + 7) >> 3);
        const drawnGlyphs = resampled ? this.glyphs8x16 : this.glyphs;
        this.emptyGlyph = Array.from({ length: 256 }, (_, g) =>
            drawnGlyphs.subarray(g * glyphBytes, (g + 1) * glyphBytes).every(b => b === 0));
    }

    // The first screen as the page drew it while it was read (boot.js): its canvases, cell
    // size and cells become this console's, with nothing drawn again. `glyphs` hold at least
    // the glyphs on it.
    adopt({ cell, drawn, dpr, storage, glyphs, blinking, textBox }, cursor) {
        this.cell = cell;
        this.drawn = drawn;
        this.dpr = dpr;
        this.textBox = textBox;
        this.textLaidOut = false;
        this.fresh = false;
        this.useGlyphs(glyphs);
        this.shown.set(storage);
        this.presented = true;
        this.blackCells = new Uint8Array(rows * columns);
        for (let at = 0; at < rows * columns; ++at) {
            const character = storage[2 * at], attribute = storage[2 * at + 1];
            this.blackCells[at] = (attribute & 0xf0) === 0 && this.emptyGlyph[character] ? 1 : 0;
            this.overlayUsed[at] = (attribute & 0x80) !== 0 ? 1 : 0;
        }
        this.overlay.canvas.classList.toggle('blinking', blinking);
        this.cursorState = { ...cursor };
        for (let r = 0; r < rows; ++r) this.dirtyRows.add(r);
        this.scheduleText();
    }

    // The text layer's rows are as high as the cells, each stretched to the screen's width:
    // set as properties the screen's style uses, so that the print style sets its own.
    layOutText(cssWidth, cssHeight) {
        const rowHeight = cssHeight / rows;
        const style = this.text.style;
        style.setProperty('--text-size', `${rowHeight * 0.8}px`);
        style.setProperty('--row-height', `${rowHeight}px`);
        const probe = document.createElement('span');
        probe.textContent = '0'.repeat(columns);
        probe.style.whiteSpace = 'pre';
        this.text.append(probe);
        const natural = probe.getBoundingClientRect().width;
        probe.remove();
        style.setProperty('--row-stretch', String(natural > 0 ? cssWidth / natural : 1));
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
        const { width, height } = this.drawn;
        const baseData = new ImageData(width, height), overlayData = new ImageData(width, height);
        image = { baseData, overlayData, blink: (attribute & 0x80) !== 0 };
        core.paintCell(new Uint32Array(baseData.data.buffer), new Uint32Array(overlayData.data.buffer), width, 0, 0,
            this.drawn, resampled ? this.glyphs8x16 : this.glyphs, palette, character, attribute);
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
        const box = core.cursorBox(this.cell, this.dpr, row, column);
        const style = this.cursor.style;
        for (const side of ['left', 'top', 'width', 'height']) style[side] = `${box[side]}px`;
        style.background = paletteCss[this.shown[2 * ((row - 1) * columns + (column - 1)) + 1] & 0x0f];
    }
}
