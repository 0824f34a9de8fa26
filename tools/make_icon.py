#!/usr/bin/env python3
"""Writes antena's icon, a Windows .ico of 16 x 16 and 32 x 32 pixels: the five elements
across the boom as the screen draws them, in the screen's cyan on black.

usage: make_icon.py OUTPUT.ico
"""

import struct
import sys

BLACK = (0, 0, 0, 255)
CYAN = (170, 170, 0, 255)        # blue, green, red, alpha: the PC palette's cyan
LIGHT_CYAN = (255, 255, 85, 255)


def picture(size):
    """Rows from the top, each a list of BGRA pixels."""
    rows = [[BLACK] * size for _ in range(size)]
    centre = size // 2
    margin = size // 8
    # Reflector at the top, longest; the directors below it, each a little shorter.
    for k, half in enumerate([0.44, 0.42, 0.39, 0.36, 0.34]):
        y = margin + k * (size - 2 * margin) // 4
        reach = int(half * size)
        for x in range(max(0, centre - reach), min(size, centre + reach)):
            rows[min(y, size - 1)][x] = CYAN
    for y in range(margin - 1, size - margin + 1):
        rows[y][centre] = LIGHT_CYAN
        if size >= 32:
            rows[y][centre - 1] = LIGHT_CYAN
    return rows


def bitmap(size):
    """The image as an icon's BITMAPINFOHEADER, bottom-up pixels and an empty mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(p) for row in reversed(picture(size)) for p in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_row * size)


def icon(sizes):
    images = [bitmap(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


with open(sys.argv[1], "wb") as f:
    f.write(icon([16, 32]))
