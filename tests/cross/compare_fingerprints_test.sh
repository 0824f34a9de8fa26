#!/usr/bin/env bash
# compare_fingerprints.py on this build's optimiser_fingerprint: the same output passes, also
# with a Windows program's CR line ends; a single bit flipped in one figure, a line lost or
# one too many fails, and the flipped figure is named with its difference of 1 ulp.
# usage: compare_fingerprints_test.sh OPTIMISER_FINGERPRINT
set -euo pipefail
compare=$(dirname "$0")/compare_fingerprints.py
work=$(mktemp -d /tmp/antena-fingerprints.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$1" >"$work/native"
problems=0
fail() {
    echo "FAIL: $*" >&2
    problems=$((problems + 1))
}
[ "$(wc -l <"$work/native")" -gt 100 ] || fail "the fingerprint has few lines: $(cat "$work/native")"
# A figure of the result (the best reflector's length of the first case), its last bit flipped.
line=$(grep -n '^met best.length\[0\] ' "$work/native" | cut -d: -f1)
[ -n "$line" ] || fail "no best length in the fingerprint"
python3 - "$work/native" "$work/flipped" "${line:-1}" <<'PY'
import sys
lines = open(sys.argv[1]).read().split("\n")
i = int(sys.argv[3]) - 1
case, what, bits = lines[i].split(" ")
lines[i] = f"{case} {what} {int(bits, 16) ^ 1:016x}"
open(sys.argv[2], "w").write("\n".join(lines))
PY
sed 's/$/\r/' "$work/native" >"$work/crlf"
head -n -1 "$work/native" >"$work/short"
{ cat "$work/native" && echo "extra line 1"; } >"$work/long"

# case|file|status|what standard error must say
cases=(
    "same|native|0|"
    "crlf|crlf|0|"
    "one bit|flipped|1|1 ulp"
    "a line lost|short|1|(none)"
    "a line more|long|1|extra line 1"
)
for c in "${cases[@]}"; do
    IFS='|' read -r what file status message <<<"$c"
    got=0
    python3 "$compare" "$work/native" "$work/$file" >"$work/out" 2>"$work/err" || got=$?
    [ "$got" = "$status" ] || fail "$what: status $got, not $status: $(cat "$work/err")"
    if [ -n "$message" ] && ! grep -qF -- "$message" "$work/err"; then
        fail "$what: it said $(cat "$work/err")"
    fi
done
[ "$problems" -eq 0 ] || exit 1
echo "compare_fingerprints.py: the same figures pass, a single bit fails"
