// The results in large type under the screen (shown upright on a phone) and announced.
import { columns, rowText } from './screen.js';
import { resultPlaces } from './tables.js';
import { words } from './words.js';

// The twelve results as the screen shows them, each with the name written beside it and the
// unit after it, or null while the screen shows none.
const drawingCharacters = /[\u2500-\u25ff\u00b7]/g;
export function shownResults(cells) {
    const results = [];
    for (const place of resultPlaces) {
        const text = rowText(cells, place.row - 1);
        const start = place.column - 1;
        if (text.slice(start, start + place.width).trim() === '') return null;
        // The field, or one that overflowed and runs on past its width: up to its unit. (A
        // value too long for the rest of the row is written on the next: then only the field.)
        const unit = text.indexOf(place.unit, start);
        const end = unit >= 0 ? unit + place.unit.length : Math.min(columns, start + place.width);
        const value = text.slice(start, end).trim();
        const name = text.slice(0, start).replace(drawingCharacters, ' ').replace(/\s+/g, ' ').trim();
        results.push({ row: place.row, name, value });
    }
    return results.sort((a, b) => a.row - b.row);
}

export class ResultsView {
    constructor() {
        this.table = document.getElementById('results');
        this.body = this.table.querySelector('tbody');
        this.empty = document.getElementById('results-empty');
        this.announce = document.getElementById('announce');
        this.last = null;
    }

    // True when the screen has just come to show an entry's results: each entry's, the same
    // as the last one's or not, once the screen showed none between them.
    update(cells) {
        const results = shownResults(cells);
        if (!results) {
            // Emptied while none are shown, so that the same words again are words the screen
            // reader hears.
            if (this.last !== null) this.announce.textContent = '';
            this.last = null;
            return false;
        }
        const key = results.map(r => `${r.name}\t${r.value}`).join('\n');
        if (key === this.last) return false;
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
        this.empty.hidden = true;
        this.announce.textContent = `${words.results}: ${results.map(r => `${r.name}, ${r.value}`).join('; ')}.`;
        return true;
    }
}
