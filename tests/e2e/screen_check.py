#!/usr/bin/env python3
"""Compares a tmux capture (capture-pane -p -e -N) with the expected screen, cell by cell.

usage: screen_check.py [--default-foreground=N] CAPTURE DRAWING.cdr [ROW:COLUMN:ATTRIBUTE:TEXT ...]

The expected screen is the drawing's cells with each TEXT written over them from ROW, COLUMN
in ATTRIBUTE (decimal: foreground bits 0-3, background 4-6, blink 7). Characters and
backgrounds are compared everywhere, foregrounds where the cell is not blank. With
--default-foreground, a cell in the terminal's default foreground counts as colour N (a
console that shows light grey as the terminal's own foreground).
"""
import re
import sys

ROWS, COLUMNS = 25, 80
# PC colour bits are blue 1, green 2, red 4; ANSI's are red 1, green 2, blue 4.
PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


def glyph(byte):
    if byte < 32 or byte == 127:
        return None  # not used by the drawing; compared loosely
    return bytes([byte]).decode("cp437")


def expected_screen(drawing, overlays):
    data = open(drawing, "rb").read()
    if data[0] != 0xFD:
        sys.exit("not a screen image: " + drawing)
    cells = data[7:7 + 4000]
    grid = [[(glyph(cells[2 * (r * COLUMNS + c)]), cells[2 * (r * COLUMNS + c) + 1])
             for c in range(COLUMNS)] for r in range(ROWS)]
    for spec in overlays:
        row, column, attribute, text = spec.split(":", 3)
        r, c = int(row) - 1, int(column) - 1
        for ch in text:
            grid[r][c] = (ch, int(attribute))
            c += 1
    return grid


def ansi_colour(pc):
    return PC_TO_ANSI[pc & 7] + (8 if pc & 8 else 0)


def parse_capture(path):
    lines = open(path, encoding="utf-8").read().split("\n")
    grid = []
    fg, bg, blink = None, None, False
    for line in lines[:ROWS]:
        row = []
        i = 0
        while i < len(line):
            m = re.match(r"\x1b\[([0-9;]*)m", line[i:])
            if m:
                params = [int(p) if p else 0 for p in m.group(1).split(";")]
                j = 0
                while j < len(params):
                    p = params[j]
                    if p == 0:
                        fg, bg, blink = None, None, False
                    elif 30 <= p <= 37:
                        fg = p - 30
                    elif 90 <= p <= 97:
                        fg = p - 90 + 8
                    elif p == 39:
                        fg = None
                    elif 40 <= p <= 47:
                        bg = p - 40
                    elif 100 <= p <= 107:
                        bg = p - 100 + 8
                    elif p == 49:
                        bg = None
                    elif p == 5:
                        blink = True
                    elif p == 25:
                        blink = False
                    elif p in (38, 48) and j + 2 < len(params) and params[j + 1] == 5:
                        if p == 38:
                            fg = params[j + 2]
                        else:
                            bg = params[j + 2]
                        j += 2
                    j += 1
                i += len(m.group(0))
                continue
            row.append((line[i], fg, bg, blink))
            i += 1
        while len(row) < COLUMNS:
            row.append((" ", fg, bg, blink))
        grid.append(row)
    return grid


def main():
    args = sys.argv[1:]
    default_fg = None
    if args and args[0].startswith("--default-foreground="):
        default_fg = int(args.pop(0).split("=", 1)[1])
    capture, drawing, overlays = args[0], args[1], args[2:]
    want = expected_screen(drawing, overlays)
    have = parse_capture(capture)
    faults = []
    for r in range(ROWS):
        for c in range(COLUMNS):
            ch, attribute = want[r][c]
            hch, hfg, hbg, hblink = have[r][c]
            if hfg is None:
                hfg = default_fg
            where = "row %d column %d" % (r + 1, c + 1)
            if ch is not None and hch != ch:
                faults.append("%s: character %r, want %r" % (where, hch, ch))
                continue
            want_bg = ansi_colour((attribute >> 4) & 7)
            if (hbg or 0) != want_bg:
                faults.append("%s: background %s, want %d" % (where, hbg, want_bg))
            if ch != " " and hfg != ansi_colour(attribute & 15):
                faults.append("%s (%r): foreground %s, want %d"
                              % (where, ch, hfg, ansi_colour(attribute & 15)))
            if hblink != bool(attribute & 0x80):
                faults.append("%s: blink %s" % (where, hblink))
    if faults:
        print("%d cells differ; first ones:" % len(faults))
        print("\n".join(faults[:15]))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
