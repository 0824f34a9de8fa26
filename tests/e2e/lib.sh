#!/usr/bin/env bash
# Helpers for driving the real binary in a private tmux server at 80 x 25.
set -euo pipefail

bin=$(realpath "$1")
src=$(realpath "$2")
work=$(mktemp -d /tmp/antena-e2e.XXXXXX)
sock="antena-e2e-$$"
# A name of its own, so that signals sent by this test reach only its own process.
exe="$work/antena-under-test-$$"
ln -s "$bin" "$exe"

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
"$exe"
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
        env -u COLORTERM TERM=xterm-256color ANTENA_MUTE=1 COMSPEC=/bin/sh PATH="$work:$PATH" \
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
    python3 "$src/tests/e2e/screen_check.py" "$work/capture" "$drawing" "$@" >&2 ||
        fail "screen differs from the drawing with the program's texts"
}
# Row N padded to 80 columns (capture-pane drops trailing blanks).
row() { printf '%-80s' "$(screen_text | sed -n "${1}p")"; }
keys() { tmux -L "$sock" send-keys -t e2e "$@"; }

# wait_for TEXT [SECONDS]: until TEXT is on the screen.
wait_for() {
    local deadline=$((SECONDS + ${2:-10}))
    while ! screen_text | grep -qF -- "$1"; do
        [ $SECONDS -lt $deadline ] || fail "timed out waiting for '$1'"
        sleep 0.05
    done
}

# wait_file FILE [SECONDS]: until FILE exists.
wait_file() {
    local deadline=$((SECONDS + ${2:-10}))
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
