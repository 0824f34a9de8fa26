#!/usr/bin/env bash
# One command, one run, everything side by side with its floor or peer:
#   - the interactive program on a pseudo-terminal in the three sound modes (muted; sound on
#     with no device; sound on with SDL's disk driver standing in for a device): start to the
#     first full frame over STARTS starts against `cat` of the same bytes, wake-ups and
#     processor ticks while waiting IDLE_SECONDS at the prompt, peak memory of DIALOGUES whole
#     dialogues against as many of the ncurses peer, and the bytes of every frame of the
#     14.2 MHz dialogue against the peer's;
#   - `antena --csv -` against a bare C++ program writing the same values with std::to_chars;
#   - print mode per entry, against `cat` of the same output; peak memory of the batches
#     (RUNS runs each).
# Nothing here passes or fails on a time; it prints figures (Markdown tables).
#
#   bench/side_by_side.sh [BUILD_DIR]        (default: build)
# Environment: STARTS (default 100), DIALOGUES (default 10), IDLE_SECONDS (default 10), RUNS
# (hyperfine runs and peak-memory runs, 10), CSV_ENTRIES (default 1000000), PRINT_ENTRIES
# (default 10000). The load average is printed at the start and at the end.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$src" && mkdir -p "${1:-build}" && cd "${1:-build}" && pwd)
runs=${RUNS:-10}
csv_entries=${CSV_ENTRIES:-1000000}
print_entries=${PRINT_ENTRIES:-10000}
work=$(mktemp -d /tmp/antena-side.XXXXXX)
trap 'rm -rf "$work"' EXIT

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
antena=$build/antena
cd "$work"

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "Load average (1, 5, 15 min) at the start: $(load), on $(nproc) processors"
echo
echo "## The interactive program (pty 80x25, TERM=xterm-256color)"
echo
"$build/bench/antena_pty_bench" --antena "$antena" --starts "${STARTS:-100}" \
    --dialogues "${DIALOGUES:-10}" --idle "${IDLE_SECONDS:-10}"

# Frequencies across 1.8 to 441.8 MHz with three decimals, none of them zero.
awk -v n="$csv_entries" 'BEGIN { for (i = 0; i < n; i++) printf "%.3f\n", 1.8 + (i * 7919 % 44000) / 100 }' \
    >"$work/csv-entries"
head -n "$print_entries" "$work/csv-entries" >"$work/print-entries"
echo 14.2 >"$work/one-entry"

# Whether this antena reads entries from standard input; otherwise they go as arguments
# (which the kernel caps, so fewer of them).
if printf '14.2\n' | "$antena" --csv - >/dev/null 2>&1; then
    from_stdin=1
else
    from_stdin=0
    head -n 100000 "$work/csv-entries" >"$work/csv-args"
    mv "$work/csv-args" "$work/csv-entries"
    csv_entries=100000
fi
csv_rows=$(wc -l <"$work/csv-entries")
print_rows=$(wc -l <"$work/print-entries")

# wrapper NAME COMMAND: a script hyperfine can run with no shell of its own.
wrapper() {
    local name=$1
    shift
    printf '#!/usr/bin/env bash\n%s\n' "$*" >"$work/$name"
    chmod +x "$work/$name"
    echo "$work/$name"
}
if [ "$from_stdin" = 1 ]; then
    csv=$(wrapper csv "exec '$antena' --csv - <'$work/csv-entries' >/dev/null")
    print=$(wrapper print "exec '$antena' - <'$work/print-entries' >/dev/null")
else
    csv=$(wrapper csv "mapfile -t f <'$work/csv-entries'; exec '$antena' --csv \"\${f[@]}\" >/dev/null")
    print=$(wrapper print "mapfile -t f <'$work/print-entries'; exec '$antena' \"\${f[@]}\" >/dev/null")
fi
bare=$(wrapper bare "exec '$build/bench/antena_bare_csv' <'$work/csv-entries' >/dev/null")
one=$(wrapper one "exec '$antena' 14.2 >/dev/null")
stdin_arg=()
[ "$from_stdin" = 1 ] && stdin_arg=(-)
"$antena" "${stdin_arg[@]}" <"$work/print-entries" >"$work/print-output" 2>/dev/null ||
    { mapfile -t f <"$work/print-entries"; "$antena" "${f[@]}" >"$work/print-output"; }
