#!/usr/bin/env bash
# compare_real_outputs.sh REFERENCE OTHER WORKDIR
# Runs two builds of antena over the same large table of entries (the edge cases of reading
# and formatting, and a sweep from 1E-36 to 1E38) in print mode and with --csv, and fails
# unless standard output, standard error and exit status are byte-identical.
set -euo pipefail
reference=$1
other=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
python3 "$here/real_entries.py" edges >"$work/edges.txt"
python3 "$here/real_entries.py" sweep 2000 >"$work/sweep-print.txt"
python3 "$here/real_entries.py" sweep 40000 >"$work/sweep-csv.txt"
cat "$work/edges.txt" "$work/sweep-print.txt" >"$work/print.txt"
cat "$work/edges.txt" "$work/sweep-csv.txt" >"$work/csv.txt"

chunk=500
# run BINARY OUT_PREFIX ENTRIES [OPTION]
run() {
    local binary=$1 out=$2 file=$3
    shift 3
    local entries status
    mapfile -t entries <"$file"
    : >"$out.stdout"
    : >"$out.stderr"
    for ((i = 0; i < ${#entries[@]}; i += chunk)); do
        status=0
        "$binary" "$@" -- "${entries[@]:i:chunk}" >>"$out.stdout" 2>>"$out.stderr" </dev/null ||
            status=$?
        echo "exit $status" >>"$out.stdout"
    done
}

failed=0
for mode in print csv; do
    options=()
    [ "$mode" = csv ] && options=(--csv)
    run "$reference" "$work/reference.$mode" "$work/$mode.txt" "${options[@]}"
    run "$other" "$work/other.$mode" "$work/$mode.txt" "${options[@]}"
    for stream in stdout stderr; do
        if ! cmp -s "$work/reference.$mode.$stream" "$work/other.$mode.$stream"; then
            echo "$mode mode, standard ${stream#std}: $other differs from $reference" >&2
            # diff says 1 for "they differ"; its first lines are shown without a pipe, whose
            # early end would take the script down under pipefail.
            diff "$work/reference.$mode.$stream" "$work/other.$mode.$stream" \
                >"$work/$mode.$stream.diff" || [ $? -eq 1 ]
            sed -n 1,20p "$work/$mode.$stream.diff" >&2
            failed=1
        fi
    done
    lines=$(grep -vc '^exit ' "$work/reference.$mode.stdout" || true)
    echo "$mode mode: $(wc -l <"$work/$mode.txt") entries, $lines lines of output compared"
done
exit $failed
