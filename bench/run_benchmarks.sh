#!/usr/bin/env bash
# Builds a Release tree and runs every measurement: the Google Benchmark suite, the
# interactive program on a pseudo-terminal, the sound player's processor time, and print mode
# as a whole process. Nothing here passes or fails on a time; it prints figures.
#
#   bench/run_benchmarks.sh [BUILD_DIR]     (default: build)
# Environment: IDLE_SECONDS (pty bench wait at the prompt, default 10), RUNS (hyperfine
# runs, default 10), SKIP_GBENCH=1 to leave out the Google Benchmark suite.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$src" && mkdir -p "${1:-build}" && cd "${1:-build}" && pwd)
runs=${RUNS:-10}
work=$(mktemp -d /tmp/antena-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

section() { printf '\n=== %s\n' "$*"; }
have() { command -v "$1" >/dev/null 2>&1; }

section "build (Release) in $build"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build"
antena=$build/antena

# Everything runs from an empty directory: the drawing comes from beside the executable and
# no stray file of the caller's is picked up.
cd "$work"

if [ "${SKIP_GBENCH:-0}" != 1 ]; then
    section "(a) Google Benchmark: $build/bench/antena_bench"
    "$build/bench/antena_bench"
fi

section "(b) interactive program on a pseudo-terminal"
echo "\$ $build/bench/antena_pty_bench --idle ${IDLE_SECONDS:-10}"
"$build/bench/antena_pty_bench" --antena "$antena" --idle "${IDLE_SECONDS:-10}"

# timed NAME COMMAND...: a bash `time` loop of $runs runs, where hyperfine is missing.
timed() {
    local name=$1
    shift
    echo "$name ($runs runs, bash time):"
    time (for ((i = 0; i < runs; i++)); do "$@" >/dev/null; done)
}

section "(c) sound player processor time: antena_sound_cpu"
sound_cpu=$build/bench/antena_sound_cpu
if have hyperfine; then
    # User and System in hyperfine's output are the processor time of the whole process.
    hyperfine -N --warmup 1 --runs "$runs" \
        "$sound_cpu chime --mute" "$sound_cpu idle 5 --mute" "$sound_cpu chime"
else
    echo "hyperfine not installed: one run each with bash time"
    for args in "chime --mute" "idle 5 --mute" "chime"; do
        echo "\$ antena_sound_cpu $args"
        # shellcheck disable=SC2086
        time "$sound_cpu" $args
    done
fi

section "(d) print mode as a whole process"
# Frequencies across 1.8 to 441.8 MHz with three decimals, none of them zero.
awk 'BEGIN { for (i = 0; i < 100000; i++) printf "%.3f\n", 1.8 + (i * 7919 % 44000) / 100 }' \
    >"$work/freqs100k"
head -n 10000 "$work/freqs100k" >"$work/freqs10k"
mapfile -t f10k <"$work/freqs10k"
mapfile -t f100k <"$work/freqs100k"

# The argument lists are too long for a command line printed by hyperfine; a one-line
# wrapper per case keeps its report readable (hyperfine -N runs it with no shell of its own;
# the wrapper's own bash start is part of the figure, about a millisecond).
cat >"$work/print10k" <<EOF
#!/usr/bin/env bash
mapfile -t f <"$work/freqs10k"
exec "$antena" "\${f[@]}" >/dev/null
EOF
cat >"$work/csv100k" <<EOF
#!/usr/bin/env bash
mapfile -t f <"$work/freqs100k"
exec "$antena" --csv "\${f[@]}" >/dev/null
EOF
cat >"$work/empty" <<'EOF'
#!/usr/bin/env bash
mapfile -t f <"$1"
exec true
EOF
chmod +x "$work/print10k" "$work/csv100k" "$work/empty"

if have hyperfine; then
    hyperfine -N --warmup 2 --runs "$runs" \
        --command-name "antena with 10,000 frequencies" "$work/print10k" \
        --command-name "antena --csv with 100,000 frequencies" "$work/csv100k" \
        --command-name "wrapper alone (reading 100,000 lines)" "$work/empty $work/freqs100k"
else
    timed "antena with 10,000 frequencies" "$antena" "${f10k[@]}"
    timed "antena --csv with 100,000 frequencies" "$antena" --csv "${f100k[@]}"
fi

if [ -x /usr/bin/time ]; then
    echo
    echo "peak memory (/usr/bin/time -v, maximum resident set size):"
    for case in "antena 10,000 frequencies" "antena --csv 100,000 frequencies" \
        "antena 14.2"; do
        case $case in
        "antena 10,000 frequencies") set -- "$antena" "${f10k[@]}" ;;
        "antena --csv 100,000 frequencies") set -- "$antena" --csv "${f100k[@]}" ;;
        *) set -- "$antena" 14.2 ;;
        esac
        kb=$(/usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }')
        printf '  %-36s %6s kB (%s MB)\n' "$case:" "$kb" "$(awk -v k="$kb" 'BEGIN { printf "%.2f", k / 1024 }')"
    done
else
    echo "/usr/bin/time not installed: no peak memory for print mode"
fi

section "(e) antena --analyze beside nec2c alone"
if have nec2c && have hyperfine; then
    RUNS=$runs "$src/bench/nec_bench.sh" "$build"
else
    echo "nec2c or hyperfine not installed: skipped"
fi
