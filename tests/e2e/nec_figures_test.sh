#!/usr/bin/env bash
# Only usable figures come out of the analysis: a stand-in nec2c on PATH runs the real one and
# then spoils one figure of its output (nan, inf, 0, a negative resistance, 1e308, -999.99);
# each must fail the entry with one clear message and status 1, in the report and the CSV
# alike. Also the inputs that once gave impossible figures, the bands once refused, the
# efficiency warning and the analysis over ground.
set -euo pipefail
bin=$(realpath "$1")
work=$(mktemp -d /tmp/antena-nec-figures.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cd "$work"
export TMPDIR=$work/tmp
mkdir "$TMPDIR" bin

real=$(command -v nec2c || true)
if [ -z "$real" ]; then
    echo "nec2c is not installed: skipped" >&2
    exit 77
fi

# The stand-in: SPOIL=r=VALUE sets the feed resistance of every frequency, SPOIL=x=VALUE the
# reactance, SPOIL=g=VALUE the total gain of the first direction of every pattern table.
cat >bin/nec2c <<EOF
#!/bin/sh
"$real" "\$@" || exit \$?
out=\$4
what=\${SPOIL%%=*}
value=\${SPOIL#*=}
awk -v what="\$what" -v value="\$value" '
    n > 0 { n--; if (n == 0) { if (what == "r") \$7 = value; if (what == "x") \$8 = value;
                                if (what == "g") \$5 = value } }
    /ANTENNA INPUT PARAMETERS/ && (what == "r" || what == "x") { n = 3 }
    /RADIATION PATTERNS/ && what == "g" { n = 5 }
    { print }' "\$out" >"\$out.spoilt" && mv "\$out.spoilt" "\$out"
EOF
chmod +x bin/nec2c

# Unspoilt, the stand-in gives the real figures.
SPOIL=none PATH=$work/bin:$PATH "$bin" --analyze 14.2 >plain.txt || fail "unspoilt run failed"
grep -qE '^> +14\.200 +10\.[0-9]{2} ' plain.txt || fail "unspoilt figures: $(cat plain.txt)"

for spoil in r=nan r=inf r=-inf r=0 r=0.0000E+00 r=-2.4620E+01 r=1e308 r=3.0E+06 x=nan \
    x=-1e308 g=-999.99 g=nan g=inf g=45.00 g=-150.00; do
    for mode in text csv; do
        args=(--analyze)
        [ $mode = csv ] && args+=(--csv)
        set +e
        SPOIL=$spoil PATH=$work/bin:$PATH "$bin" "${args[@]}" 14.2 >out.txt 2>err.txt
        status=$?
        set -e
        [ $status = 1 ] || fail "$spoil ($mode): status $status"
        [ "$(wc -l <err.txt)" = 1 ] || fail "$spoil ($mode): not one line: $(cat err.txt)"
        grep -q "^antena: entry '14.2': the simulator gave no usable figures at 13.916 MHz (" \
            err.txt || fail "$spoil ($mode): $(cat err.txt)"
        if [ $mode = csv ]; then
            [ "$(wc -l <out.txt)" = 1 ] || fail "$spoil: CSV rows of unusable figures"
        else
            [ ! -s out.txt ] || fail "$spoil: a report of unusable figures: $(cat out.txt)"
        fi
        ! grep -qiE 'nan|inf|999' out.txt || fail "$spoil ($mode): $(cat out.txt)"
    done
done

# Inputs that once gave impossible figures with status 0.
check() { # expected-status message-pattern args...
    local want=$1 pattern=$2
    shift 2
    set +e
    "$bin" "$@" >out.txt 2>err.txt
    local status=$?
    set -e
    [ $status = "$want" ] || fail "$*: status $status: $(cat err.txt)"
    grep -qE -- "$pattern" err.txt out.txt || fail "$*: no '$pattern' in: $(cat err.txt out.txt)"
    ! grep -qiE '(^|[^a-z])(nan|inf)([^a-z]|$)|999\.99' out.txt || fail "$*: $(cat out.txt)"
}
check 1 "'1e-30': 1e-30 MHz is below 1 MHz" --analyze 1e-30
check 1 "'0.01': 0.01 MHz is below 1 MHz" --analyze 0.01
check 1 "'0.01': 0.01 MHz is below 1 MHz" --analyze --csv 0.01
check 1 "'0.5': 0.5 MHz is below 1 MHz" --nec 0.5
check 1 "'1e-300': reads as zero" --analyze 1e-300
check 1 "no usable figures at 13.916 MHz" --analyze --diameter 1e-30 14.2
check 1 "no usable figures at 13.916 MHz" --analyze --diameter 1e-300 14.2
check 1 "no usable figures at 13.916 MHz" --analyze --csv --diameter 1e-30 14.2
check 0 "^warning: radiation efficiency 0\.[0-9]+ % at 14\.2 MHz" --analyze --diameter 1e-6 14.2
check 0 "^> +1296\.000 " --analyze 1296
check 0 "^> +10368\.000 " --analyze 10368
check 1 "too thick to model at 1296 MHz \(at most 4\.85 mm\)" --analyze --diameter 4.86 1296
check 0 "^> +1296\.000 " --analyze --diameter 4.85 1296

# Over ground: the take-off angle and the gain there, near 18 degrees at 15 m on 20 m.
"$bin" --analyze --height 15 14.2 >ground.txt || fail "--height failed"
grep -q "^Horizontal at 15 m over average ground (dielectric constant 13, 0.005 S/m):" ground.txt ||
    fail "no ground heading: $(cat ground.txt)"
takeoff=$(awk '/^Horizontal at/ { g = 1 } g && /^> / { print $4 }' ground.txt)
awk -v t="$takeoff" 'BEGIN { exit !(t >= 16 && t <= 20) }' || fail "take-off angle '$takeoff'"
"$bin" --analyze --csv --height 15 --ground 5,0.001 14.2 >ground.csv || fail "--ground failed"
python3 - ground.csv <<'PY' || fail "ground CSV"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
assert len(rows) == 5, rows
for r in rows:
    assert r["height_m"] == "15" and r["ground_permittivity"] == "5", r
    assert r["ground_conductivity_s_m"] == "0.001", r
    assert 10 <= float(r["takeoff_deg"]) <= 30, r
    assert float(r["ground_feed_r_ohm"]) > 0, r
    assert 0 < float(r["efficiency_pct"]) <= 100, r
print("ground csv ok")
PY
# Half a wavelength over perfect ground the ground's reflection alone peaks at 30 degrees;
# the Yagi's own elevation pattern, falling from the horizon, brings the peak lower.
"$bin" --analyze --height 10.56 --ground perfect 14.2 >perfect.txt || fail "--ground perfect"
grep -q "^Horizontal at 10.56 m over perfect ground:" perfect.txt || fail "$(cat perfect.txt)"
takeoff=$(awk '/^Horizontal at/ { g = 1 } g && /^> / { print $4 }' perfect.txt)
awk -v t="$takeoff" 'BEGIN { exit !(t >= 15 && t < 30) }' || fail "perfect take-off '$takeoff'"
check 2 "--ground goes with --height" --analyze --ground 5,0.001 14.2
check 2 "--ground goes with --height" --analyze --ground perfect 14.2
check 2 "--height goes with --analyze or --nec" --height 15 14.2
check 2 "--height goes with --analyze or --nec" --build-sheet --height 15 14.2
check 2 "--ground needs EPS,SIGMA" --analyze --height 15 --ground 0.5,1 14.2
check 2 "--height needs a height in metres" --analyze --height -3 14.2
check 1 "elements must be above the ground" --analyze --height 0.005 14.2

[ -z "$(ls -A "$TMPDIR")" ] || fail "left behind: $(ls -A "$TMPDIR")"
echo "nec figures e2e ok"
