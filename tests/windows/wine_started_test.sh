#!/usr/bin/env bash
# wine_started (scripts/wine_env.sh) starts a program again only when Wine's loader gave up
# before it ran, and passes every failure of the program on: a stand-in for wine plays each
# case from a script of outcomes, one line per start.
set -euo pipefail
source "$(dirname "$0")/../../scripts/wine_env.sh"
work=$(mktemp -d /tmp/antena-wine-started.XXXXXX)
trap 'rm -rf "$work"' EXIT
lost='err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018'
# The stand-in: each start takes the next line of $work/outcomes, "STATUS|STDOUT|STDERR".
cat >"$work/wine" <<'STANDIN'
#!/usr/bin/env bash
n=$(($(cat "$WORK/starts" 2>/dev/null || echo 0) + 1))
echo "$n" >"$WORK/starts"
IFS='|' read -r status out err < <(sed -n "${n}p" "$WORK/outcomes")
[ -n "$out" ] && echo "$out"
[ -n "$err" ] && echo "$err" >&2
exit "$status"
STANDIN
chmod +x "$work/wine"
export PATH="$work:$PATH" WORK="$work"

failed=0
# check NAME WANT_STATUS WANT_STDOUT WANT_STDERR WANT_STARTS OUTCOME...
check() {
    local name=$1 want_status=$2 want_out=$3 want_err=$4 want_starts=$5 status=0
    shift 5
    printf '%s\n' "$@" >"$work/outcomes"
    rm -f "$work/starts"
    wine_started program.exe >"$work/out" 2>"$work/err" || status=$?
    local have
    have="$status|$(cat "$work/out")|$(cat "$work/err")|$(cat "$work/starts")"
    local want="$want_status|$want_out|$want_err|$want_starts"
    if [ "$have" != "$want" ]; then
        echo "FAIL: $name: want '$want', have '$have' (status|stdout|stderr|starts)" >&2
        failed=1
    fi
}
check "a run that passes" 0 "rows" "" 1 "0|rows|"
check "the program's own failure" 1 "" "antena: write error" 1 "1||antena: write error"
check "a silent failure of the program" 1 "" "" 1 "1||"
check "a lost start, then the run" 0 "rows" "" 2 "1||$lost" "0|rows|"
check "the message with output: the program ran" 1 "rows" "$lost" 1 "1|rows|$lost"
check "three lost starts" 1 "" "$lost" 3 "1||$lost" "1||$lost" "1||$lost" "0|rows|"
[ "$failed" = 0 ] || exit 1
echo "wine_started: a lost start is tried again, the program's failures are its own"
