// The page's address: ?f=FREQ and ?mute for users, ?resample and ?no-offline for the tests.
import { keptCharacter, longestLine } from './line.js';

export const params = new URLSearchParams(location.search);

// The text ?f= types: what the line editor would keep of it (see line.js), read from the
// address as it stands: %XX is a byte, '+' is a plus (a space is %20), and a malformed % is
// itself. Only as much of a long value is read as the line can hold. Null without ?f=.
export function linkedEntry(search = location.search) {
    for (const part of search.replace(/^\?/, '').split('&')) {
        const equals = part.indexOf('=');
        if ((equals < 0 ? part : part.slice(0, equals)) !== 'f') continue;
        const raw = equals < 0 ? '' : part.slice(equals + 1);
        let text = '';
        for (let i = 0; i < raw.length && text.length < longestLine;) {
            let code = raw.charCodeAt(i), step = 1;
            const hex = raw.slice(i + 1, i + 3);
            if (code === 0x25 && /^[0-9A-Fa-f]{2}$/.test(hex)) {
                code = parseInt(hex, 16);
                step = 3;
            }
            if (keptCharacter(code)) text += String.fromCharCode(code);
            i += step;
        }
        return text;
    }
    return null;
}

// The address with ?f=ENTRY in place of any ?f= it had, its other switches kept as written.
export function addressWithEntry(entry, href = location.href) {
    const url = new URL(href);
    const others = url.search.replace(/^\?/, '').split('&')
        .filter(part => part !== '' && (part.indexOf('=') < 0 ? part : part.slice(0, part.indexOf('='))) !== 'f');
    url.search = [`f=${encodeURIComponent(entry)}`, ...others].join('&');
    return url.href;
}
