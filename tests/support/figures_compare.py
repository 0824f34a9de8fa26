#!/usr/bin/env python3
"""figures_compare.py ACTUAL EXPECTED [NAME]: two reports (text or CSV) of the same analysis
from two builds. Line for line, the text between the numbers must be the same, and each
number the same within one unit of its last printed digit and never more than 0.02 apart (so
that counts such as segments must be equal). Prints what differs and exits 1 then; otherwise
says whether the two are the same byte for byte, or how many numbers differ and by how much."""
import re
import sys

NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")


def unit(text):
    """One unit of the last digit the number was printed with."""
    mantissa, _, exponent = text.lower().partition("e")
    decimals = len(mantissa.split(".")[1]) if "." in mantissa else 0
    return 10.0 ** (int(exponent or 0) - decimals)


def split(line):
    return NUMBER.split(line), NUMBER.findall(line)


def compare(actual, expected):
    a, e = actual.split("\n"), expected.split("\n")
    problems, differing, largest, numbers = [], 0, 0.0, 0
    if len(a) != len(e):
        problems.append(f"{len(a)} lines against {len(e)}")
    for n, (got, want) in enumerate(zip(a, e), start=1):
        got_text, got_numbers = split(got)
        want_text, want_numbers = split(want)
        if got_text != want_text or len(got_numbers) != len(want_numbers):
            problems.append(f"line {n}: {got!r} against {want!r}")
            continue
        for g, w in zip(got_numbers, want_numbers):
            numbers += 1
            if g == w:
                continue
            apart = abs(float(g) - float(w))
            allowed = min(max(unit(g), unit(w)), 0.02)
            if apart > allowed * (1 + 1e-9):
                problems.append(f"line {n}: {g} against {w} (allowed {allowed:g})")
            differing += 1
            largest = max(largest, apart)
    return problems, differing, largest, numbers


def main():
    actual, expected = (open(p, encoding="utf-8", newline="").read() for p in sys.argv[1:3])
    name = sys.argv[3] if len(sys.argv) > 3 else sys.argv[1]
    problems, differing, largest, numbers = compare(actual, expected)
    for problem in problems[:10]:
        print(f"{name}: {problem}", file=sys.stderr)
    if problems:
        return 1
    if actual == expected:
        print(f"{name}: the same byte for byte ({numbers} numbers)")
    else:
        print(f"{name}: {differing} of {numbers} numbers differ, by {largest:g} at most")
    return 0


if __name__ == "__main__":
    sys.exit(main())
