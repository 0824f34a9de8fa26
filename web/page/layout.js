// The screen's place: the largest cell that fits the room the rest of the page leaves, the
// canvas in whole device pixels at a whole device pixel's offset (cells.js reckons both).
import { fontCells } from './fonts.js';
import { loadFont } from './files.js';
import { resampled } from './screen.js';

const core = globalThis.antenaCells;

export class Layout {
    constructor(display) {
        this.display = display;
        this.screen = document.getElementById('screen');
        this.pending = null;
    }

    wanted() { return core.wanted(fontCells, this.screen); }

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

    snap() { core.snap(this.screen); }

    // Browser zoom and moving to another display change the ratio without always resizing.
    watchResolution(dpr) {
        this.resolution?.removeEventListener('change', this.onResolution);
        this.resolution = matchMedia(`(resolution: ${dpr}dppx)`);
        this.onResolution = () => this.apply();
        this.resolution.addEventListener('change', this.onResolution);
    }
}
