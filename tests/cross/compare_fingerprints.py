#!/usr/bin/env python3
"""compare_fingerprints.py REFERENCE OTHER [NAME]

Compares two outputs of optimiser_fingerprint (lines "CASE WHAT VALUE", a double's VALUE as
the 16 hex digits of its bits): they must be equal line for line, bit for bit (a CR before a
line's end, as a Windows program writes it, is not a difference). Where they are not, says
which figures differ and by how much (relative, and in units in the last place), and fails.
"""
import struct
import sys


def read(path):
    with open(path, "rb") as f:
        text = f.read().decode("ascii")
    return [line.rstrip("\r") for line in text.split("\n") if line.rstrip("\r")]


def as_double(token):
    if len(token) != 16:
        return None
    try:
        return struct.unpack("<d", struct.pack("<Q", int(token, 16)))[0]
    except ValueError:
        return None


def ulps(a_bits, b_bits):
    # Doubles of one sign are ordered as their bits are.
    def ordered(bits):
        return bits if bits < 1 << 63 else (1 << 63) - bits
    return abs(ordered(a_bits) - ordered(b_bits))


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    reference, other = read(sys.argv[1]), read(sys.argv[2])
    name = sys.argv[3] if len(sys.argv) == 4 else sys.argv[2]
    if not reference:
        print(f"FAIL: {sys.argv[1]} holds no figures", file=sys.stderr)
        return 1
    differences = []
    for i in range(max(len(reference), len(other))):
        a = reference[i] if i < len(reference) else "(none)"
        b = other[i] if i < len(other) else "(none)"
        if a != b:
            differences.append((i + 1, a, b))
    if not differences:
        print(f"{name}: {len(reference)} figures, all as the native build's, bit for bit")
        return 0
    print(f"FAIL: {name}: {len(differences)} of {len(reference)} lines differ from the "
          "native build's", file=sys.stderr)
    worst = 0.0
    for line, a, b in differences[:40]:
        fa, fb = a.split(" "), b.split(" ")
        note = ""
        if len(fa) == len(fb) == 3 and fa[:2] == fb[:2]:
            x, y = as_double(fa[2]), as_double(fb[2])
            if x is not None and y is not None:
                relative = abs(x - y) / max(abs(x), abs(y)) if x != y else 0.0
                worst = max(worst, relative)
                note = (f"  ({x!r} against {y!r}: relative {relative:.3g}, "
                        f"{ulps(int(fa[2], 16), int(fb[2], 16))} ulp)")
        print(f"  line {line}: {a}  |  {b}{note}", file=sys.stderr)
    if len(differences) > 40:
        print(f"  ... and {len(differences) - 40} more", file=sys.stderr)
    if worst:
        print(f"  largest relative difference shown: {worst:.3g}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
