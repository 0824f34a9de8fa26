// The program's keys: keyboard events and on-screen keys as the PC keys of the terminal
// edition, in a queue the program polls and waits on.
import { codePage437 } from './codepage.js';
import { extendedKeys } from './tables.js';

export const controlKeys = { Backspace: 8, Enter: 13, Escape: 27 };

// The PC key of one character: ASCII, or its code-page-437 byte; null when it has none.
export function characterKey(text) {
    if ([...text].length !== 1) return null;
    const code = text.codePointAt(0);
    if (code < 0x80) return code;
    const byte = codePage437.indexOf(code, 128);
    return byte >= 128 ? byte : null;
}

// The packed PC key of a keyboard event (character, or 0 and the key code above it), or null.
// Tab is the browser's: it moves the focus.
export function pcKey(event) {
    const ext = extendedKeys[event.key];
    if (ext) return ext[(event.shiftKey ? 1 : 0) | (event.altKey ? 2 : 0) | (event.ctrlKey ? 4 : 0)] << 8;
    if (event.ctrlKey || event.metaKey || event.altKey) return null;
    if (event.key in controlKeys) return controlKeys[event.key];
    return characterKey(event.key);
}

// Keys in typing order. Taking one is constant work however many wait (a long paste or link
// must not cost the square of its length).
export class KeyQueue {
    constructor() { this.keys = []; this.head = 0; this.waiters = []; this.listeners = []; this.given = 0; }
    push(packed) {
        ++this.given; // how many it was ever given, for the tests
        for (const listener of this.listeners) listener(packed);
        if (this.waiters.length > 0) this.waiters.shift()(packed); // the program waits once at a time
        else this.keys.push(packed);
    }
    take() {
        const packed = this.keys[this.head++];
        if (this.head === this.keys.length) this.clear();
        else if (this.head >= 1024 && 2 * this.head >= this.keys.length) {
            this.keys = this.keys.slice(this.head);
            this.head = 0;
        }
        return packed;
    }
    poll() { return this.head < this.keys.length ? this.take() : -1; }
    wait() {
        if (this.head < this.keys.length) return Promise.resolve(this.take());
        return new Promise(resolve => this.waiters.push(resolve));
    }
    clear() { this.keys = []; this.head = 0; }
}

// The keyboard's keys and the on-screen keys, each handed to `deliver` as a packed PC key.
// Enter and Space are the program's unless the keyboard itself moved the focus to one of the
// page's controls (Tab): a control pressed with a pointer never keeps the focus, and the
// on-screen keys never take it, so no key typed afterwards presses them again.
export function listenForKeys(deliver) {
    document.addEventListener('keydown', event => {
        if (event.key === 'Tab') return;
        const control = event.target instanceof Element && event.target.closest('button, a, input, select, textarea');
        if (control && (event.key === 'Enter' || event.key === ' ')) return;
        const packed = pcKey(event);
        if (packed === null) return;
        event.preventDefault();
        deliver(packed);
    });
    for (const button of document.querySelectorAll('#keypad button')) {
        button.addEventListener('click', event => {
            event.preventDefault();
            const key = button.dataset.key;
            deliver(key in controlKeys ? controlKeys[key] : characterKey(key));
        });
    }
}

// A press on the page's buttons leaves the focus where it was: on the screen.
export function keepFocusOffControls(screen) {
    for (const button of document.querySelectorAll('#keypad button, #options button')) {
        button.addEventListener('mousedown', event => event.preventDefault());
        button.addEventListener('click', event => {
            if (document.activeElement === button && event.detail > 0) screen.focus({ preventScroll: true });
        });
    }
}
