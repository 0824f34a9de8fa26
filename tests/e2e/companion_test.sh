#!/usr/bin/env bash
# What the companion program writes stays: a resize while it runs brings no repaint, and after
# the end the terminal's cursor is where the companion left it, so the shell's prompt comes
# below its output instead of over its first line.
source "$(dirname "$0")/lib.sh"

cat >"$work/datos.com" <<'COMPANION'
#!/bin/sh
echo "datos: linea uno"
echo "datos: linea dos"
sleep 1
COMPANION
chmod +x "$work/datos.com"

start_program
wait_for "Frecuencia en Mhz...?"
keys 1 4 . 2 Enter
wait_for "17.352  m"
keys x
wait_for "( S:Seguir  T:Terminar )..."
keys T
wait_for "datos: linea dos"
tmux -L "$sock" resize-window -t e2e -x 100 -y 30
expect_restored
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
expect_row 1 1 "73 Dx de QX7RB...."
expect_row 2 1 "datos: linea uno"
expect_row 3 1 "datos: linea dos"
# Rows count from 0 here: the cursor stands at the start of row 4, below the companion.
cursor=$(tmux -L "$sock" display-message -p -t e2e '#{cursor_x},#{cursor_y}')
[ "$cursor" = "0,3" ] || fail "cursor at $cursor after the end, not below the companion's output"
echo "companion: ok"
