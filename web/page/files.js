// The site's files the page fetches itself: the fonts, the drawing, the audio module.
export async function fetchBytes(name) {
    const response = await fetch(name);
    if (!response.ok) throw new Error(`${name}: ${response.status}`);
    return new Uint8Array(await response.arrayBuffer());
}

// Each font is fetched once, however often the cell size comes back to it.
const fonts = new Map();
export const fontName = font => `cp437-${font.width}x${font.height}.bin`;
export function loadFont(font) {
    const name = fontName(font);
    if (!fonts.has(name)) fonts.set(name, fetchBytes(name));
    return fonts.get(name);
}
