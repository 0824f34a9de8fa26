#!/usr/bin/env bash
# antena --analyze 14.2, in free space and with --height 15, beside nec2c alone running the
# very decks antena gives it (recorded by a pass-through stand-in on PATH): the design run,
# the lossless run of the efficiency and the run over ground. Prints figures; passes or
# fails on no time.
#
#   bench/nec_runs_bench.sh [BUILD_DIR]      (default: build-release; RUNS, default 10)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$src" && mkdir -p "${1:-build-release}" && cd "${1:-build-release}" && pwd)
runs=${RUNS:-10}
work=$(mktemp -d /tmp/antena-nec-runs-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
real=$(command -v nec2c) || { echo "nec2c is not installed" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is not installed" >&2; exit 1; }

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target antena >/dev/null
antena=$build/antena
cd "$work"

# Record the decks: a stand-in that keeps a copy of each, then runs the real nec2c.
mkdir bin decks
cat >bin/nec2c <<EOF
#!/bin/sh
n=\$(ls "$work/decks/\$RECORD" 2>/dev/null | wc -l)
mkdir -p "$work/decks/\$RECORD" && cp "\$2" "$work/decks/\$RECORD/\$n.nec"
exec "$real" "\$@"
EOF
chmod +x bin/nec2c
RECORD=free PATH=$work/bin:$PATH "$antena" --analyze 14.2 >/dev/null
RECORD=ground PATH=$work/bin:$PATH "$antena" --analyze --height 15 14.2 >/dev/null
for set in free ground; do
    {
        echo '#!/bin/sh'
        for d in "decks/$set"/*.nec; do echo "\"$real\" -i \"$work/$d\" -o \"$work/out.$set\" || exit 1"; done
    } >"nec2c-$set"
    chmod +x "nec2c-$set"
    echo "$set: $(find "decks/$set" -name '*.nec' | wc -l) decks"
done

hyperfine -N --warmup 2 --runs "$runs" --export-json free.json \
    "$antena --analyze 14.2" "$work/nec2c-free"
hyperfine -N --warmup 2 --runs "$runs" --export-json ground.json \
    "$antena --analyze --height 15 14.2" "$work/nec2c-ground"

python3 - free.json ground.json <<'PY'
import json, statistics, sys
print()
print("| command | min s | median s | max s | median / nec2c alone |")
print("|---|---|---|---|---|")
for path in sys.argv[1:]:
    results = json.load(open(path))["results"]
    peer = statistics.median(results[1]["times"])
    for r in results:
        t = r["times"]
        name = r["command"].split(" ", 1)
        name[0] = name[0].split("/")[-1]
        print(f"| `{' '.join(name)}` | {min(t):.3f} | {statistics.median(t):.3f} | "
              f"{max(t):.3f} | {statistics.median(t) / peer:.2f} |")
PY
