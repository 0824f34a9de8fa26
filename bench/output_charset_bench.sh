#!/usr/bin/env bash
# What writing the screens in the locale's character set costs: 9,901 printed screens
# (seq 1 0.01 100 | antena -) in UTF-8, ISO-8859-1 and the C locale's ASCII, beside `cat` of
# the same bytes (the floor); and the start of one `antena 14.2` beside /bin/true, with the
# terminal's description read from terminfo. hyperfine gives min, median and max.
#   bench/output_charset_bench.sh [BUILD_DIR]   (default build/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath "${1:-$top/build}/antena")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LOCPATH=$work/locales TERM=xterm-256color
mkdir "$LOCPATH"
localedef -i en_US -f ISO-8859-1 "$LOCPATH/en_US.ISO-8859-1" 2>/dev/null || true
seq 1 0.01 100 >"$work/entries"
LANG=C.UTF-8 "$exe" - <"$work/entries" >"$work/screens"
cd "$work"
hyperfine -w 3 -r 20 \
    -n "cat (floor)" "cat screens >/dev/null" \
    -n "UTF-8" "LANG=C.UTF-8 $exe - <entries >/dev/null" \
    -n "ISO-8859-1" "LANG=en_US.ISO-8859-1 $exe - <entries >/dev/null" \
    -n "C (ASCII)" "LANG=C $exe - <entries >/dev/null"
hyperfine -N -w 5 -r 60 \
    -n "true (floor)" "/bin/true" \
    -n "antena 14.2, UTF-8" "env LANG=C.UTF-8 $exe 14.2" \
    -n "antena 14.2, ISO-8859-1" "env LANG=en_US.ISO-8859-1 $exe 14.2"
