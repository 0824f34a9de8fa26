#!/usr/bin/env bash
# The Windows edition's whole dialogue under Wine in a real terminal (tmux, 80 x 25): the
# drawing found beside the executable, the 14.2 MHz results at their places and in their
# colours, a refused key, the farewell and the companion program run through cmd; then
# Ctrl-C at the prompt, which ends the program with the console given back.
# usage: dialogue_test.sh BUILD_DIR SOURCE_DIR (Wine's environment already set)
set -euo pipefail

build=$(realpath "$1")
src=$(realpath "$2")
exe="$build/antena.exe"
work=$(mktemp -d /tmp/antena-wine-e2e.XXXXXX)
sock="antena-wine-e2e-$$"
cleanup() {
    tmux -L "$sock" kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- screen:" >&2
    tmux -L "$sock" capture-pane -p -t e2e >&2 2>/dev/null || true
    exit 1
}
screen_text() { tmux -L "$sock" capture-pane -p -t e2e; }
row() { printf '%-80s' "$(screen_text | sed -n "${1}p")"; }
keys() { tmux -L "$sock" send-keys -t e2e "$@"; }
wait_for() { # TEXT [SECONDS]
    local deadline=$((SECONDS + ${2:-20}))
    while ! screen_text | grep -qF -- "$1"; do
        [ $SECONDS -lt $deadline ] || fail "timed out waiting for '$1'"
        sleep 0.1
    done
}
wait_file() { # FILE [SECONDS]
    local deadline=$((SECONDS + ${2:-20}))
    while [ ! -s "$1" ]; do
        [ $SECONDS -lt $deadline ] || fail "timed out waiting for $1"
        sleep 0.1
    done
}
expect_row() { # ROW COLUMN TEXT
    local line
    line=$(row "$1")
    [ "${line:$(($2 - 1)):${#3}}" = "$3" ] ||
        fail "row $1 column $2: want '$3', have '${line:$(($2 - 1)):${#3}}'"
}
expect_cursor() { # VISIBLE [ROW COLUMN]: the terminal's cursor, shown (1) or hidden (0), and where
    local want="$1${2:+ $(($3 - 1)) $(($2 - 1))}" format='#{cursor_flag}'
    [ $# -gt 1 ] && format='#{cursor_flag} #{cursor_x} #{cursor_y}'
    local deadline=$((SECONDS + 10)) have
    while have=$(tmux -L "$sock" display-message -p -t e2e "$format") && [ "$have" != "$want" ]; do
        [ $SECONDS -lt $deadline ] || fail "cursor: want '$want' (shown x y), have '$have'"
        sleep 0.1
    done
}
expect_screen() { # [ROW:COLUMN:ATTRIBUTE:TEXT...]: every cell the drawing's or the text's
    tmux -L "$sock" capture-pane -p -e -N -t e2e >"$work/capture"
    python3 "$src/tests/e2e/screen_check.py" --default-foreground=7 "$work/capture" "$build/antena1.cdr" "$@" >&2 ||
        fail "screen differs from the drawing with the program's texts"
}

# start_program: antena.exe from the work directory (no drawing there: it is found beside
# the executable), its exit status and the terminal settings before and after recorded.
start_program() {
    rm -f "$work"/status "$work"/stty.*
    cat >"$work/session.sh" <<SCRIPT
stty -g >"$work/stty.before"
wine "$exe"
echo \$? >"$work/status"
stty -g >"$work/stty.after"
exec sleep 600
SCRIPT
    tmux -L "$sock" -f /dev/null new-session -d -s e2e -x 80 -y 25 -c "$work" \
        env ANTENA_MUTE=1 TERM=xterm-256color bash --norc --noprofile "$work/session.sh"
    tmux -L "$sock" set-option -g status off
}

# The companion program: a console program the interpreter finds as datos.com.
cp "$build/windows/datos_stub.exe" "$work/datos.com"

credit=(22:54:11:"Ramiro Quintal" 22:70:11:QX7RB)
results=(17:58:3:"   9.296  m" 15:58:10:"   4.930  m" 13:58:3:"   9.437  m"
         11:58:10:"   4.141  m" 9:58:3:"   9.718  m" 7:58:10:"   4.141  m"
         5:58:3:"  10.070  m" 3:58:10:"   4.141  m" 1:58:3:"  10.563  m"
         21:37:11:"17.352  m" 22:38:11:"56 mm" 23:38:11:"6.97 m")

start_program
wait_for "Frecuencia en Mhz...?" 60
expect_screen "${credit[@]}" 19:50:11:"Frecuencia en Mhz...? "
# Shown while the line is read, where the typing goes.
expect_cursor 1 19 72

keys 1 4 , BSpace . 2
wait_for "Mhz...? 14.2"
expect_cursor 1 19 76
keys Enter
wait_for "17.352  m"
expect_row 1 58 "  10.563  m"
expect_row 5 58 "  10.070  m"
expect_row 15 58 "   4.930  m"
expect_row 23 38 "6.97 m"
expect_screen "${credit[@]}" "${results[@]}" 19:50:11:"Frecuencia en Mhz...? 14.2"
expect_cursor 0 # hidden while the program waits for any key

keys x
wait_for "( S:Seguir  T:Terminar )..."
expect_screen "${credit[@]}" "${results[@]}" 19:50:11:"( S:Seguir  T:Terminar )...    "
keys q # refused: a beep, and the choice stays
sleep 0.5
expect_screen "${credit[@]}" "${results[@]}" 19:50:11:"( S:Seguir  T:Terminar )...    "
keys T
wait_file "$work/status"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), want 0"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal settings changed"
# The farewell, and under it what the companion program wrote through cmd.
farewell=$(screen_text | grep -n '^73 Dx de QX7RB\.\.\.\.$' | head -1 | cut -d: -f1)
[ -n "$farewell" ] || fail "no farewell line"
[ "$(screen_text | sed -n "$((farewell + 1))p")" = "datos: linea uno" ] || fail "companion's first line"
[ "$(screen_text | sed -n "$((farewell + 2))p")" = "datos: linea dos" ] || fail "companion's second line"
tmux -L "$sock" kill-server

# Ctrl-C at the prompt ends the program at once, with the console given back.
start_program
wait_for "Frecuencia en Mhz...?" 60
keys 7
wait_for "Mhz...? 7"
keys C-c
wait_file "$work/status"
status=$(cat "$work/status")
[ "$status" != 0 ] || fail "Ctrl-C ended with status 0"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal settings changed after Ctrl-C"
expect_cursor 1
tmux -L "$sock" kill-server

# A second overflow after the trap has taken the first ends with the fatal report, and an
# error is no success.
start_program
wait_for "Frecuencia en Mhz...?" 60
keys 1E-37 Enter
wait_for "Frecuencia en Mhz...?" # the trap brought the drawing back
sleep 0.3
keys 1E-37 Enter
wait_for "Error 6  at pgm-ctr:"
wait_file "$work/status"
[ "$(cat "$work/status")" = 1 ] || fail "fatal report ended with status $(cat "$work/status"), want 1"
cmp -s "$work/stty.before" "$work/stty.after" || fail "terminal settings changed after the fatal report"
echo "Windows dialogue under Wine: passed"
