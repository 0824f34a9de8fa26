// The page around the program: the screen on a canvas with its text layer, the keys, the
// sound through the audio worklet, the layout, the offline copy; it keeps the final screen
// after the end until a key or a tap starts the program again.
import { params } from './address.js';
import { copyScreenText } from './clipboard.js';
import { fetchBytes } from './files.js';
import { testHooks } from './hooks.js';
import { KeyQueue, characterKey, controlKeys, listenForKeys } from './keys.js';
import { Layout } from './layout.js';
import { keepOfflineCopy } from './offline.js';
import { addFile, loadProgram } from './program.js';
import { ResultsView } from './results.js';
import { CanvasConsole } from './screen.js';
import { PageAudio } from './sound.js';

export { characterKey, pcKey } from './keys.js';
export { cellCharacter, chooseCell } from './screen.js';
export { shownResults } from './results.js';

const statusLine = document.getElementById('status');

// The screen follows the window, and the room the rest of the page leaves it.
function followWindow(layout) {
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
}

async function start() {
    statusLine.textContent = 'Cargando…';
    const display = new CanvasConsole();
    const layout = new Layout(display);
    const firstLayout = layout.apply();
    followWindow(layout);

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
    const [module] = await Promise.all([loadProgram(page), firstLayout]);
    display.listeners.push(() => {
        ++hooks.presents;
        results.update(display.shown);
        for (const listener of hooks.presentListeners) listener();
    });
    audio.attach(module);

    const bytes = await drawing;
    if (bytes) addFile(module, 'antena1.cdr', bytes);

    const deliver = packed => {
        audio.startOnGesture();
        keys.push(packed);
    };
    listenForKeys(deliver);
    const screen = document.getElementById('screen');
    screen.addEventListener('pointerdown', () => audio.startOnGesture());
    copyScreenText(display);
    // At the end a tap or click on the screen starts again, as a key does; a selection does not.
    screen.addEventListener('click', () => {
        if (ended && (window.getSelection()?.isCollapsed ?? true)) deliver(0x20);
    });

    testHooks(hooks, { module, display, layout, audio, audioModule, statusLine, ended: () => ended });

    statusLine.textContent = '';
    layout.apply(); // the status line changed the room left
    screen.focus();
    module.callMain([]);
    keepOfflineCopy();
}

start().catch(error => {
    statusLine.textContent = `antena no pudo arrancar: ${error.message || error}`;
    console.error(error);
});
