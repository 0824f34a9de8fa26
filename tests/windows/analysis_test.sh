#!/usr/bin/env bash
# The analysis of the unpacked zip under Wine: antena.exe runs the nec2c.exe beside it and
# reports the Linux build's figures (CSV and text, with the match, over ground, the cut list
# and the pattern plot); its help lists what it does. Then, with a stand-in in nec2c.exe's
# place: a simulator that hangs (and what it started) is ended at the time limit or at
# Ctrl-C, its folder gone, and with antena.exe killed outright (the folder it left is removed
# by the next run); and with no nec2c.exe beside antena.exe one clear line, whatever
# nec2c.exe the current folder or PATH hold.
# usage: analysis_test.sh WINDOWS_BUILD_DIR LINUX_ANTENA (Wine's environment already set)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine_env.sh"
dir=$(realpath "$1")
linux=$(realpath "$2")
compare=$here/../support/figures_compare.py
work=$(mktemp -d /tmp/antena-wine-analysis.XXXXXX)
trap 'rm -rf "$work"' EXIT
problems=0
fail() {
    echo "FAIL: $*" >&2
    problems=$((problems + 1))
}
# in_wine DIR PROGRAM ARG...: PROGRAM run in DIR under Wine, its exit status its own (started
# again only where Wine's loader gave up before it ran), for three minutes at most.
in_wine() {
    local dir=$1
    shift
    # shellcheck disable=SC2016 # expanded by the inner shell
    (cd "$dir" && timeout 180 bash -c 'source "$0" && wine_started "$@"' \
        "$here/../../scripts/wine_env.sh" "$@" </dev/null)
}

python3 -m zipfile -e "$dir"/antena-*-windows-x64.zip "$work/zip"
top=$(echo "$work"/zip/antena-*-windows-x64)
mkdir "$work/elsewhere"

# The user's temporary folder of this Wine prefix, where the runs make their folders; what an
# earlier, interrupted check may have left there goes first.
temp=$(winepath -u "$(in_wine "$work" cmd /c 'echo %TEMP%' | tr -d '\r')")
[ -d "$temp" ] || { echo "FAIL: no temporary folder $temp" >&2 && exit 1; }
leftovers() {
    find "$temp" -maxdepth 1 -name 'antena-nec-*' -print
}
find "$temp" -maxdepth 1 -name 'antena-nec-*' -exec rm -rf {} +

# The comparison itself must catch a figure moved by more than its last digit.
printf 'f,10.43,1.936\n' >"$work/a.csv"
printf 'f,10.45,1.936\n' >"$work/b.csv"
if python3 "$compare" "$work/a.csv" "$work/b.csv" moved >/dev/null 2>&1; then
    fail "the comparison takes 10.45 for 10.43"
fi

# analysis NAME ARG...: the same analysis by both builds, from another folder.
analysis() {
    local name=$1 status=0 wine_status=0
    shift
    (cd "$work/elsewhere" && "$linux" "$@" >"$work/$name.linux" 2>"$work/$name.linux-err") ||
        status=$?
    in_wine "$work/elsewhere" "$top/antena.exe" "$@" >"$work/$name.wine" \
        2>"$work/$name.wine-err" || wine_status=$?
    [ "$wine_status" -eq "$status" ] || fail "$name: antena.exe ended with $wine_status," \
        "the Linux build with $status: $(head -c 300 "$work/$name.wine-err")"
    grep -q $'\r$' "$work/$name.wine" || fail "$name: antena.exe's lines do not end in CRLF"
    sed -i 's/\r$//' "$work/$name.wine" "$work/$name.wine-err"
    cmp -s "$work/$name.wine-err" "$work/$name.linux-err" ||
        fail "$name: standard error differs: $(head -c 300 "$work/$name.wine-err")"
    python3 "$compare" "$work/$name.wine" "$work/$name.linux" "$name" ||
        fail "$name: antena.exe's figures are not the Linux build's"
}
analysis csv --analyze --csv 14.2 144.3
analysis report --analyze 14.2 144.3
analysis match --analyze --match --bandwidth --build-sheet 14.2
analysis ground --analyze --height 10 --ground 5,0.001 7.1
analysis imperial --analyze --match --build-sheet --units imperial 432.1
in_wine "$work/elsewhere" "$top/antena.exe" --analyze --pattern plot.svg 14.2 >/dev/null ||
    fail "antena.exe --pattern"
