#!/usr/bin/env python3
"""Every CSV carries its entries escaped: entries with control bytes, quotes, commas, bytes
that are no UTF-8, given as arguments and on standard input, in --csv, --build-sheet --csv
and --analyze --csv. Each output is read back with Python's own CSV reader: every row has the
header's columns, no byte of the output could act on a terminal, and each row's entry reads
back (the escapes undone here by their rule) to the entry as it was read.

usage: csv_entries_test.py ANTENA SOURCE_DIR
"""

import csv
import io
import os
import shutil
import subprocess
import sys

binary = os.path.realpath(sys.argv[1])
failures = []

# Entries that all read as a frequency (the line editor drops what is no key, Esc and
# Backspace undo what came before), each with something a CSV or a terminal must not get raw.
ENTRIES = [
    b"\x1b[2J\b\b\b14.2\x07",    # reads as 14.2 after its backspaces
    b"14,2",                     # a comma: 14
    b'"7,05"',                   # quotes: the field rule takes 7,05, which reads as 7
    b"a\\b\x1b14.2",             # a backslash, then Esc
    b"\xc2\x9b31m\x1b7",         # a C1 control in UTF-8
    b"\xf114.2",                 # a Latin-1 byte, no UTF-8
    b"\x7f\x7f14.2",             # DEL
    b"\t14.2",                   # tab
    "\u271314.2 \u03a9".encode(),  # UTF-8 letters stay as they are
    b"\x1b]0;owned\x07\x1b14.2",  # a title-setting sequence
    "\u202e14.2\u2066".encode(),  # bidirectional controls
]
STDIN_ONLY = [b"\x0014.2", b"14.2\r7"]  # NUL; a CR ends the entry (its row says 14.2)


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)
    return condition


def unescape(field):
    """The escaping's rule undone, independently: \\\\, \\r, \\n, \\t and \\xHH are one byte."""
    data = field.encode("utf-8", "surrogateescape")
    out = bytearray()
    i = 0
    while i < len(data):
        if data[i] == 0x5C and i + 1 < len(data):
            nxt = chr(data[i + 1])
            if nxt in "\\rnt":
                out += {"\\": b"\\", "r": b"\r", "n": b"\n", "t": b"\t"}[nxt]
                i += 2
                continue
            if nxt == "x":
                out.append(int(data[i + 2:i + 4], 16))
                i += 4
                continue
        out.append(data[i])
        i += 1
    return bytes(out)


def raw_controls(data):
    """What could act on a terminal: C0 but LF, DEL, C1 raw or in UTF-8, a bidirectional
    control, bytes that are no UTF-8."""
    found = [b for b in data if (b < 0x20 and b != 0x0A) or b == 0x7F]
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        return found + ["not UTF-8 at %d" % e.start]
    bidirectional = [0x061C, 0x200E, 0x200F, *range(0x202A, 0x202F), *range(0x2066, 0x206A)]
    return found + [c for c in text if 0x80 <= ord(c) <= 0x9F or ord(c) in bidirectional]


def as_read(entry):
    """An entry as it is read: up to its first CR or LF."""
    for end in (b"\r", b"\n"):
        entry = entry.split(end)[0]
    return entry


def run(args, stdin=None):
    env = dict(os.environ, ANTENA_MUTE="1")
    return subprocess.run([binary, *args], input=stdin, capture_output=True, env=env,
                          timeout=120)


def check_csv(name, p, entries, rows_per_entry):
    check(p.returncode == 0, "%s: status %s, %r" % (name, p.returncode, p.stderr[:300]))
    check(not raw_controls(p.stdout), "%s: raw bytes %r" % (name, raw_controls(p.stdout)[:5]))
    text = p.stdout.decode("utf-8", "surrogateescape")
    rows = list(csv.reader(io.StringIO(text, newline="")))
    if not check(rows, "%s: no output" % name):
        return
    header, body = rows[0], rows[1:]
    check(header[0] == "entry", "%s: header %r" % (name, header))
    check(all(len(r) == len(header) for r in body),
          "%s: rows of %s columns, not %d" % (name, sorted({len(r) for r in body}), len(header)))
    expected = [as_read(e) for e in entries for _ in range(rows_per_entry)]
    got = [unescape(r[0]) for r in body]
    check(got == expected, "%s: entries read back %r, not %r" % (name, got[:4], expected[:4]))


modes = [("--csv", ["--csv"], 1), ("--build-sheet --csv", ["--build-sheet", "--csv"], None)]
if shutil.which("nec2c"):
    modes.append(("--analyze --csv", ["--analyze", "--csv"], 5))
else:
    print("nec2c is not installed: --analyze --csv left out", file=sys.stderr)
for name, options, per in modes:
    entries = ENTRIES if name != "--analyze --csv" else ENTRIES[:3]
    if per is None:  # the cut list's pieces, as many for every entry
        per = run(options + ["14.2"]).stdout.count(b"\n") - 1
    print("case %s, arguments" % name, file=sys.stderr)
    check_csv(name + ", arguments", run(options + ["--"] + [e for e in entries]), entries, per)
    print("case %s, standard input" % name, file=sys.stderr)
    given = entries + (STDIN_ONLY if name != "--analyze --csv" else [])
    check_csv(name + ", standard input", run(options + ["-"], b"\n".join(given) + b"\n"), given,
              per)

if failures:
    print("CSV entries: %d failed" % len(failures), file=sys.stderr)
    sys.exit(1)
print("CSV entries: ok")
