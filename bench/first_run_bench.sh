#!/usr/bin/env bash
# A new user's first run beside its floor, in one run: a clean clone to `./run --version`
# (which checks the packages, configures, builds the program and its drawing, and runs it)
# against a clean clone configured with cmake's defaults and built for the `antena` target
# alone. The two alternate, RUNS times each (default 5), each in a fresh clone of the
# committed tree; the packages must already be installed. Nothing passes or fails here; it
# prints a Markdown table.
#
#   bench/first_run_bench.sh [REPOSITORY]      (default: this checkout)
# Environment: RUNS; CMAKE_BUILD_PARALLEL_LEVEL is passed on to both.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
repo=${1:-$src}
runs=${RUNS:-5}
work=$(mktemp -d "$src/build-firstrun.XXXXXX")
trap 'rm -rf "$work"' EXIT

first_run() {
    git clone -q "$repo" "$work/clone" && "$work/clone/run" --version >/dev/null
}
antena_alone() {
    git clone -q "$repo" "$work/clone" &&
        cmake -S "$work/clone" -B "$work/clone/build" -G Ninja >/dev/null &&
        cmake --build "$work/clone/build" --target antena >/dev/null
}

for _ in $(seq "$runs"); do
    for what in first_run antena_alone; do
        rm -rf "$work/clone"
        start=$(date +%s.%N)
        "$what"
        end=$(date +%s.%N)
        echo "$what $(echo "$end - $start" | bc)" >>"$work/times"
    done
done

python3 - "$work/times" "$runs" <<'PY'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    what, seconds = line.split()
    times.setdefault(what, []).append(float(seconds))
floor = statistics.median(times["antena_alone"])
print(f"| {sys.argv[2]} runs each, s | min | median | max | median / floor |")
print("|---|---|---|---|---|")
for what, label in (("first_run", "clean clone to `./run --version`"),
                    ("antena_alone", "clean clone, configure, build `antena` (floor)")):
    t = times[what]
    print(f"| {label} | {min(t):.2f} | {statistics.median(t):.2f} | {max(t):.2f} | "
          f"{statistics.median(t) / floor:.2f} |")
PY