(cd "$work/elsewhere" && "$linux" --analyze --pattern linux.svg 14.2 >/dev/null)
if [ -f "$work/elsewhere/plot.svg" ]; then
    sed 's/\r$//' "$work/elsewhere/plot.svg" >"$work/plot.svg"
    python3 "$compare" "$work/plot.svg" "$work/elsewhere/linux.svg" pattern ||
        fail "antena.exe's pattern plot is not the Linux build's"
else
    fail "antena.exe --pattern wrote no plot"
fi

in_wine "$work/elsewhere" "$top/antena.exe" --help | tr -d '\r' >"$work/help"
for option in --analyze --match --height --ground --bandwidth --build-sheet --pattern \
    --timeout; do
    grep -q -- "^  $option" "$work/help" || fail "--help does not list $option"
done
grep -q '^  TMP, TEMP  ' "$work/help" || fail "--help does not say where nec2c.exe runs"
if grep -q -e '^  TMPDIR' -e '^  TERM' "$work/help"; then
    fail "--help lists the terminal's variables"
fi

[ -z "$(leftovers)" ] || fail "the runs left folders behind: $(leftovers)"

# A copy of the zip's folder with the stand-in as its nec2c.exe.
cp -r "$top" "$work/stand-in"
cp "$dir/windows/nec2c_stand_in.exe" "$work/stand-in/nec2c.exe"
export STAND_IN_LOG="$work/pids"
# gone: every process the stand-in logged has ended.
all_gone() {
    local ids
    mapfile -t ids <"$STAND_IN_LOG"
    [ "${#ids[@]}" -gt 0 ] || return 0
    in_wine "$work" "$work/stand-in/nec2c.exe" alive "${ids[@]}" >"$work/alive" ||
        fail "still running after the run: $(tr -d '\r' <"$work/alive" | grep alive)"
}

# A simulator that hangs, with a child that hangs too: ended at the limit, for each entry.
: >"$STAND_IN_LOG"
status=0
STAND_IN_MODE=spawn-hang in_wine "$work/elsewhere" "$work/stand-in/antena.exe" --timeout 0.5 \
    --analyze 14.2 7.1 >"$work/hang.out" 2>"$work/hang.err" || status=$?
[ "$status" -eq 1 ] || fail "a hung simulator: status $status"
for entry in 14.2 7.1; do
    grep -q "^antena: entry '$entry': nec2c did not finish within 5 s and was ended" \
        "$work/hang.err" || fail "a hung simulator on $entry: $(head -c 300 "$work/hang.err")"
done
[ "$(wc -l <"$STAND_IN_LOG")" -ge 4 ] || fail "the stand-in did not start its children"
all_gone
[ -z "$(leftovers)" ] || fail "a hung run left its folder: $(leftovers)"

# Ctrl-C while it hangs: the runs end what they started and remove their folders before the
# program ends. A start that Wine's loader gave up is tried again.
: >"$STAND_IN_LOG"
for attempt in 1 2 3; do
    (cd "$work/elsewhere" && STAND_IN_MODE=spawn-hang exec wine "$work/stand-in/antena.exe" \
        --analyze 14.2 </dev/null >"$work/ctrl-c.out" 2>"$work/ctrl-c.err") &
    program=$!
    for _ in $(seq 600); do
        [ "$(wc -l <"$STAND_IN_LOG")" -ge 2 ] || ! kill -0 "$program" 2>/dev/null && break
        sleep 0.1
    done
    if [ "$(wc -l <"$STAND_IN_LOG")" -ge 2 ]; then break; fi
    wait "$program" || true
    grep -q 'failed to map the shared user data' "$work/ctrl-c.err" ||
        fail "Ctrl-C: the stand-in never started: $(head -c 300 "$work/ctrl-c.err")"
done
kill -INT "$program"
status=0
timeout 30 tail --pid="$program" -f /dev/null || fail "Ctrl-C did not end the program"
wait "$program" || status=$?
[ "$status" -ne 0 ] || fail "Ctrl-C: the program said it succeeded"
all_gone
[ -z "$(leftovers)" ] || fail "Ctrl-C left a run's folder: $(leftovers)"

# Killed outright (as the task manager's End Process does) while it hangs: the job ends the
# simulator and its child with antena.exe, and the next run removes the folder left behind,
# once it is old enough never to be one just made (its times put an hour back).
: >"$STAND_IN_LOG"
(cd "$work/elsewhere" && STAND_IN_MODE=spawn-hang exec wine "$work/stand-in/antena.exe" \
    --analyze 14.2 </dev/null >/dev/null 2>"$work/killed.err") &
