// The screen and its layout, from the first screen on: the page drew the program's first
// screen while it was read (boot.js), and this console takes it over with nothing drawn
// again, once it has the whole font of that cell size; the program then presents the same
// cells, which change no pixel. Without it (a test's stretched picture), the first screen is
// drawn here from the same copy.
import { fontCells } from './fonts.js';
import { loadFont } from './files.js';
import { Layout } from './layout.js';
import { CanvasConsole } from './screen.js';
import { nameControls } from './words.js';

nameControls();
export const display = new CanvasConsole();
export const layout = new Layout(display);
const first = globalThis.antenaFirstScreen;

async function takeOver() {
    const { shown, cursor } = first;
    display.adopt(shown, cursor);
    layout.watchResolution(shown.dpr);
    // The font of the cell size, as cells.js chose it from the same list.
    const font = fontCells.find(f => f.width === shown.cell.font.width && f.height === shown.cell.font.height);
    display.useGlyphs(await loadFont(font));
    await layout.apply(); // the window may have changed since
}

async function drawHere() {
    await layout.apply();
    const bytes = Uint8Array.from(atob(first.cells), c => c.charCodeAt(0));
    display.present(bytes, first.cursor.row, first.cursor.column, first.cursor.visible);
}

// Resolves once the first screen is this console's.
export const firstShown = first.shown ? takeOver() : drawHere();
window.antena = { display, layout, firstShown };
