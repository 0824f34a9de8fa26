// The screen: the cell storage drawn on a canvas in device pixels from a bitmap font made for
// the cell size that fits, and the same cells laid over it as text (for selection, copying,
// printing and screen readers).
import { codePage437 } from './codepage.js';
import { fontCells } from './fonts.js';
import { palette as paletteRgb } from './tables.js';
import { params } from './address.js';

export const columns = 80, rows = 25;

// The palette as 0xAABBGGRR words for the canvas's pixel buffer.
const palette = paletteRgb.map(rgb =>
    (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >> 16)) >>> 0);
const paletteCss = paletteRgb.map(rgb => `#${rgb.toString(16).padStart(6, '0')}`);

// For the tests only: the 8 x 16 picture stretched by the browser, as the page once drew it.
export const resampled = params.has('resample');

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
