#!/usr/bin/env bash
# Builds the libFuzzer targets (Clang) in build-fuzz/ and runs each for SECONDS (default 60),
# or only the TARGETs named: key_decoder number_field screen_image line_editor command_line
# nec_output line_reader.
#   scripts/fuzz.sh 3600               # an hour each
#   scripts/fuzz.sh 600 screen_image   # ten minutes of one
# The corpus grows in build-fuzz/corpus/TARGET, seeded from tests/fuzz/corpus/TARGET; a
# finding is kept in build-fuzz/findings/TARGET and makes the exit status 1. Each target's
# last line gives its executions per second and the edges it covered.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
install_missing

seconds=${1:-60}
shift || true
all=(key_decoder number_field screen_image line_editor command_line nec_output line_reader)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

dir="$top/build-fuzz"
mkdir -p "$dir"
if ! { [ -f "$dir/build.ninja" ] ||
       cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
             -DCMAKE_CXX_COMPILER=clang++-14 -DANTENA_FUZZ=ON; } >"$dir/setup.log" 2>&1 ||
   ! cmake --build "$dir" --target fuzz_all >>"$dir/setup.log" 2>&1; then
    cat "$dir/setup.log" >&2
    echo "fuzz build failed in $dir" >&2
    exit 1
fi

status=0
for t in "${targets[@]}"; do
    exe="$dir/tests/fuzz/fuzz_$t"
    [ -x "$exe" ] || { echo "no fuzz target '$t' (have: ${all[*]})" >&2; exit 2; }
    corpus="$dir/corpus/$t"
    findings="$dir/findings/$t"
    mkdir -p "$corpus" "$findings"
    seeds=("$top/tests/fuzz/corpus/$t")
    # The real drawing is the best start for the loader.
    [ "$t" = screen_image ] && cp "$top/assets/antena1.cdr" "$corpus/antena1.cdr"
    log="$dir/fuzz_$t.log"
    # One process, no forks: the limit is wall time; rss_limit keeps a leak from eating the
    # machine. Sanitizer reports end the run.
    if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
       "$exe" -max_total_time="$seconds" -seed="${FUZZ_SEED:-0}" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
              -artifact_prefix="$findings/" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
        edges=$(grep -oE 'Loaded [0-9]+ modules? +\(([0-9]+) inline 8-bit counters' "$log" |
                grep -oE '[0-9]+ inline' | grep -oE '[0-9]+' | head -1)
        last=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$log" | tail -1)
        cov=$(grep -oE 'cov: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
        rate=$(grep -oE 'exec/s: [0-9]+' <<<"$last" | grep -oE '[0-9]+')
        runs=$(grep -oE '^#[0-9]+' <<<"$last" | tr -d '#')
        printf 'fuzz %-13s %10s runs in %ss, %7s exec/s, cov %s of %s edges, corpus %s files\n' \
            "$t" "$runs" "$seconds" "$rate" "$cov" "$edges" "$(ls "$corpus" | wc -l)"
    else
        echo "fuzz $t: FINDING (log: $log, input in $findings)" >&2
        grep -E 'property broken|ERROR|SUMMARY|^    #[0-9]+ ' "$log" | head -20 >&2
        status=1
    fi
done
exit $status
