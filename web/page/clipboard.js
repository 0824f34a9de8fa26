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
