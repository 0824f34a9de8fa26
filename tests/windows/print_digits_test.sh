#!/usr/bin/env bash
# Print mode and --csv of the Windows edition under Wine give the Linux build's digits, for
# a large table of entries: plain and comma forms, exponents, radix forms, the smallest and
# largest frequencies the arithmetic takes, and entries that fail.
# usage: print_digits_test.sh WINDOWS_BUILD_DIR LINUX_ANTENA (Wine's environment already set)
set -euo pipefail

exe="$(realpath "$1")/antena.exe"
linux=$(realpath "$2")
work=$(mktemp -d /tmp/antena-wine-digits.XXXXXX)
trap 'rm -rf "$work"' EXIT

python3 - >"$work/entries" <<'PY'
import random
random.seed(14_2)
entries = []
for i in range(1, 3001):  # 1 kHz steps across the HF bands and some VHF
    entries.append("%d.%03d" % (i // 100 + 1, (i * 37) % 1000))
for _ in range(1500):
    entries.append(repr(random.uniform(0.05, 500.0)))
for e in range(-40, 40, 3):
    entries.append("1.7E%d" % e)
    entries.append("9.99D%d" % e)
entries += ["14,2", "7,05", "&H1C", "&O34", "-14.2", ".5", "1e39", "0", "abc", "3.4E38",
            "1.401298E-45", "1E-38", "65535", "  28.5  ", "144.300"]
print("\n".join(entries))
PY
mapfile -t entries <"$work/entries"

# run_all NAME PROGRAM [OPTION]: the table in slices, so that no command line grows past what
# Windows takes (32 767 characters); standard output to NAME.out, errors to NAME.err, with
# the line ends of the host's text mode taken off.
run_all() {
    local name=$1 program=$2 option=${3-} i
    : >"$work/$name.out"
    : >"$work/$name.err"
    for ((i = 0; i < ${#entries[@]}; i += 500)); do
        "$program" $option "${entries[@]:i:500}" >>"$work/$name.out" 2>>"$work/$name.err" || true
    done
    sed -i 's/\r$//' "$work/$name.out" "$work/$name.err"
}
wine_antena() { wine "$exe" "$@"; }
same() { # WHAT NAME...: each output of the Windows run is the Linux run's
    local what=$1 stream
    for stream in out err; do
        cmp -s "$work/linux.$stream" "$work/windows.$stream" || {
            diff "$work/linux.$stream" "$work/windows.$stream" | head -20 >&2
            echo "FAIL: $what under Wine differs from the Linux build (standard $stream)" >&2
            exit 1
        }
    done
}

linux_antena() { LC_ALL=C.UTF-8 "$linux" "$@"; } # the Linux build writes UTF-8 in a UTF-8 locale
run_all linux linux_antena --csv
run_all windows wine_antena --csv
same "--csv"
rows=$(($(wc -l <"$work/linux.out")))
errors=$(($(wc -l <"$work/linux.err")))

# Print mode: the whole screen of each entry, for a part of the table.
entries=("${entries[@]:0:300}" "${entries[@]: -15}")
NO_COLOR=1 run_all linux linux_antena
NO_COLOR=1 run_all windows wine_antena
same "print mode"
echo "Windows print mode and --csv under Wine: the Linux build's digits ($rows lines of CSV," \
    "$errors entries refused)"
