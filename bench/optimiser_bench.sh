#!/usr/bin/env bash
# The optimiser on real nec2c beside one nec2c run of the design deck (`antena --nec FREQ`),
# in one hyperfine run: `antena --optimize` as a user runs it (all processors, muted too, on
# 8 processors alone, its deck, four FREQs at once); then the optimiser alone
# (bench/tools/optimise_yagi.cpp): its time in design-deck runs, on 8 threads, 4 and 1; the search's
# segmentation (21, the one used, against 15 and 11) and its method (BOBYQA, the one used,
# against COBYLA) on the same band; the other bands of the live test, and two of the slowest
# (902 and 2304 MHz). Prints figures; passes or fails on no time.
#
#   bench/optimiser_bench.sh [BUILD_DIR]      (default: build; RUNS, default 5)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$src" && mkdir -p "${1:-build}" && cd "${1:-build}" && pwd)
runs=${RUNS:-5}
work=$(mktemp -d /tmp/antena-optimiser-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
command -v nec2c >/dev/null || { echo "nec2c is not installed" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is not installed" >&2; exit 1; }
cmake --build "$build" --target antena antena_optimise_yagi >/dev/null
antena=$build/antena
tool=$build/bench/antena_optimise_yagi
cd "$work"
"$antena" --nec 14.2 >design.nec

# The starts run at once up to their number (8): the target's machine has 8 processors.
processors=$(nproc)
cases=(
    "14.2, 8 threads|14.2 --threads 8"
    "14.2, 4 threads|14.2 --threads 4"
    "14.2, 1 thread|14.2 --threads 1"
    "14.2, search on 15 segments|14.2 --threads 8 --search-segments 15"
    "14.2, search on 11 segments|14.2 --threads 8 --search-segments 11"
    "14.2, COBYLA|14.2 --threads 8 --method cobyla"
    "7.05, 8 threads|7.05 --threads 8"
    "28.5, 8 threads|28.5 --threads 8"
    "144.3, 8 threads|144.3 --threads 8"
    "902, 8 threads|902 --threads 8"
    "2304, 8 threads|2304 --threads 8"
)
commands=(--command-name "nec2c alone, the design deck" "nec2c -i $work/design.nec -o $work/d.out")
: >runs.txt
# The program: no sound in this mode, so muted or not it is the same; runs from its report.
program=(
    "antena --optimize 14.2|$antena --optimize 14.2"
    "antena --optimize 14.2, muted|env ANTENA_MUTE=1 $antena --optimize 14.2"
    "antena --optimize 14.2, 8 processors|taskset -c 0-7 $antena --optimize 14.2"
    "antena --optimize --nec 14.2|$antena --optimize --nec 14.2"
    "antena --optimize, 4 FREQs|$antena --optimize 7.05 14.2 28.5 144.3"
)
for c in "${program[@]}"; do
    name=${c%%|*} command=${c#*|}
    commands+=(--command-name "$name" "$command")
    # shellcheck disable=SC2086 # the command is words
    report=$($command || true)
    made=$(awk '{ for (i = 1; i < NF; ++i) if ($i ~ /^[0-9]+$/ && $(i + 1) ~ /^runs?\)?$/) s += $i }
                END { print s + 0 }' <<<"$report")
    met=$(grep -c 'Every goal met' <<<"$report" || true)
    printf '%s|met=%s runs=%s final=-\n' "$name" "$met" "$made" >>runs.txt
done
for c in "${cases[@]}"; do
    name=${c%%|*} args=${c#*|}
    commands+=(--command-name "$name" "$tool $args --quiet")
    # The runs are the seed's, the same every time: one run tells them.
    # shellcheck disable=SC2086 # the arguments are words
    printf '%s|%s\n' "$name" "$("$tool" $args --quiet)" >>runs.txt
done
hyperfine -N --warmup 1 --runs "$runs" --export-json times.json "${commands[@]}" >/dev/null

python3 - times.json runs.txt <<'PY'
import json, re, statistics, sys
r = {x["command"]: x["times"] for x in json.load(open(sys.argv[1]))["results"]}
runs = {}
for line in open(sys.argv[2]):
    name, out = line.rstrip("\n").split("|", 1)
    runs[name] = dict(kv.split("=") for kv in out.split())
deck = statistics.median(r["nec2c alone, the design deck"])
print(f"one nec2c run of the design deck: median {deck:.4f} s "
      f"(min {min(r['nec2c alone, the design deck']):.4f}, "
      f"max {max(r['nec2c alone, the design deck']):.4f})")
print(f"{'case':34} {'met':>3} {'runs':>5} {'final':>5} {'min s':>7} {'median s':>8} {'max s':>7}"
      f"   {'in design-deck runs: min / median / max':>40}")
for name, t in r.items():
    if name not in runs:
        continue
    k = runs[name]
    print(f"{name:34} {k['met']:>3} {k['runs']:>5} {k['final']:>5} {min(t):7.3f} "
          f"{statistics.median(t):8.3f} {max(t):7.3f}   "
          f"{min(t) / deck:12.1f} / {statistics.median(t) / deck:6.1f} / {max(t) / deck:6.1f}")
PY
echo "processors: $processors; load: $(cut -d' ' -f1-3 /proc/loadavg)"