program=$!
for _ in $(seq 600); do
    [ "$(wc -l <"$STAND_IN_LOG")" -ge 2 ] || ! kill -0 "$program" 2>/dev/null && break
    sleep 0.1
done
if [ "$(wc -l <"$STAND_IN_LOG")" -ge 2 ]; then
    kill -KILL "$program"
    wait "$program" 2>/dev/null || true
    for _ in $(seq 100); do
        all_gone 2>/dev/null && break
        sleep 0.1
    done
    all_gone
    left=$(leftovers)
    [ -n "$left" ] || fail "a killed antena.exe left no folder: the next run's sweep was not tried"
    for folder in $left; do touch -d '1 hour ago' "$folder"; done
    in_wine "$work/elsewhere" "$top/antena.exe" --analyze 14.2 >/dev/null ||
        fail "the run after a killed one"
    [ -z "$(leftovers)" ] || fail "the next run left a killed run's folder: $(leftovers)"
else
    wait "$program" || true
    grep -q 'failed to map the shared user data' "$work/killed.err" ||
        fail "killed: the stand-in never started: $(head -c 300 "$work/killed.err")"
fi

# Ctrl-C while the optimiser searches with the real nec2c.exe: the best so far is reported,
# no run's folder is left, and the program then ends as Ctrl-C ends it (not with success).
(cd "$work/elsewhere" && exec wine "$top/antena.exe" --optimize 14.2 </dev/null \
    >"$work/optimize.out" 2>"$work/optimize.err") &
program=$!
for _ in $(seq 600); do
    [ -n "$(leftovers)" ] || ! kill -0 "$program" 2>/dev/null && break
    sleep 0.1
done
sleep 2
kill -INT "$program" 2>/dev/null || true
status=0
timeout 60 tail --pid="$program" -f /dev/null || fail "Ctrl-C did not end the optimiser"
wait "$program" || status=$?
[ "$status" -ne 0 ] || fail "Ctrl-C during --optimize: the program said it succeeded"
if ! grep -q 'warning: stopped after [0-9]* runs: the best so far' "$work/optimize.out" ||
    ! grep -q 'Five-element Yagi for 14.2 MHz, retuned on the same boom' "$work/optimize.out"; then
    fail "Ctrl-C during --optimize: no best so far: $(tail -c 400 "$work/optimize.out")"
fi
[ "$(tr -d '\r' <"$work/optimize.err")" = "antena: entry '14.2': stopped before the goals were met" ] ||
    fail "Ctrl-C during --optimize: $(head -c 300 "$work/optimize.err")"
[ -z "$(leftovers)" ] || fail "Ctrl-C during --optimize left a run's folder: $(leftovers)"

# No nec2c.exe beside antena.exe: one line, status 1, and the nec2c.exe of the current folder
# and of PATH never run.
cp -r "$top" "$work/missing"
rm "$work/missing/nec2c.exe"
mkdir "$work/on-path"
cp "$dir/windows/nec2c_stand_in.exe" "$work/elsewhere/nec2c.exe"
cp "$dir/windows/nec2c_stand_in.exe" "$work/on-path/nec2c.exe"
: >"$STAND_IN_LOG"
status=0
WINEPATH=$(winepath -w "$work/on-path") STAND_IN_MODE=copy \
    in_wine "$work/elsewhere" "$work/missing/antena.exe" --analyze 14.2 7.1 \
    >"$work/missing.out" 2>"$work/missing.err" || status=$?
[ "$status" -eq 1 ] || fail "no nec2c.exe: status $status"
[ ! -s "$work/missing.out" ] || fail "no nec2c.exe: something on standard output"
expected='antena: nec2c.exe is missing: it belongs beside antena.exe, as the zip holds them'
expected+=' (unpack the whole zip into one folder)'
[ "$(tr -d '\r' <"$work/missing.err")" = "$expected" ] ||
    fail "no nec2c.exe: $(head -c 300 "$work/missing.err")"
[ ! -s "$STAND_IN_LOG" ] || fail "a nec2c.exe of the current folder or PATH ran"

[ "$problems" -eq 0 ] || exit 1
echo "the zip's analysis under Wine: the Linux build's figures; hung and missing simulators"
