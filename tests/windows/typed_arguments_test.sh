#!/usr/bin/env bash
# The Windows edition reads its arguments as they were typed: entries with characters outside
# CP1252 (and inside it, and control bytes) give under Wine the Linux build's bytes on both
# streams and its exit status, in --csv, in print mode and in the lines of entries that fail.
# usage: typed_arguments_test.sh WINDOWS_BUILD_DIR LINUX_ANTENA (Wine's environment already set)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ANTENA_EXE="$(realpath "$1")/antena.exe"
linux=$(realpath "$2")
work=$(mktemp -d /tmp/antena-wine-typed.XXXXXX)
trap 'rm -rf "$work"' EXIT
export ANTENA_EXE
# Wine takes the command line from a UTF-8 locale; neither side writes colours.
export LC_ALL=C.UTF-8 NO_COLOR=1
esc=$'\e' bs=$'\b' bel=$'\a'
cases=(
    "--csv -- ✓14.2 Ω7 ñ14.2"
    "--csv -- ✓ Ω ñ"
    "-- Ω7"
    "-- ✓14.2"
    "--csv -- ${esc}[2J${bs}${bs}${bs}14.2${bel} 14,2 a\\b${esc}7 ${esc}[31m14.2"
    "--build-sheet --csv -- Ω7 ✓14.2"
)
failed=0
for line in "${cases[@]}"; do
    read -r -a args <<<"$line"
    status=0
    "$linux" "${args[@]}" >"$work/linux.out" 2>"$work/linux.err" </dev/null || status=$?
    echo "exit $status" >>"$work/linux.out"
    status=0
    "$here/wine_antena.sh" "${args[@]}" >"$work/wine.out" 2>"$work/wine.err" </dev/null ||
        status=$?
    echo "exit $status" >>"$work/wine.out"
    for stream in out err; do
        if ! cmp -s "$work/linux.$stream" "$work/wine.$stream"; then
            echo "FAIL: antena $(printf '%q ' "${args[@]}"): standard ${stream/err/error}" \
                "differs from the Linux build's" >&2
            diff <(od -c "$work/linux.$stream") <(od -c "$work/wine.$stream") \
                >"$work/diff" || [ $? -eq 1 ]
            sed -n 1,12p "$work/diff" >&2
            failed=1
        fi
    done
done
[ "$failed" = 0 ] && echo "Windows arguments as typed: the Linux build's bytes in ${#cases[@]} cases"
exit "$failed"
