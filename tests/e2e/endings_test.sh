#!/usr/bin/env bash
# The terminal is left as it was found whatever way the program ends.
source "$(dirname "$0")/lib.sh"

run_case() { # NAME, then the steps as a function
    tmux -L "$sock" kill-server 2>/dev/null || true
    rm -f "$work"/stty.* "$work/status"
    start_program
    wait_for "Frecuencia en Mhz...?"
    "$2"
    expect_restored
    echo "$1: status $(cat "$work/status")"
}

ctrl_c() { keys C-c; }
ctrl_backslash() { keys 'C-\'; }
terminate() { pkill -TERM -f "$exe" || fail "no process to signal"; }
hang_up() { pkill -HUP -f "$exe" || fail "no process to signal"; }
fatal_report() {
    keys 1E-37 Enter
    wait_for "Frecuencia en Mhz...?" # the trap brought the drawing back
    sleep 0.3
    keys 1E-37 Enter
    wait_for "Error 6  at pgm-ctr:"
}

run_case ctrl-c ctrl_c
[ "$(cat "$work/status")" = 130 ] || fail "Ctrl-C status"
run_case ctrl-backslash ctrl_backslash
[ "$(cat "$work/status")" = 131 ] || fail "Ctrl-\\ status"
run_case sigterm terminate
[ "$(cat "$work/status")" = 143 ] || fail "SIGTERM status"
run_case sighup hang_up
[ "$(cat "$work/status")" = 129 ] || fail "SIGHUP status"
run_case fatal fatal_report
[ "$(cat "$work/status")" = 0 ] || fail "fatal report status"
line=$(row 21)
[[ "$line" == "Error 6  at pgm-ctr: "[0-9]*" " ]] || fail "fatal report row 21: '$line'"
echo "endings: ok"
