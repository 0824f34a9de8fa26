// Copy and paste: the screen's text out, text in as keys.
import { keptText } from './line.js';

// A selection that touches the screen copies the screen's part of it, row by row, and nothing
// of the controls around it.
export function copyScreenText(display) {
    document.addEventListener('copy', event => {
        const selection = window.getSelection();
        if (!selection || selection.rangeCount === 0) return;
        const range = selection.getRangeAt(0);
        if (!range.intersectsNode(display.text)) return;
        const lines = [];
        for (const div of display.textRows) {
            if (!range.intersectsNode(div)) continue;
            const text = div.textContent, node = div.firstChild;
            let from = 0, to = text.length;
            if (node && range.startContainer === node) from = range.startOffset;
            if (node && range.endContainer === node) to = range.endOffset;
            lines.push(text.slice(from, to));
        }
        event.clipboardData.setData('text/plain', lines.join('\n'));
        event.preventDefault();
    });
}

// A paste types the clipboard's text as keys: what the line editor keeps of it, no Enter.
export function pasteAsKeys(type) {
    document.addEventListener('paste', event => {
        if (event.target instanceof Element && event.target.closest('input, textarea, [contenteditable]')) return;
        event.preventDefault();
        type(keptText(event.clipboardData?.getData('text/plain') ?? ''));
    });
}
