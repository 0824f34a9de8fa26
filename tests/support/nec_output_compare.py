#!/usr/bin/env python3
"""nec_output_compare.py ACTUAL EXPECTED [NAME]: two outputs of nec2c for the same deck, equal
line for line but for the lines nec2c fills with the processor time it took (the fill and
factor times of each matrix, the whole run's), which must stand on the same lines on both
sides. Prints the first lines that differ otherwise; exit status 1 then."""
import re
import sys

TIMING = re.compile(r"^( {31}FILL: \d+ msec  FACTOR: \d+ msec| {2}TOTAL RUN TIME: \d+ msec)$")


def differences(actual, expected):
    a, e = actual.split("\n"), expected.split("\n")
    found = []
    if len(a) != len(e):
        found.append(f"{len(a)} lines, nec2c wrote {len(e)}")
    for number, (got, want) in enumerate(zip(a, e), start=1):
        if TIMING.match(want):
            if not TIMING.match(got):
                found.append(f"line {number}: {got!r} where nec2c has its timing line {want!r}")
        elif got != want:
            found.append(f"line {number}: {got!r}, nec2c wrote {want!r}")
    return found


def main():
    actual, expected = (open(p, encoding="latin-1", newline="").read() for p in sys.argv[1:3])
    name = sys.argv[3] if len(sys.argv) > 3 else sys.argv[1]
    found = differences(actual, expected)
    for line in found[:10]:
        print(f"{name}: {line}", file=sys.stderr)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
