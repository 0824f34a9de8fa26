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

export class KeyQueue {
    constructor() { this.keys = []; this.waiters = []; this.listeners = []; }
    push(packed) {
        for (const listener of this.listeners) listener(packed);
        if (this.waiters.length > 0) this.waiters.shift()(packed);
        else this.keys.push(packed);
    }
    poll() { return this.keys.length > 0 ? this.keys.shift() : -1; }
    wait() {
        if (this.keys.length > 0) return Promise.resolve(this.keys.shift());
        return new Promise(resolve => this.waiters.push(resolve));
    }
    clear() { this.keys = []; }
}

// The keyboard's keys and the on-screen keys, each handed to `deliver` as a packed PC key.
export function listenForKeys(deliver) {
    document.addEventListener('keydown', event => {
        if (event.key === 'Tab') return;
        // Enter and Space on a control are the control's own.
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
