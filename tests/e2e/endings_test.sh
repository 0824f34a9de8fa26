#!/usr/bin/env bash
# The terminal is left as it was found whatever way the program ends.
source "$(dirname "$0")/lib.sh"

run_case() { # NAME, then the steps as a function
    echo "case $1" >&2
    tmux -L "$sock" kill-server 2>/dev/null || true
    rm -f "$work"/stty.* "$work/status"
    start_program
    wait_for "Frecuencia en Mhz...?"
    "$2"
    expect_restored
    echo "$1: status $(cat "$work/status")"
}

ctrl_c() { keys C-c; }
ctrl_backslash() { keys "C-\\"; }
terminate() { pkill -TERM -f "$exe" || fail "no process to signal"; }
hang_up() { pkill -HUP -f "$exe" || fail "no process to signal"; }
fatal_report() {
    keys 1E-37 Enter
    wait_for "Frecuencia en Mhz...?" # the trap brought the drawing back
    sleep 0.3
    keys 1E-37 Enter
    wait_for "Error 6  at pgm-ctr:"
}

# Ctrl-Z: the terminal is given back while stopped; resuming takes it again and repaints.
suspend_and_resume() {
    local tty
    tty=$(tmux -L "$sock" display-message -p -t e2e '#{pane_tty}')
    keys C-z
    wait_file "$work/stty.stopped"
    cmp -s "$work/stty.before" "$work/stty.stopped" || fail "terminal not restored while stopped"
    printf '\033[2J\033[Hscribbled over while stopped' >"$tty"
    touch "$work/resume"
    wait_for "Frecuencia en Mhz...?"
    sleep 0.2
    grep -q scribbled <<<"$(screen_text)" && fail "no repaint after resume"
    [ "$(stty -g <"$tty")" != "$(cat "$work/stty.before")" ] || fail "raw mode not taken back"
    keys 1 4 . 2 Enter
    wait_for "17.352  m"
    keys C-c
}

run_case suspend suspend_and_resume
pgrep -f "$exe" >/dev/null && fail "still running after Ctrl-C"
run_case ctrl-c ctrl_c
[ "$(cat "$work/status")" = 130 ] || fail "Ctrl-C status"
run_case ctrl-backslash ctrl_backslash
[ "$(cat "$work/status")" = 131 ] || fail "Ctrl-\\ status"
run_case sigterm terminate
[ "$(cat "$work/status")" = 143 ] || fail "SIGTERM status"
run_case sighup hang_up
[ "$(cat "$work/status")" = 129 ] || fail "SIGHUP status"
run_case fatal fatal_report
[ "$(cat "$work/status")" = 1 ] || fail "fatal report status (an error is no success)"
line=$(row 21)
[[ "$line" == "Error 6  at pgm-ctr: "[0-9]*" " ]] || fail "fatal report row 21: '$line'"
echo "endings: ok"
