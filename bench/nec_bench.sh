#!/usr/bin/env bash
# antena --analyze as a whole process beside nec2c alone on the same decks, in one run:
# what the program adds to the simulator (deck, temporary files, spawning, reading the
# output, figures and report). Prints figures; passes or fails on no time.
#
#   bench/nec_bench.sh [BUILD_DIR]      (default: build; RUNS, default 10)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$src" && mkdir -p "${1:-build}" && cd "${1:-build}" && pwd)
runs=${RUNS:-10}
work=$(mktemp -d /tmp/antena-nec-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
command -v nec2c >/dev/null || { echo "nec2c is not installed" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is not installed" >&2; exit 1; }

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target antena >/dev/null
antena=$build/antena
cd "$work"

# 100 frequencies across 20 m, each its own antenna and deck.
awk 'BEGIN { for (i = 0; i < 100; i++) printf "%.2f\n", 14.00 + i * 0.01 }' >freqs100
echo 14.2 >freqs1
for n in 1 100; do
    mkdir "decks$n"
    while read -r f; do "$antena" --nec "$f" >"decks$n/$f.nec"; done <"freqs$n"
    # antena with these frequencies as its arguments, and nec2c on each of the same decks.
    cat >"antena$n" <<SCRIPT
#!/usr/bin/env bash
mapfile -t f <"$work/freqs$n"
exec "$antena" --analyze "\${f[@]}" >/dev/null
SCRIPT
    cat >"nec2c$n" <<SCRIPT
#!/usr/bin/env bash
for d in "$work/decks$n"/*.nec; do nec2c -i "\$d" -o "$work/out.txt" || exit 1; done
SCRIPT
    chmod +x "antena$n" "nec2c$n"
done

hyperfine -N --warmup 1 --runs "$runs" --export-json times.json \
    --command-name "antena --analyze, 1 frequency" ./antena1 \
    --command-name "nec2c alone, the same deck" ./nec2c1 \
    --command-name "antena --analyze, 100 frequencies" ./antena100 \
    --command-name "nec2c alone, the same 100 decks" ./nec2c100 >/dev/null

python3 - times.json <<'PY'
import json, statistics, sys
results = {r["command"]: r["times"] for r in json.load(open(sys.argv[1]))["results"]}
print(f"{'case':40} {'min s':>9} {'median s':>9} {'max s':>9} {'ratio':>7}")
pairs = [("antena --analyze, 1 frequency", "nec2c alone, the same deck"),
         ("antena --analyze, 100 frequencies", "nec2c alone, the same 100 decks")]
for program, peer in pairs:
    peer_median = statistics.median(results[peer])
    for name in (peer, program):
        t = results[name]
        ratio = statistics.median(t) / peer_median
        print(f"{name:40} {min(t):9.4f} {statistics.median(t):9.4f} {max(t):9.4f} {ratio:7.3f}")
    # The ratio of each run's extremes as well: the noise of a shared machine.
    lo = min(results[program]) / max(results[peer])
    hi = max(results[program]) / min(results[peer])
    print(f"{'  ratio range (min/max .. max/min)':40} {'':9} {'':9} {'':9} {lo:.3f}..{hi:.3f}")
PY
