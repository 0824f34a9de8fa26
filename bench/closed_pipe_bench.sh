#!/usr/bin/env bash
# Every mode ends at its first failed write: 2,000,000 entries from standard input, standard
# output a pipe whose reader has gone, SIGPIPE ignored (as a shell with `trap '' PIPE` or a
# Python parent leaves it). The cut list and the CSV beside `cat` of the same bytes, in one
# hyperfine run; REF=BINARY adds an older antena's cut list for comparison. Prints figures;
# passes or fails on no time.
#
#   bench/closed_pipe_bench.sh [BUILD_DIR]      (default: build; RUNS, default 10)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$src" && mkdir -p "${1:-build}" && cd "${1:-build}" && pwd)
runs=${RUNS:-10}
work=$(mktemp -d /tmp/antena-closed-pipe-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
command -v hyperfine >/dev/null || { echo "hyperfine is not installed" >&2; exit 1; }
[ -x "$build/antena" ] || cmake --build "$build" --target antena >/dev/null
antena=$build/antena

awk 'BEGIN { for (i = 0; i < 2000000; i++) print "14.2" }' >"$work/entries"
# into-closed-pipe COMMAND...: COMMAND with standard input from the entries, standard output
# a pipe nobody reads, SIGPIPE ignored.
cat >"$work/into-closed-pipe" <<'PY'
#!/usr/bin/env python3
import os, signal, sys
reader, writer = os.pipe()
os.close(reader)
signal.signal(signal.SIGPIPE, signal.SIG_IGN)
os.dup2(writer, 1)
os.dup2(os.open(os.environ["ENTRIES"], os.O_RDONLY), 0)
os.execv(sys.argv[1], sys.argv[1:])
PY
chmod +x "$work/into-closed-pipe"
export ENTRIES=$work/entries
run=$work/into-closed-pipe

commands=(--command-name "cat of the entries" "$run $(command -v cat)"
          --command-name "antena --csv -" "$run $antena --csv -"
          --command-name "antena --build-sheet -" "$run $antena --build-sheet -"
          --command-name "antena --build-sheet --csv -" "$run $antena --build-sheet --csv -")
if [ -n "${REF:-}" ]; then
    commands+=(--command-name "REF --build-sheet -" "$run $REF --build-sheet -")
fi
hyperfine -N -i --warmup 1 --runs "$runs" --export-json "$work/times.json" "${commands[@]}" \
    >/dev/null

python3 - "$work/times.json" <<'PY'
import json, statistics, sys
r = {x["command"]: x["times"] for x in json.load(open(sys.argv[1]))["results"]}
floor = statistics.median(r["cat of the entries"])
print(f"{'case':32} {'min s':>8} {'median s':>9} {'max s':>8} {'/ cat':>8}")
for name, t in r.items():
    print(f"{name:32} {min(t):8.4f} {statistics.median(t):9.4f} {max(t):8.4f} "
          f"{statistics.median(t) / floor:8.2f}")
PY
echo "processors: $(nproc); load: $(cut -d' ' -f1-3 /proc/loadavg)"
