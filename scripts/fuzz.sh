#!/usr/bin/env bash
# Builds the libFuzzer targets (Clang) in build-fuzz/ and runs each for SECONDS (default 60),
# or only the TARGETs named: key_decoder number_field screen_image line_editor command_line
# nec_output line_reader csv_entry.
#   scripts/fuzz.sh 3600               # an hour each
#   scripts/fuzz.sh 600 screen_image   # ten minutes of one
# The corpus grows in build-fuzz/corpus/TARGET, seeded from tests/fuzz/corpus/TARGET; a
# finding is kept in build-fuzz/findings/TARGET and makes the exit status 1. Each target's
# last line gives its executions per second and the edges it covered.
# With FUZZ_FRESH=1 (./test's fuzz stage) each target first replays its whole corpus once,
# then fuzzes for SECONDS from the seeds alone, so that the time is spent on new inputs
# however large the corpus has grown; what the fresh run finds joins the corpus.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
source "$top/scripts/trees.sh"
install_missing

seconds=${1:-60}
[ $# -gt 0 ] && shift
all=(key_decoder number_field screen_image line_editor command_line nec_output line_reader
    csv_entry)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

dir="$top/build-fuzz"
check_tree "$dir" "${address_options[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 -DANTENA_FUZZ=ON -- fuzz_all

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# finding TARGET LOG: what the sanitizer or the property check said, from the log.
finding() {
    echo "fuzz $1: FINDING (log: $2, input in $dir/findings/$1)" >&2
    grep -E 'property broken|ERROR|SUMMARY|^    #[0-9]+ ' "$2" | sed -n 1,20p >&2
}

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
    into=$corpus
    if [ "${FUZZ_FRESH:-0}" = 1 ]; then
        start=$SECONDS
        if ! "$exe" -runs=0 -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$findings/" \
                "$corpus" "${seeds[@]}" >"$log.replay" 2>&1; then
            finding "$t" "$log.replay"
            status=1
            continue
        fi
        echo "fuzz $t: $(find "$corpus" "${seeds[@]}" -type f | wc -l) inputs replayed in" \
            "$((SECONDS - start)) s"
        into=$(mktemp -d "$dir/fresh-$t.XXXXXX")
        [ "$t" = screen_image ] && cp "$top/assets/antena1.cdr" "$into/"
    fi
    # One process, no forks: the limit is wall time; rss_limit keeps a leak from eating the
    # machine. Sanitizer reports end the run.
    if "$exe" -max_total_time="$seconds" -seed="${FUZZ_SEED:-0}" -rss_limit_mb=2048 -timeout=10 \
            -print_final_stats=1 -artifact_prefix="$findings/" "$into" "${seeds[@]}" >"$log" 2>&1; then
        edges=$(grep -m1 -oE 'Loaded [0-9]+ modules? +\(([0-9]+) inline 8-bit counters' "$log" |
                grep -oE '[0-9]+ inline' | grep -oE '[0-9]+' || true)
        last=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$log" | tail -1 || true)
        cov=$(grep -oE 'cov: [0-9]+' <<<"$last" | grep -oE '[0-9]+' || true)
        rate=$(grep -oE 'exec/s: [0-9]+' <<<"$last" | grep -oE '[0-9]+' || true)
        runs=$(grep -oE '^#[0-9]+' <<<"$last" | tr -d '#' || true)
        if [ "$into" != "$corpus" ]; then
            find "$into" -type f -exec cp -n {} "$corpus"/ \;
            rm -rf "$into"
        fi
        printf 'fuzz %-13s %10s runs in %ss, %7s exec/s, cov %s of %s edges, corpus %s files\n' \
            "$t" "$runs" "$seconds" "$rate" "$cov" "$edges" "$(find "$corpus" -type f | wc -l)"
    else
        finding "$t" "$log"
        [ "$into" != "$corpus" ] && rm -rf "$into"
        status=1
    fi
done
exit $status
