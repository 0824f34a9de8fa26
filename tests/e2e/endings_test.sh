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

# After an ending signal the screen stays, and the cursor is shown at the start of the line
# below it, where the shell goes on: on 25 rows a line end from the last one scrolls the
# screen up by one (the prompt's row 19 is then row 18). below_the_screen [WORD]: the shell's
# job message with WORD (Quit, Terminated, Hangup) starts at column 1 of that line, below
# the drawing, scrolling it further.
below_the_screen() {
    expect_cursor 1 25 1
    local prompt=0 r
    for r in $(seq 1 25); do
        [ "$(row "$r" | cut -c 50-71)" = "Frecuencia en Mhz...? " ] && prompt=$r
    done
    [ "$prompt" -gt 0 ] || fail "the screen's prompt row is gone"
    if [ $# -eq 0 ]; then
        [ "$prompt" = 18 ] || fail "the prompt on row $prompt, not 18"
        return
    fi
    local below=$((prompt + 7))
    [ "$(screen_text | sed -n "1,$((below - 1))p" | grep -c -- "$1")" = 0 ] ||
        fail "'$1' written into the screen"
    [ "$(row "$below" | cut -c 1)" != " " ] || fail "row $below (below the screen) is blank"
    screen_text | sed -n "${below},\$p" | tr -d '\n' | grep -q -- "$1" ||
        fail "no '$1' below the screen"
}

run_case suspend suspend_and_resume
pgrep -f "$exe" >/dev/null && fail "still running after Ctrl-C"
expect_cursor 1 25 1
expect_row 20 37 "17.352  m"
run_case ctrl-c ctrl_c
[ "$(cat "$work/status")" = 130 ] || fail "Ctrl-C status"
below_the_screen
run_case ctrl-backslash ctrl_backslash
[ "$(cat "$work/status")" = 131 ] || fail "Ctrl-\\ status"
below_the_screen Quit
run_case sigterm terminate
[ "$(cat "$work/status")" = 143 ] || fail "SIGTERM status"
below_the_screen Terminated
run_case sighup hang_up
[ "$(cat "$work/status")" = 129 ] || fail "SIGHUP status"
below_the_screen Hangup

# On a taller terminal nothing scrolls: the screen stays as it was, the cursor on row 26.
taller_then_ctrl_c() {
    tmux -L "$sock" resize-window -t e2e -x 80 -y 30
    wait_for "Frecuencia en Mhz...?"
    sleep 0.3 # the repaint after the resize
    keys 1 4 . 2 Enter
    wait_for "17.352  m"
    keys C-c
}
run_case taller taller_then_ctrl_c
[ "$(cat "$work/status")" = 130 ] || fail "Ctrl-C status on 30 rows"
expect_cursor 1 26 1
expect_screen "${credit[@]}" 19:50:11:"Frecuencia en Mhz...? 14.2" "${results_14_2[@]}"
run_case fatal fatal_report
[ "$(cat "$work/status")" = 1 ] || fail "fatal report status (an error is no success)"
line=$(row 21)
[[ "$line" == "Error 6  at pgm-ctr: "[0-9]*" " ]] || fail "fatal report row 21: '$line'"
echo "endings: ok"
