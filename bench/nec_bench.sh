#!/usr/bin/env bash
# antena --analyze as a whole process beside nec2c alone on the same decks, in one run:
# what the program adds to the simulator (deck, temporary files, spawning, reading the
# output, figures and report). One FREQ, eight FREQs (against nec2c on the eight decks one
# after another and all at once), and --match against nec2c on the decks the match runs
# (recorded from a run of antena itself). Prints figures; passes or fails on no time.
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

# A nec2c that keeps a copy of every deck it is given, for the decks of a --match run.
mkdir recorder match-decks
cat >recorder/nec2c <<SCRIPT
#!/usr/bin/env bash
n=\$(find "$work/match-decks" -name "*.nec" | wc -l)
cp "\$2" "$work/match-decks/\$(printf '%03d' "\$n").nec"
exec "$nec2c" "\$@"
SCRIPT
chmod +x recorder/nec2c
PATH="$work/recorder:$PATH" "$antena" --analyze --match 14.2 >/dev/null
echo "--match 14.2 runs $(find match-decks -name "*.nec" | wc -l) decks" >&2

echo 14.2 >freqs1
printf '%s\n' 3.6 7.1 14.2 21.2 28.5 50.1 144.3 432.1 >freqs8
for n in 1 8; do
    mkdir "decks$n"
    while read -r f; do "$antena" --nec "$f" >"decks$n/$f.nec"; done <"freqs$n"
    cat >"antena$n" <<SCRIPT
#!/usr/bin/env bash
mapfile -t f <"$work/freqs$n"
exec "$antena" --analyze "\${f[@]}" >/dev/null
SCRIPT
    cat >"serial$n" <<SCRIPT
#!/usr/bin/env bash
for d in "$work/decks$n"/*.nec; do "$nec2c" -i "\$d" -o "\$d.out" || exit 1; done
SCRIPT
    cat >"parallel$n" <<SCRIPT
#!/usr/bin/env bash
for d in "$work/decks$n"/*.nec; do "$nec2c" -i "\$d" -o "\$d.out" & done
wait
SCRIPT
done
cat >antena-match <<SCRIPT
#!/usr/bin/env bash
exec "$antena" --analyze --match 14.2 >/dev/null
SCRIPT
cat >serial-match <<SCRIPT
#!/usr/bin/env bash
for d in "$work/match-decks"/*.nec; do "$nec2c" -i "\$d" -o "\$d.out" || exit 1; done
SCRIPT
chmod +x antena1 antena8 serial1 serial8 parallel1 parallel8 antena-match serial-match

hyperfine -N --warmup 1 --runs "$runs" --export-json times.json \
    --command-name "antena --analyze, 1 FREQ" ./antena1 \
    --command-name "nec2c alone, the same deck" ./serial1 \
    --command-name "antena --analyze, 8 FREQs" ./antena8 \
    --command-name "nec2c alone, the 8 decks in turn" ./serial8 \
    --command-name "nec2c alone, the 8 decks at once" ./parallel8 \
    --command-name "antena --analyze --match 14.2" ./antena-match \
    --command-name "nec2c alone, the decks of --match" ./serial-match >/dev/null

python3 - times.json <<'PY'
import json, statistics, sys
results = {r["command"]: r["times"] for r in json.load(open(sys.argv[1]))["results"]}
print(f"{'case':40} {'min s':>9} {'median s':>9} {'max s':>9} {'ratio':>7}")
groups = [("nec2c alone, the same deck", ["antena --analyze, 1 FREQ"]),
          ("nec2c alone, the 8 decks in turn", ["nec2c alone, the 8 decks at once",
                                                 "antena --analyze, 8 FREQs"]),
          ("nec2c alone, the 8 decks at once", ["antena --analyze, 8 FREQs"]),
          ("nec2c alone, the decks of --match", ["antena --analyze --match 14.2"])]
for peer, programs in groups:
    peer_median = statistics.median(results[peer])
    print(f"against {peer}:")
    for name in [peer] + programs:
        t = results[name]
        ratio = statistics.median(t) / peer_median
        print(f"  {name:38} {min(t):9.4f} {statistics.median(t):9.4f} {max(t):9.4f} {ratio:7.3f}")
PY