catout=$(wrapper catout "exec cat '$work/print-output' >/dev/null")

hyperfine -N --style none --warmup 1 --runs "$runs" --export-json "$work/times.json" \
    -n csv "$csv" -n bare "$bare" -n print "$print" -n one "$one" -n catout "$catout" >/dev/null

# peak COMMAND...: the maximum resident set size in kB of RUNS runs, comma-separated.
peak() {
    local all=() kb
    for _ in $(seq "$runs"); do
        kb=$(/usr/bin/time -v "$@" 2>&1 >/dev/null |
            awk -F': ' '/Maximum resident set size/ { print $2 }')
        all+=("$kb")
    done
    (IFS=,; echo "${all[*]}")
}
if [ "$from_stdin" = 1 ]; then
    csv_kb=$(peak "$antena" --csv - <"$work/csv-entries")
    print_kb=$(peak "$antena" - <"$work/print-entries")
else
    mapfile -t f <"$work/csv-entries"
    csv_kb=$(peak "$antena" --csv "${f[@]}")
    mapfile -t f <"$work/print-entries"
    print_kb=$(peak "$antena" "${f[@]}")
fi
bare_kb=$(peak "$build/bench/antena_bare_csv" <"$work/csv-entries")

python3 - "$work/times.json" "$csv_rows" "$print_rows" "$from_stdin" "$csv_kb" "$bare_kb" "$print_kb" <<'PY'
import json, statistics, sys
times = {r["command"]: sorted(r["times"]) for r in json.load(open(sys.argv[1]))["results"]}
csv_rows, print_rows = int(sys.argv[2]), int(sys.argv[3])
stdin = sys.argv[4] == "1"
csv_kb, bare_kb, print_kb = ([int(k) for k in x.split(",")] for x in sys.argv[5:8])
def mmm(v): return min(v), statistics.median(v), max(v)
c, b, p, o, k = (mmm(times[n]) for n in ("csv", "bare", "print", "one", "catout"))
src = "standard input" if stdin else "arguments"
print()
print("## Batches (entries from %s)" % src)
print()
print("| Figure | min | median | max |")
print("|---|---|---|---|")
print("| `antena --csv`, %d entries, s | %.3f | %.3f | %.3f |" % ((csv_rows,) + c))
print("| bare `std::to_chars` program, same entries, s | %.3f | %.3f | %.3f |" % b)
print("| **`--csv` / bare** (min/min, median/median, max/max) | %.2f | **%.2f** | %.2f |" % tuple(x / y for x, y in zip(c, b)))
print("| print mode, %d entries, s | %.3f | %.3f | %.3f |" % ((print_rows,) + p))
print("| print mode, 1 entry, s | %.4f | %.4f | %.4f |" % o)
per = [(x - o[1]) / (print_rows - 1) * 1e6 for x in p]
print("| **print mode per entry, us** ((N entries - 1 entry) / (N - 1)) | %.2f | **%.2f** | %.2f |" % tuple(per))
print("| `cat` of the same print output, s | %.4f | %.4f | %.4f |" % k)
print("| print mode / `cat` of its output | %.1f | %.1f | %.1f |" % tuple(x / y for x, y in zip(p, k)))
print()
print("| Peak memory (maximum resident set size), %d runs each, MB | min | median | max |" % len(csv_kb))
print("|---|---|---|---|")
def mb(kb): return tuple(x / 1024 for x in mmm(kb))
print("| `antena --csv`, %d entries from %s | %.2f | %.2f | %.2f |" % ((csv_rows, src) + mb(csv_kb)))
print("| bare `std::to_chars` program, same entries | %.2f | %.2f | %.2f |" % mb(bare_kb))
print("| print mode, %d entries from %s | %.2f | %.2f | %.2f |" % ((print_rows, src) + mb(print_kb)))
PY
echo
echo "Load average (1, 5, 15 min) at the end: $(load)"
