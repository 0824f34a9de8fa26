// The results in large type under the screen (shown upright on a phone) and announced.
import { columns, rowText } from './screen.js';
import { resultPlaces } from './tables.js';

// The twelve results as the screen shows them, each with the name written beside it, or null
// while the screen shows none.
const drawingCharacters = /[\u2500-\u25ff\u00b7]/g;
export function shownResults(cells) {
    const results = [];
    for (const place of resultPlaces) {
        const text = rowText(cells, place.row - 1);
        // A field that overflows runs on past its width.
        let end = place.column - 1 + place.width;
        while (end < columns && text[end] !== ' ') ++end;
        const value = text.slice(place.column - 1, end).trim();
        if (value === '') return null;
        const name = text.slice(0, place.column - 1).replace(drawingCharacters, ' ')
            .replace(/\s+/g, ' ').trim();
        results.push({ row: place.row, name, value });
    }
    return results.sort((a, b) => a.row - b.row);
}

export class ResultsView {
    constructor() {
        this.table = document.getElementById('results');
        this.body = this.table.querySelector('tbody');
        this.announce = document.getElementById('announce');
        this.last = '';
    }

    update(cells) {
        const results = shownResults(cells);
        if (!results) return;
        const key = results.map(r => `${r.name}\t${r.value}`).join('\n');
        if (key === this.last) return;
        this.last = key;
        this.body.replaceChildren(...results.map(r => {
            const tr = document.createElement('tr');
            const th = document.createElement('th');
            th.scope = 'row';
            th.textContent = r.name;
            const td = document.createElement('td');
            td.textContent = r.value;
            tr.append(th, td);
            return tr;
        }));
        this.table.hidden = false;
        this.announce.textContent = `Resultados: ${results.map(r => `${r.name}, ${r.value}`).join('; ')}.`;
    }
}
