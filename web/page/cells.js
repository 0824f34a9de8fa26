// The screen's geometry and pixels, in one place for the whole page: the first screen, which
// the page's own HTML draws while it is read, before any module is loaded (the build writes
// this script into the page), and the modules that keep the screen afterwards (screen.js,
// layout.js). A classic script, so that it can run there.
globalThis.antenaCells = (() => {
    const columns = 80, rows = 25;

    // The largest cell that fits: a font's own cell, or a whole multiple of it, never a
    // fraction. At equal size a font made for it wins over a smaller one scaled up.
    function chooseCell(fontCells, deviceWidth, deviceHeight) {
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

    // The room the rest of the page leaves the screen, in CSS pixels: beside the keys (a phone
    // held sideways, which the style says with --keys-beside), or under and over the rest; a
    // part that takes what is left (the results upright) counts with its least height.
    function room(screen) {
        const app = screen.parentElement, style = getComputedStyle(app);
        const beside = getComputedStyle(document.documentElement).getPropertyValue('--keys-beside').trim() === '1';
        let width = document.documentElement.clientWidth;
        let height = window.innerHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom) - 4;
        if (beside) {
            width -= document.getElementById('keypad').offsetWidth + (parseFloat(style.columnGap) || 0);
        } else {
            const gap = parseFloat(style.rowGap) || 0;
            for (const element of app.children) {
                if (element === screen || element.getClientRects().length === 0) continue;
                const own = getComputedStyle(element);
                if (own.position === 'absolute') continue;
                height -= (element.id === 'results-box' ? parseFloat(own.minHeight) || 0 : element.offsetHeight) + gap;
            }
        }
        return { width, height };
    }

    // The ratio and the cell the window asks for now.
    function wanted(fontCells, screen) {
        const dpr = window.devicePixelRatio || 1;
        const { width, height } = room(screen);
        return { dpr, cell: chooseCell(fontCells, Math.floor(width * dpr + 1e-6), Math.floor(height * dpr + 1e-6)) };
    }

    // What the canvases hold of a cell: the font's own glyph, one canvas pixel a font pixel;
    // the compositor scales it by the cell's whole multiple, each pixel a square of device
    // pixels (image-rendering: pixelated), so a larger cell costs no more to draw.
    const drawnCell = cell => ({ font: cell.font, scale: 1, width: cell.font.width, height: cell.font.height });

    // The canvases sized for 80 x 25 `drawn` cells and shown at `cell`'s size in device
    // pixels, and the screen's box around them; returns that box, which the text layer fills.
    function layOut(screen, canvases, cell, drawn, dpr) {
        const width = columns * drawn.width, height = rows * drawn.height;
        for (const canvas of canvases) {
            canvas.width = width;
            canvas.height = height;
            // Laid out one CSS pixel a canvas pixel and scaled down by the ratio: a transform
            // keeps the exact scale, where a CSS size would be rounded to layout's 64ths of a
            // pixel and miss the device grid by a hair (a dropped column).
            canvas.style.width = `${width}px`;
            canvas.style.height = `${height}px`;
            canvas.style.transform = `scale(${cell.width / drawn.width / dpr}, ${cell.height / drawn.height / dpr})`;
        }
        // The box rounded up to layout's 64ths, so nothing drawn around it (the focus ring)
        // reaches into the last device pixel.
        const layoutUnits = x => Math.ceil(x * 64 - 1e-6) / 64;
        const box = { width: layoutUnits(columns * cell.width / dpr), height: layoutUnits(rows * cell.height / dpr) };
        screen.style.width = `${box.width}px`;
        screen.style.height = `${box.height}px`;
        return box;
    }

    // The palette (0xRRGGBB) as 0xAABBGGRR words of a canvas's pixel buffer.
    const pixelWords = palette => palette.map(rgb =>
        (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >> 16)) >>> 0);

    // One cell's pixels at x, y of two pixel buffers `stride` pixels wide: its glyph in the
    // font's bitmap `glyphs`, scaled by `drawn.scale`, in the attribute's colours. A blinking
    // glyph goes on the blinking layer (`overlay`), which the page's style shows and hides;
    // the base keeps its background. Elsewhere the blinking layer is clear.
    function paintCell(base, overlay, stride, x, y, drawn, glyphs, words, character, attribute) {
        const fg = words[attribute & 0x0f], bg = words[(attribute >> 4) & 0x07];
        const blink = (attribute & 0x80) !== 0;
        const { font, scale, width, height } = drawn;
        const rowBytes = (font.width + 7) >> 3, top = rowBytes * 8 - 1;
        const glyph = character * font.height * rowBytes;
        for (let dy = 0; dy < height; ++dy) {
            const fy = Math.floor(dy / scale);
            let bits = 0;
            for (let b = 0; b < rowBytes; ++b) bits = (bits << 8) | glyphs[glyph + fy * rowBytes + b];
            const at = (y + dy) * stride + x;
            for (let dx = 0; dx < width; ++dx) {
                const on = ((bits >> (top - Math.floor(dx / scale))) & 1) !== 0;
                base[at + dx] = on && !blink ? fg : bg;
                overlay[at + dx] = on && blink ? fg : 0;
            }
        }
    }

    // The underline cursor, in CSS pixels: the two rows of an 8 x 16 cell's 14th and 15th, in
    // proportion.
    function cursorBox(cell, dpr, row, column) {
        const thickness = Math.max(1, Math.round(cell.height / 8));
        return {
            left: (column - 1) * cell.width / dpr,
            top: ((row - 1) * cell.height + Math.round(cell.height * 14 / 16)) / dpr,
            width: cell.width / dpr,
            height: thickness / dpr,
        };
    }

    // The screen moved to a whole device pixel, so the canvas maps pixel for pixel.
    function snap(screen) {
        const dpr = window.devicePixelRatio || 1;
        const style = screen.style;
        style.left = style.top = '';
        const box = screen.getBoundingClientRect();
        // The canvases are composited (scaled by a transform), and a composited box lands on
        // whole CSS pixels: the step that is whole CSS and whole device pixels (1 CSS pixel at
        // ratios 1, 2 and 3, 2 at 1.5). (The ratio comes in single precision: 67 % zoom is
        // 0.6666666865.)
        let step = 1;
        while (step < 64 && Math.abs(step * dpr - Math.round(step * dpr)) > 1e-6) ++step;
        const dx = Math.round(box.left / step) * step - box.left, dy = Math.round(box.top / step) * step - box.top;
        // A relative offset, not a transform: a transform would be composited, resampled.
        if (dx !== 0) style.left = `${dx}px`;
        if (dy !== 0) style.top = `${dy}px`;
    }

    return { columns, rows, chooseCell, wanted, drawnCell, layOut, pixelWords, paintCell, cursorBox, snap };
})();
