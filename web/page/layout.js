// The screen's place: the largest cell that fits the room the rest of the page leaves, the
// canvas in whole device pixels at a whole device pixel's offset.
import { fontCells } from './fonts.js';
import { loadFont } from './files.js';
import { chooseCell, resampled } from './screen.js';

export class Layout {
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
