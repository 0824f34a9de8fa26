// After an entry the address shows it (?f=ENTRY, in place of the one there, no new history
// entry), so that keeping or sending the address brings the same results back; where the
// browser has a share sheet, a control opens it with that address.
import { addressWithEntry } from './address.js';
import { words } from './words.js';

export function showEntryInAddress(entry) {
    const address = addressWithEntry(entry);
    if (address !== location.href) history.replaceState(history.state, '', address);
}

// The control, shown only where navigator.share exists; `entry` is the last one.
export function offerShare(button, screen) {
    const offer = { entry: null };
    if (typeof navigator.share !== 'function') return offer;
    button.hidden = false;
    button.addEventListener('click', () => {
        navigator.share({ title: document.title, text: words.share(offer.entry), url: location.href })
            .catch(() => {}) // dismissed: nothing to say
            .finally(() => screen.focus({ preventScroll: true }));
    });
    return offer;
}
