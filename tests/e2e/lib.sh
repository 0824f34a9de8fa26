#!/usr/bin/env bash
# Helpers for driving the real binary in a private tmux server at 80 x 25.
# source lib.sh BINARY SOURCE_DIR. Set before sourcing, for another edition:
#   launcher         the command that runs BINARY (e.g. wine); the binary is then run where
#                    it lies, as it finds its drawing beside itself
#   wait_seconds     how long wait_for and wait_file wait by default (10)
set -euo pipefail

bin=$(realpath "$1")
src=$(realpath "$2")
work=$(mktemp -d /tmp/antena-e2e.XXXXXX)
sock="antena-e2e-$$"
launcher=${launcher:-}
wait_seconds=${wait_seconds:-10}
if [ -n "$launcher" ]; then
    exe=$bin
else
    # A name of its own, so that signals sent by this test reach only its own process.
    exe="$work/antena-under-test-$$"
    ln -s "$bin" "$exe"
fi
# The session's environment besides TERM and ANTENA_MUTE: the companion found through
# /bin/sh in the work directory. Another edition may set its own after sourcing.
session_env=(COMSPEC=/bin/sh PATH="$work:$PATH")
# Options of screen_check.py, e.g. the colour a terminal shows for "default".
screen_check_options=()

# The 14.2 MHz dialogue's screen: the credit line, and the results (ROW:COLUMN:ATTRIBUTE:TEXT).
# shellcheck disable=SC2034 # for the tests that source this file
credit=(22:54:11:"Ramiro Quintal" 22:70:11:QX7RB)
# shellcheck disable=SC2034
results_14_2=(17:58:3:"   9.296  m" 15:58:10:"   4.930  m" 13:58:3:"   9.437  m"
              11:58:10:"   4.141  m" 9:58:3:"   9.718  m" 7:58:10:"   4.141  m"
              5:58:3:"  10.070  m" 3:58:10:"   4.141  m" 1:58:3:"  10.563  m"
              21:37:11:"17.352  m" 22:38:11:"56 mm" 23:38:11:"6.97 m")

cleanup() {
    tmux -L "$sock" kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- screen:" >&2
    tmux -L "$sock" capture-pane -p -t e2e 2>/dev/null >&2 || true
    exit 1
}

# start_program [ENV=VALUE...]: runs the program in the pane from the work directory, as a
# job of a shell with job control, recording the terminal settings before and after it and
# its exit status; then the pane stays as the program left it. When the program is stopped
# the shell records the terminal settings in stty.stopped and resumes it (fg) once the
# file "resume" appears.
start_program() {
    rm -f "$work"/stty.* "$work/status" "$work/resume"
    # The trap (not an ignore, which the program would inherit) keeps the shell going when
    # its job ends by Ctrl-C or Ctrl-\.
    cat >"$work/session.sh" <<SCRIPT
set -m
trap : INT QUIT
stty -g >"$work/stty.before"
$launcher "$exe"
status=\$?
while [ \$status = 148 ]; do # stopped by Ctrl-Z
    stty -g >"$work/stty.stopped"
    while [ ! -e "$work/resume" ]; do sleep 0.05; done
    rm -f "$work/resume" "$work/stty.stopped"
    fg %% >/dev/null
    status=\$?
done
echo \$status >"$work/status"
stty -g >"$work/stty.after"
exec sleep 600
SCRIPT
    tmux -L "$sock" -f /dev/null new-session -d -s e2e -x 80 -y 25 -c "$work" \
        env -u COLORTERM TERM=xterm-256color ANTENA_MUTE=1 "${session_env[@]}" \
        "$@" bash --norc --noprofile "$work/session.sh"
    tmux -L "$sock" set-option -g escape-time 0
    tmux -L "$sock" set-option -g status off
}

# finished: the program has ended and the terminal settings are as they were before it.
expect_restored() {
    wait_file "$work/stty.after" 15
    cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal settings changed"
}

screen_text() { tmux -L "$sock" capture-pane -p -t e2e; }
screen_colour() { tmux -L "$sock" capture-pane -p -e -N -t e2e; }
drawing="$(dirname "$bin")/antena1.cdr"
# expect_screen [ROW:COLUMN:ATTRIBUTE:TEXT...]: every cell is the drawing's, or the text's.
expect_screen() {
    screen_colour >"$work/capture"
    python3 "$src/tests/e2e/screen_check.py" "${screen_check_options[@]}" "$work/capture" \
        "$drawing" "$@" >&2 ||
        fail "screen differs from the drawing with the program's texts"
}
# Row N padded to 80 columns (capture-pane drops trailing blanks).
row() { printf '%-80s' "$(screen_text | sed -n "${1}p")"; }
keys() { tmux -L "$sock" send-keys -t e2e "$@"; }

# wait_for TEXT [SECONDS]: until TEXT is on the screen. (grep -q on a pipe would end early,
# and the broken pipe count as "not there" under pipefail.)
wait_for() {
    local deadline=$((SECONDS + ${2:-$wait_seconds}))
    while ! grep -qF -- "$1" <<<"$(screen_text)"; do
        [ $SECONDS -lt $deadline ] || fail "timed out waiting for '$1'"
        sleep 0.05
    done
}

# wait_file FILE [SECONDS]: until FILE exists.
wait_file() {
    local deadline=$((SECONDS + ${2:-$wait_seconds}))
    while [ ! -s "$1" ]; do
        [ $SECONDS -lt $deadline ] || fail "timed out waiting for $1"
        sleep 0.05
    done
}

expect_row() { # ROW COLUMN TEXT: TEXT stands on ROW from COLUMN on
    local line
    line=$(row "$1")
    [ "${line:$(($2 - 1)):${#3}}" = "$3" ] || fail "row $1 column $2: want '$3', have '${line:$(($2 - 1)):${#3}}'"
}

# expect_cursor VISIBLE [ROW COLUMN]: the terminal's cursor shown (1) or hidden (0), and where.
expect_cursor() {
    local want="$1${2:+ $(($3 - 1)) $(($2 - 1))}" format='#{cursor_flag}'
    [ $# -gt 1 ] && format='#{cursor_flag} #{cursor_x} #{cursor_y}'
    local deadline=$((SECONDS + wait_seconds)) have
    while have=$(tmux -L "$sock" display-message -p -t e2e "$format") && [ "$have" != "$want" ]; do
        [ $SECONDS -lt $deadline ] || fail "cursor: want '$want' (shown x y), have '$have'"
        sleep 0.05
    done
}
