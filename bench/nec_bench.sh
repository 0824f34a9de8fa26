#!/usr/bin/env bash
# antena --analyze as a whole process beside nec2c alone on the very decks that run gives it,
# in one run: what the program adds to the simulator (decks, temporary files, spawning,
# reading the output, figures and report). One FREQ; eight FREQs, against nec2c on their
# decks one after another and all at once; and --match, against nec2c on the decks the match
# runs. The decks are recorded by a stand-in nec2c on PATH that copies each deck it is given
# and runs the real one. Prints figures; passes or fails on no time.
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
nec2c=$(command -v nec2c)

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target antena >/dev/null
antena=$build/antena
cd "$work"

mkdir recorder
cat >recorder/nec2c <<SCRIPT
#!/usr/bin/env bash
n=\$(find "\$DECKS" -name "*.nec" | wc -l)
cp "\$2" "\$DECKS/\$(printf '%03d' "\$n").nec"
exec "$nec2c" "\$@"
SCRIPT
chmod +x recorder/nec2c

# One case: antena with these arguments, and nec2c alone on the decks it ran, one after
# another and all at once.
record() {
    local name=$1
    shift
    mkdir "decks-$name"
    DECKS=$work/decks-$name PATH="$work/recorder:$PATH" "$antena" "$@" >/dev/null
    echo "$name ($*): $(find "decks-$name" -name "*.nec" | wc -l) decks" >&2
    {
        echo '#!/usr/bin/env bash'
        printf 'exec "%s"' "$antena"
        printf ' "%s"' "$@"
        printf ' >/dev/null\n'
    } >"antena-$name"
    cat >"serial-$name" <<SCRIPT
#!/usr/bin/env bash
for d in "$work/decks-$name"/*.nec; do "$nec2c" -i "\$d" -o "\$d.out" || exit 1; done
SCRIPT
    cat >"parallel-$name" <<SCRIPT
#!/usr/bin/env bash
for d in "$work/decks-$name"/*.nec; do "$nec2c" -i "\$d" -o "\$d.out" & done
wait
SCRIPT
    chmod +x "antena-$name" "serial-$name" "parallel-$name"
}
record one --analyze 14.2
record eight --analyze 3.6 7.1 14.2 21.2 28.5 50.1 144.3 432.1
record match --analyze --match 14.2

hyperfine -N --warmup 1 --runs "$runs" --export-json times.json \
    --command-name "antena --analyze, 1 FREQ" ./antena-one \
    --command-name "nec2c alone, its decks in turn" ./serial-one \
    --command-name "antena --analyze, 8 FREQs" ./antena-eight \
    --command-name "nec2c alone, their decks in turn" ./serial-eight \
    --command-name "nec2c alone, their decks at once" ./parallel-eight \
    --command-name "antena --analyze --match 14.2" ./antena-match \
    --command-name "nec2c alone, the match's decks in turn" ./serial-match >/dev/null

python3 - times.json <<'PY'
import json, statistics, sys
results = {r["command"]: r["times"] for r in json.load(open(sys.argv[1]))["results"]}
print(f"{'case':44} {'min s':>9} {'median s':>9} {'max s':>9} {'ratio':>7}")
groups = [("nec2c alone, its decks in turn", ["antena --analyze, 1 FREQ"]),
          ("nec2c alone, their decks in turn", ["nec2c alone, their decks at once",
                                                "antena --analyze, 8 FREQs"]),
          ("nec2c alone, their decks at once", ["antena --analyze, 8 FREQs"]),
          ("nec2c alone, the match's decks in turn", ["antena --analyze --match 14.2"])]
for peer, programs in groups:
    peer_median = statistics.median(results[peer])
    print(f"against {peer}:")
    for name in [peer] + programs:
        t = results[name]
        ratio = statistics.median(t) / peer_median
        print(f"  {name:42} {min(t):9.4f} {statistics.median(t):9.4f} {max(t):9.4f} {ratio:7.3f}")
PY
