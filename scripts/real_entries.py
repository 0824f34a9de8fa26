#!/usr/bin/env python3
"""Frequency entries for comparing builds of antena, one per line.

`edges` prints the hand-picked cases: every corner of number reading and of the result
formatting known to matter. `sweep N` prints N entries spread evenly over the decades from
1E-36 to 1E38 (as typed: varying digit counts, exponent markers and signs), then texts at the
limits of reading. The same arguments always print the same lines.
"""
import random
import sys

EDGES = [
    # Reading: the worked cases.
    "14.2", " 144", "7", "7,05", "1e3", "abc", "", "-28", ".5", "3.5MHz", "3.5 MHz", "+7.05",
    "1 4", "1.2.3", "5.", ".", "-", "- 5", "1e", "1e+", "1e 3", "1.e3", "2D1", "1E-2",
    "0000000000000000007", "14.20000000000000000", "1E325", "1E40", "1E-50", "&H1C", "&h1c",
    "&O17", "&17", "&B101", "&HFFFF", "&H10000", "&H", "&", "&9", "-0", "\t 2.5", "-\t5",
    "14.2000000000000000", "14.2" + "0" * 16, "14.2" + "0" * 15, "5d-1", "25E+1xyz",
    "1E-325", "1E0000324", "123456789012345678", ".000000000000000001E324", "1E306",
    "1E307", "1.5E-305", "1.5E-306", "&HFf", "&H8000", "&Q777", "&B1012", "&o8", " &H7FFFz",
    "-&H1", "999999999999999999", ".123456789012345678", "0.1", "1E+306", "1e-306",
    "1E-307", "123456789012345678E-324", "123456789012345678E288", "9.99999999999999999E305",
    "1d306", "1D-306", "999999999999999999E288", "000000000000000001E-306",
    "-999999999999999999E288", "1.00000000000000001E-306", "+.5", "-.5e1", "1E+", "1E-", "+", "++1", "+-1", "0.", "00", "0E5",
    ".0000000000000000001", "&B1111111111111111", "&B10000000000000000", "&HFFFF0", "&O177777",
    "&O200000", "&Hg", "&HF.5", "1e-0", "1E00000000000000000000001",
    # Storing: the Single range and its rounding.
    "3.4028234663852886e38", "3.4028235677973365e38", "3.4028235677973366e38",
    "3.40282356779733661637539395458142568448e38", "340282356779733661637539395458142568447",
    "340282356779733661637539395458142568448", "-3.4028235677973366e38", "1.17549435e-38",
    "1.401298464324817e-45", "7.006492321624085e-46", "7.006492321624086e-46", "1E-45",
    "2.1019476964872256e-45", "1E-46", "-1E-46",
    # Exact halfway between two Singles: ties to even, both ways.
    "16777217", "16777219", "16777221", "-16777219", "33554434", "33554438", "1.6777219E7",
    "16777219.0", "167772190E-1", "8388608.5", "8388609.5", "4194304.25", "4194304.75",
    # Computing: where each step starts to overflow, and either side of it.
    "7.2411e-37", "7.2410e-37", "7.2412e-37", "4.4081e-37", "4.4080e-37", "4.4082e-37",
    "3.8791e-37", "3.8790e-37", "3.8792e-37", "1E-37", "-1E-37", "1E-36", "-1E-36",
    "4.2e-37", "4.0e-37", "4.3e-37", "5e-37",
    # Showing: where each field stops fitting, ties on the decimal text, signs.
    "9.905", "9.904", "9.906", "9.9", "9.91", "2.464", "2.463", "2.465", "0.0132", "0.0131",
    "0.015", "0.0149", "1.5e-14", "1.4e-14", "1.6e-14", "-14.2", "-7.05", "-144", "-1",
    "-0.0132", "-1E30", "144", "2112", "1056", "4224", "28", "50", "3.5", "1.8", "0.1357",
    "1E38", "3E38", "-3E38", "1E30", "1E20", "1E16", "1E15", "7.05", "21.2", "28.5", "50.1",
    "432", "1296", "10368", "0.001", "0.01", "1", "2", "3", "1.2345678", "99999", "65535",
]


def sweep(count):
    rng = random.Random(20261222)
    lines = []
    for i in range(count):
        # An even spread of exponents over 1E-36 ... 1E38.
        power = -36 + (74 * i) / max(count - 1, 1)
        digits = rng.randint(1, 18)
        mantissa = 10 ** (power - int(power // 1))
        whole = int(mantissa * 10 ** (digits - 1))
        text = str(max(whole, 1))
        text = text[:digits].ljust(digits, "0")
        exponent = int(power // 1) - (digits - 1)
        style = rng.randrange(6)
        if style == 0:
            entry = f"{text}E{exponent}"
        elif style == 1:
            entry = f"{text[0]}.{text[1:]}e{exponent + digits - 1:+d}"
        elif style == 2:
            entry = f"{text}D{exponent}"
        elif style == 3 and -18 <= exponent <= 0 and digits - 1 + exponent >= -17:
            point = len(text) + exponent
            entry = (text[:point] + "." + text[point:]) if point > 0 else "." + "0" * -point + text
        else:
            entry = f".{text}E{exponent + digits}"
        if rng.randrange(8) == 0:
            entry = "-" + entry
        lines.append(entry)
    # The limits of reading, with random digits: big and small exponents, 18 digits.
    for _ in range(count // 10):
        digits = "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 18)))
        lines.append(f"{digits}E{rng.randint(-330, 330)}")
    return lines


def main(argv):
    if len(argv) >= 2 and argv[1] == "edges":
        lines = EDGES
    elif len(argv) >= 3 and argv[1] == "sweep":
        lines = sweep(int(argv[2]))
    else:
        sys.exit("usage: real_entries.py edges | sweep N")
    sys.stdout.write("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main(sys.argv)
