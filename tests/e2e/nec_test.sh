#!/usr/bin/env bash
# The three analysis commands as a user runs them, with the real nec2c: the deck runs
# without error, the report and CSV come out, the plot is well-formed SVG with the curves
# asked for, and a missing nec2c is one clear line.
set -euo pipefail
bin=$(realpath "$1")
work=$(mktemp -d /tmp/antena-nec-e2e.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"
export TMPDIR=$work/tmp
mkdir "$TMPDIR"

if ! command -v nec2c >/dev/null; then
    echo "nec2c is not installed: skipped" >&2
    exit 77
fi

# The deck runs through nec2c on its own, with nothing wrong and five frequencies solved.
"$bin" --nec 14.2 >yagi.nec
nec2c -i yagi.nec -o yagi.out || fail "nec2c failed on the deck"
grep -q "TOTAL RUN TIME" yagi.out || fail "nec2c did not finish the deck"
[ "$(grep -c 'ANTENNA INPUT PARAMETERS' yagi.out)" = 5 ] || fail "not five frequencies solved"
! grep -qiE "error|warning" yagi.out || fail "nec2c complained: $(grep -iE 'error|warning' yagi.out)"

# The deck read from standard input is the one of the command line's FREQ; over ground it is
# the deck the analysis runs with the same options: nec2c on it alone gives the feed
# impedance the analysis reports over that ground, at each of its frequencies.
echo 14.2 | "$bin" --nec - | cmp -s - yagi.nec || fail "--nec - gave another deck"
"$bin" --nec --height 15 --ground 5,0.001 --diameter 16 14.2 >ground.nec
grep -q '^GN 2 0 0 0 5 0.001$' ground.nec || fail "no ground card: $(grep '^G' ground.nec)"
nec2c -i ground.nec -o ground.out || fail "nec2c failed on the deck over ground"
"$bin" --analyze --csv --height 15 --ground 5,0.001 --diameter 16 14.2 >ground.csv
python3 - ground.out ground.csv <<'PY' || fail "the deck over ground is not the analysis's"
import csv, sys
lines = open(sys.argv[1]).read().splitlines()
feeds = [lines[k + 3].split()[6:8] for k, l in enumerate(lines) if "ANTENNA INPUT PARAMETERS" in l]
rows = list(csv.DictReader(open(sys.argv[2])))
assert len(feeds) == len(rows) == 5, (len(feeds), len(rows))
for (r, x), row in zip(feeds, rows):
    assert abs(float(r) - float(row["ground_feed_r_ohm"])) < 0.01, (r, row["ground_feed_r_ohm"])
    assert abs(float(x) - float(row["ground_feed_x_ohm"])) < 0.01, (x, row["ground_feed_x_ohm"])
print("deck over ground ok")
PY

# The report: a heading, two heading lines, five frequencies with the design marked.
"$bin" --analyze 14.2 --pattern p.svg >report.txt || fail "analyze failed"
cat report.txt
[ "$(grep -cE '^[ >] +[0-9]+\.[0-9]{3} ' report.txt)" = 5 ] || fail "not five frequency lines"
grep -qE '^> +14\.200 ' report.txt || fail "design line not marked"

# The plot: XML, two curves of 360 points (the deck's one-degree steps), labelled rings
# and the boom direction in each plot.
python3 - p.svg <<'PY' || fail "the SVG does not check out"
import sys, xml.etree.ElementTree as ET
ns = {"s": "http://www.w3.org/2000/svg"}
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "{http://www.w3.org/2000/svg}svg", root.tag
curves = root.findall(".//s:polygon[@class='curve']", ns)
assert len(curves) == 2, len(curves)
for c in curves:
    points = c.get("points").split()
    assert len(points) == 360, len(points)
    for p in points:
        x, y = (float(v) for v in p.split(","))
        assert 0 <= x <= 800 and 0 <= y <= 440, p
labels = [t.text for t in root.iter("{http://www.w3.org/2000/svg}text")]
for ring in ("0 dB", "-10 dB", "-20 dB", "-30 dB"):
    assert labels.count(ring) == 2, (ring, labels)
assert labels.count("boom, forward") == 2, labels
assert len(root.findall(".//s:path[@class='boom']", ns)) == 2
print("svg ok")
PY

# CSV: the header and five rows per entry; an entry that fails is reported and the others
# still come out, with exit status 1.
set +e
"$bin" --analyze --csv 14.2 0 144 >out.csv 2>err.txt
status=$?
set -e
[ $status = 1 ] || fail "status $status with a failing entry"
[ "$(wc -l <out.csv)" = 11 ] || fail "CSV has $(wc -l <out.csv) lines, not 11"
grep -q '^entry,design_mhz,' <<<"$(head -1 out.csv)" || fail "CSV header"
grep -q "^antena: entry '0': reads as zero" err.txt || fail "no message for the zero entry"

# No temporary file is left, whatever happened.
[ -z "$(ls -A "$TMPDIR")" ] || fail "left behind: $(ls -A "$TMPDIR")"

# nec2c missing: one line that says how to install it, status 1.
set +e
PATH=/nonexistent "$bin" --analyze 14.2 >missing.out 2>missing.err
status=$?
set -e
[ $status = 1 ] || fail "status $status without nec2c"
[ "$(wc -l <missing.err)" = 1 ] || fail "not one line: $(cat missing.err)"
grep -q "apt-get install nec2c" missing.err || fail "no install hint: $(cat missing.err)"
[ ! -s missing.out ] || fail "output without nec2c"

# Output that cannot be written is a failure with a message, never a silent success.
set +e
"$bin" --nec 14.2 >/dev/full 2>full.err
status=$?
"$bin" --analyze 14.2 --pattern "$work/no/such/dir/p.svg" >/dev/null 2>nodir.err
status2=$?
set -e
{ [ $status = 1 ] && [ "$(cat full.err)" = "antena: write error: No space left on device" ]; } ||
    fail "deck to a full disk: $status, $(cat full.err)"
{ [ $status2 = 1 ] && grep -q "cannot write '$work/no/such/dir/p.svg'" nodir.err; } ||
    fail "pattern into a missing directory: $status2"
echo "nec e2e ok"
