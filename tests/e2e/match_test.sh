#!/usr/bin/env bash
# The match, the bandwidth and the build sheet as a user runs them, with the real nec2c: the
# proposed matches reach SWR 1.2 at 14.2 MHz in the second simulation, the CSV has a field
# for every column, the cut list comes in feet and inches, and the deck with the cut list in
# its comments still runs.
set -euo pipefail
bin=$(realpath "$1")
work=$(mktemp -d /tmp/antena-match-e2e.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"
export TMPDIR=$work/tmp
mkdir "$TMPDIR"

# The cut list needs no simulator.
"$bin" --build-sheet --units imperial 14.2 >sheet.txt || fail "build sheet failed"
cat sheet.txt
grep -q '^Cut list for 14.2 MHz, in feet and inches' sheet.txt || fail "no imperial heading"
[ "$(grep -cE '^  (reflector|driven element|director [123]) +[0-9]+ ft ' sheet.txt)" = 5 ] ||
    fail "not five elements in feet and inches"
grep -q 'boom: 56 ft 11.15 in' sheet.txt || fail "boom not in feet and inches"
"$bin" --build-sheet --csv 14.2 144.3 >sheet.csv || fail "build sheet CSV failed"
head -1 sheet.csv | grep -qx 'entry,design_mhz,piece,count,length_m' || fail "sheet CSV header"
grep -q '^14.2,14.2,boom,1,17.35211' sheet.csv || fail "boom row: $(grep boom sheet.csv)"
# "-" reads the entries from standard input, as the printed screens do.
printf '14.2\n144.3\n' | "$bin" --build-sheet --csv - >stdin.csv || fail "build sheet from stdin"
cmp -s sheet.csv stdin.csv || fail "the sheet from standard input differs: $(diff sheet.csv stdin.csv)"
set +e
"$bin" --build-sheet 0 14.2 >zero.txt 2>zero.err
status=$?
set -e
[ $status = 1 ] || fail "status $status with a zero entry"
grep -q "^antena: entry '0'" zero.err || fail "no message for the zero entry"
grep -q '^Cut list for 14.2 MHz' zero.txt || fail "the good entry is missing"

if ! command -v nec2c >/dev/null; then
    echo "nec2c is not installed: the rest skipped" >&2
    exit 77
fi

"$bin" --nec --build-sheet 14.2 >yagi.nec
nec2c -i yagi.nec -o yagi.out || fail "nec2c failed on the deck with the cut list"
[ "$(grep -c 'ANTENNA INPUT PARAMETERS' yagi.out)" = 5 ] || fail "not five frequencies solved"

"$bin" --analyze --match 14.2 >match.txt || fail "match failed"
cat match.txt
for form in A C; do
    swr=$(awk -v f="through $form" '$0 ~ "^  " f " " { print $5 }' match.txt)
    [ -n "$swr" ] || fail "no SWR line through $form"
    awk -v s="$swr" 'BEGIN { exit !(s <= 1.2) }' || fail "SWR $swr at 14.2 through $form"
done
grep -q 'SWR < 2: 14\.[0-9]*-14\.[0-9]* MHz ([0-9]* kHz)' match.txt || fail "no band at 14.2"
grep -q "4:1 balun needs 200 ohm" match.txt || fail "no word on the balun"

# The bandwidth alone: the design's own bands, one sweep, no forms.
"$bin" --analyze --bandwidth 14.2 >bandwidth.txt || fail "bandwidth failed"
grep -q '^  as designed       SWR < 2: 13\.[89][0-9]*-14\.[01][0-9]* MHz, not at 14.2' bandwidth.txt ||
    fail "no SWR < 2 band below 14.2: $(cat bandwidth.txt)"
! grep -q '^  through ' bandwidth.txt || fail "forms without --match"

"$bin" --analyze --match --csv --units imperial 14.2 >match.csv || fail "match CSV failed"
python3 - match.csv <<'PY' || fail "the match CSV does not check out"
import csv, sys
rows = list(csv.reader(open(sys.argv[1])))
header, body = rows[0], rows[1:]
assert len(body) == 5, len(body)
assert all(len(r) == len(header) for r in body), [len(r) for r in body]
design = dict(zip(header, body[2]))
assert float(design["swr_match_a"]) <= 1.2 and float(design["swr_match_c"]) <= 1.2, design
assert "match_c_hairpin_in" in header, header
assert not any(h.startswith("match_") and h.endswith("_m") for h in header), header
assert float(design["match_a_swr2_low_mhz"]) < 14.2 < float(design["match_a_swr2_high_mhz"])
print("match csv ok")
PY
# The SWR curve: a plot per FREQ, four curves with the match, well-formed SVG that a viewer
# draws (rsvg-convert renders it at its size).
"$bin" --analyze --match --swr-plot swr.svg 14.2 >/dev/null || fail "--swr-plot failed"
python3 - swr.svg <<'PY' || fail "the SWR plot does not check out"
import sys, xml.etree.ElementTree as ET
ns = {"s": "http://www.w3.org/2000/svg"}
root = ET.parse(sys.argv[1]).getroot()
assert (root.get("width"), root.get("height")) == ("920", "480"), root.attrib
curves = [c.get("class") for c in root.findall(".//s:polyline", ns)]
assert curves == ["curve plain", "curve match-a", "curve match-b", "curve match-c"], curves
edges = root.findall(".//s:circle", ns)
assert len(edges) >= 8, len(edges)
print("swr plot ok")
PY
if command -v rsvg-convert >/dev/null; then
    rsvg-convert -o swr.png swr.svg || fail "rsvg-convert cannot draw the SWR plot"
    python3 - swr.png <<'PY' || fail "the SWR plot's image"
import struct, sys
head = open(sys.argv[1], "rb").read(24)
assert head[:8] == b"\x89PNG\r\n\x1a\n", head
assert struct.unpack(">II", head[16:24]) == (920, 480), struct.unpack(">II", head[16:24])
PY
fi
"$bin" --analyze --swr-plot plain.svg 14.2 >plain.txt || fail "--swr-plot alone failed"
! grep -q "bandwidth" plain.txt || fail "--swr-plot alone reported the bands"
grep -q 'class="curve plain"' plain.svg || fail "no plain curve"
[ -z "$(ls -A "$TMPDIR")" ] || fail "left behind: $(ls -A "$TMPDIR")"
echo "match e2e ok"
