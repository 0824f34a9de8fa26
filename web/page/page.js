// The page around the program: the screen on a canvas with its text layer, the keys, the
// sound through the audio worklet, the layout, the offline copy; it keeps the final screen
// after the end until a key or a tap starts the program again.
import { linkedEntry } from './address.js';
import { copyScreenText, pasteAsKeys } from './clipboard.js';
import { fetchBytes } from './files.js';
import { display, firstShown, layout } from './first.js';
import { testHooks } from './hooks.js';
import { KeyQueue, controlKeys, keepFocusOffControls, listenForKeys } from './keys.js';
import { keepOfflineCopy } from './offline.js';
import { addFile, loadProgram, typedLine } from './program.js';
import { ResultsView } from './results.js';
import { offerShare, showEntryInAddress } from './share.js';
import { PageAudio } from './sound.js';
import { words } from './words.js';

export { characterKey, pcKey } from './keys.js';
export { cellCharacter, chooseCell } from './screen.js';
export { shownResults } from './results.js';

const statusLine = document.getElementById('status');

// The screen follows the window, and the room the rest of the page leaves it.
function followWindow(layout, screen) {
    window.addEventListener('resize', () => layout.apply());
    // The rest of the page changes the room left: a keypad shown for touch, a longer status.
    const observer = new ResizeObserver(() => layout.apply());
    for (const element of screen.parentElement.children) if (element !== screen) observer.observe(element);
    const toggle = document.getElementById('show-keypad');
    toggle.addEventListener('click', () => {
        const shown = document.body.classList.toggle('keypad');
        toggle.setAttribute('aria-expanded', String(shown));
        layout.apply();
        screen.focus({ preventScroll: true }); // the keys typed next are the program's
    });
}

async function start() {
    const screen = document.getElementById('screen');
    followWindow(layout, screen);
    keepFocusOffControls(screen);

    let audioBytes = null; // fetched the first time sound is needed
    const audioModule = () => (audioBytes ??= fetchBytes('antena_audio.wasm').then(bytes => bytes.buffer));
    const drawing = fetchBytes('antena1.cdr').catch(() => null); // missing: the program says so
    const keys = new KeyQueue();
    const audio = new PageAudio(audioModule);
    const hooks = Object.assign(window.antena, { keys, audio, presents: 0, presentListeners: [] });

    const results = new ResultsView();
    let ended = false;
    // ?f=FREQ: what the line editor keeps of it typed, then Enter, when the program first
    // waits for a key.
    let linked = linkedEntry();

    const page = {
        audio,
        present: (cells, row, column, cursor) => display.present(cells, row, column, cursor),
        pollKey: () => keys.poll(),
        waitKey: () => {
            if (linked !== null) {
                for (let i = 0; i < linked.length; ++i) keys.push(linked.charCodeAt(i));
                keys.push(controlKeys.Enter);
                linked = null;
            }
            return keys.wait();
        },
        endAndWait: async () => {
            ended = true;
            statusLine.textContent = words.ended;
            keys.clear();
            await keys.wait();
            statusLine.textContent = '';
            ended = false;
        },
    };
    // The module compiles while the first screen is drawn and the drawing arrives.
    const [module] = await Promise.all([loadProgram(page), firstShown]);
    const share = offerShare(document.getElementById('share'), screen);
    display.listeners.push(() => {
        ++hooks.presents;
        // After an entry the address names it, for keeping and sharing.
        if (results.update(display.shown)) {
            const entry = typedLine(module);
            showEntryInAddress(entry);
            share.entry = entry;
        }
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
    screen.addEventListener('pointerdown', () => audio.startOnGesture());
    copyScreenText(display);
    pasteAsKeys(text => { for (let i = 0; i < text.length; ++i) deliver(text.charCodeAt(i)); });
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
    statusLine.textContent = words.failed(error.message || error);
    console.error(error);
});
