// The first screen, drawn while the page is read, before any module or the program's own
// module is there: the program's first screen as the build ran it to its first wait for a
// key, with the glyphs it uses in every font (globalThis.antenaFirstScreen, written just
// above by the build), at the cell size the window gives, with the geometry and pixels of
// cells.js. The page's modules take it over from antenaFirstScreen.shown; the program then
// presents the same cells, which change no pixel. A classic script, written into the page.
(() => {
    const first = globalThis.antenaFirstScreen, cells = globalThis.antenaCells;
    // The tests' stretched picture is drawn by the modules alone.
    if (!first || !cells || new URLSearchParams(location.search).has('resample')) return;
    const bytes = text => Uint8Array.from(atob(text), c => c.charCodeAt(0));
    const screen = document.getElementById('screen');
    const { dpr, cell } = cells.wanted(first.fontCells, screen);
    const font = cell.font, glyphBytes = font.height * ((font.width + 7) >> 3);
    // The font's bitmap with the first screen's glyphs in their places.
    const glyphs = new Uint8Array(256 * glyphBytes), used = bytes(first.characters);
    const subset = bytes(first.glyphs[first.fontCells.indexOf(font)]);
    used.forEach((character, i) => glyphs.set(subset.subarray(i * glyphBytes, (i + 1) * glyphBytes), character * glyphBytes));

    const storage = bytes(first.cells);
    const canvases = [document.getElementById('cells'), document.getElementById('blink')];
    const drawn = cells.drawnCell(cell);
    const textBox = cells.layOut(screen, canvases, cell, drawn, dpr);
    // Black first: a blank cell on black is then already drawn. The rest goes in runs of the
    // same cell (a line, a row of dots): each kind of cell is painted once, repeated as long
    // as its longest run, and each run put with one call.
    const [base, overlay] = canvases.map(canvas => canvas.getContext('2d'));
    base.fillStyle = '#000';
    base.fillRect(0, 0, canvases[0].width, canvases[0].height);
    const words = cells.pixelWords(first.palette);
    const empty = new Uint8Array(256);
    used.forEach((character, i) => { empty[character] = subset.subarray(i * glyphBytes, (i + 1) * glyphBytes).every(b => b === 0) ? 1 : 0; });
    const runs = [], longest = new Map();
    for (let r = 0; r < cells.rows; ++r) {
        for (let c = 0; c < cells.columns;) {
            const i = 2 * (r * cells.columns + c), attribute = storage[i + 1];
            if ((attribute & 0xf0) === 0 && empty[storage[i]] === 1) { ++c; continue; }
            let n = 1;
            while (c + n < cells.columns && storage[i + 2 * n] === storage[i] && storage[i + 2 * n + 1] === attribute) ++n;
            const key = (storage[i] << 8) | attribute;
            runs.push({ r, c, n, key });
            longest.set(key, Math.max(n, longest.get(key) ?? 0));
            c += n;
        }
    }
    const { width: w, height: h } = drawn;
    const strips = new Map();
    let blinking = false;
    for (const [key, n] of longest) {
        const one = [new Uint32Array(w * h), new Uint32Array(w * h)];
        cells.paintCell(one[0], one[1], w, 0, 0, drawn, glyphs, words, key >> 8, key & 0xff);
        const [baseStrip, overlayStrip] = one.map(cell => {
            const strip = new ImageData(w * n, h), pixels = new Uint32Array(strip.data.buffer);
            for (let y = 0, at = 0; y < h; ++y, at += w * n) {
                pixels.set(cell.subarray(y * w, (y + 1) * w), at);
                for (let done = w; done < w * n; done *= 2) pixels.copyWithin(at + done, at, at + Math.min(done, w * n - done));
            }
            return strip;
        });
        const blinks = (key & 0x80) !== 0;
        blinking ||= blinks;
        strips.set(key, { baseStrip, overlayStrip: blinks ? overlayStrip : null });
    }
    for (const { r, c, n, key } of runs) {
        const { baseStrip, overlayStrip } = strips.get(key);
        base.putImageData(baseStrip, c * w, r * h, 0, 0, n * w, h);
        if (overlayStrip) overlay.putImageData(overlayStrip, c * w, r * h, 0, 0, n * w, h);
    }
    if (blinking) canvases[1].classList.add('blinking');
    const { row, column, visible } = first.cursor;
    if (visible) {
        const cursor = document.getElementById('cursor'), box = cells.cursorBox(cell, dpr, row, column);
        for (const side of ['left', 'top', 'width', 'height']) cursor.style[side] = `${box[side]}px`;
        const rgb = first.palette[storage[2 * ((row - 1) * cells.columns + column - 1) + 1] & 0x0f];
        cursor.style.background = `#${rgb.toString(16).padStart(6, '0')}`;
        cursor.hidden = false;
    }
    cells.snap(screen);
    first.shown = { cell, drawn, dpr, storage, glyphs, blinking, textBox };
    performance.mark('antena:first-screen'); // for the benchmarks
})();
