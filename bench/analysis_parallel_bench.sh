#!/usr/bin/env bash
# antena --analyze of 1 and of 8 FREQs, and --analyze --match of one, beside nec2c alone on
# the same decks, one after another and all at once, in one run: what the parallel runs give,
# and what the program adds to the slowest single run. Prints figures, min, median and max,
# each median also over one nec2c run of the --nec 14.2 deck; passes or fails on no time.
#
#   bench/analysis_parallel_bench.sh [BUILD_DIR]      (default: build; RUNS, default 10)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$src" && mkdir -p "${1:-build}" && cd "${1:-build}" && pwd)
runs=${RUNS:-10}
work=$(mktemp -d /tmp/antena-parallel-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
command -v nec2c >/dev/null || { echo "nec2c is not installed" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is not installed" >&2; exit 1; }
[ -x "$build/antena" ] || cmake --build "$build" --target antena >/dev/null
antena=$build/antena
cd "$work"

freqs=(14.2 7.1 21.2 28.5 3.6 10.1 18.1 24.9)
for f in "${freqs[@]}"; do "$antena" --nec "$f" >"$f.nec"; done
cat >serial8 <<SCRIPT
#!/usr/bin/env bash
for f in ${freqs[*]}; do nec2c -i "$work/\$f.nec" -o "$work/\$f.serial.out" || exit 1; done
SCRIPT
cat >parallel8 <<SCRIPT
#!/usr/bin/env bash
for f in ${freqs[*]}; do nec2c -i "$work/\$f.nec" -o "$work/\$f.parallel.out" & done
wait
SCRIPT
chmod +x serial8 parallel8

hyperfine -N --warmup 1 --runs "$runs" --export-json times.json \
    --command-name "nec2c alone, 1 deck" "nec2c -i $work/14.2.nec -o $work/one.out" \
    --command-name "antena --analyze, 1 FREQ" "$antena --analyze 14.2" \
    --command-name "nec2c alone, 8 decks one after another" ./serial8 \
    --command-name "nec2c alone, 8 decks at once" ./parallel8 \
    --command-name "antena --analyze, 8 FREQs" "$antena --analyze ${freqs[*]}" \
    --command-name "antena --analyze --match, 1 FREQ" "$antena --analyze --match 14.2" \
    --command-name "antena --analyze --bandwidth, 1 FREQ" "$antena --analyze --bandwidth 14.2" \
    >/dev/null

python3 - times.json <<'PY'
import json, statistics, sys
r = {x["command"]: x["times"] for x in json.load(open(sys.argv[1]))["results"]}
one = statistics.median(r["nec2c alone, 1 deck"])
print(f"{'case':40} {'min s':>8} {'median s':>9} {'max s':>8} {'/ 1 deck':>9}")
for name, t in r.items():
    print(f"{name:40} {min(t):8.4f} {statistics.median(t):9.4f} {max(t):8.4f} "
          f"{statistics.median(t) / one:9.2f}")
PY
echo "processors: $(nproc); load: $(cut -d' ' -f1-3 /proc/loadavg)"
