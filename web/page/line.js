// The line editor's rule for text handed to it whole (a link's ?f=, a paste): it keeps the
// characters 32 to 126 and at most 255 of them; every other character is no key it stores.
export const longestLine = 255;
export const keptCharacter = code => code >= 32 && code <= 126;

export function keptText(text) {
    let kept = '';
    for (let i = 0; i < text.length && kept.length < longestLine; ++i)
        if (keptCharacter(text.charCodeAt(i))) kept += text[i];
    return kept;
}
