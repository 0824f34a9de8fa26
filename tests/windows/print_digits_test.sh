#!/usr/bin/env bash
# Print mode and --csv of the Windows edition under Wine give the Linux build's bytes on both
# streams and its exit status, over the table of entries the other builds are compared on
# (the edge cases of reading and formatting, and a sweep from 1E-36 to 1E38).
# usage: print_digits_test.sh WINDOWS_BUILD_DIR LINUX_ANTENA (Wine's environment already set)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ANTENA_EXE="$(realpath "$1")/antena.exe"
linux=$(realpath "$2")
work=$(mktemp -d /tmp/antena-wine-digits.XXXXXX)
trap 'rm -rf "$work"' EXIT
WINE_RETRY_LOG=$work/wine-retries
export ANTENA_EXE WINE_RETRY_LOG
# Colours are the terminal's business: none on either side.
NO_COLOR=1 "$here/../../scripts/compare_real_outputs.sh" "$linux" "$here/wine_antena.sh" "$work"
if [ -s "$WINE_RETRY_LOG" ]; then
    echo "Wine's loader gave up $(wc -l <"$WINE_RETRY_LOG") start(s) before the program ran;" \
        "started again:"
    cat "$WINE_RETRY_LOG"
fi
echo "Windows print mode and --csv under Wine: the Linux build's bytes"
