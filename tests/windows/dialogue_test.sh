#!/usr/bin/env bash
# The Windows edition's whole dialogue under Wine in a real terminal (tmux, 80 x 25): the
# drawing found beside the executable, the 14.2 MHz results at their places and in their
# colours, a refused key, the farewell and the companion program run through cmd; then
# Ctrl-C at the prompt, which ends the program with the console given back.
# usage: dialogue_test.sh BUILD_DIR SOURCE_DIR (Wine's environment already set)
build=$(realpath "$1")
# Run where it lies (the drawing is beside it, not in the work directory), under Wine, whose
# start is slower; Wine's own environment, and the colour its console shows for "default".
launcher=wine
wait_seconds=20
source "$(realpath "$2")/tests/e2e/lib.sh" "$build/antena.exe" "$2"
session_env=()
screen_check_options=(--default-foreground=7)

# The companion program: a console program the interpreter finds as datos.com.
cp "$build/windows/datos_stub.exe" "$work/datos.com"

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
expect_screen "${credit[@]}" "${results_14_2[@]}" 19:50:11:"Frecuencia en Mhz...? 14.2"
expect_cursor 0 # hidden while the program waits for any key

keys x
wait_for "( S:Seguir  T:Terminar )..."
expect_screen "${credit[@]}" "${results_14_2[@]}" 19:50:11:"( S:Seguir  T:Terminar )...    "
keys q # refused: a beep, and the choice stays
sleep 0.5
expect_screen "${credit[@]}" "${results_14_2[@]}" 19:50:11:"( S:Seguir  T:Terminar )...    "
keys T
wait_file "$work/status"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), want 0"
expect_restored
# The farewell, and under it what the companion program wrote through cmd.
farewell=$(grep -m1 -n '^73 Dx de QX7RB\.\.\.\.$' <<<"$(screen_text)" | cut -d: -f1 || true)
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
expect_restored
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
expect_restored
echo "Windows dialogue under Wine: passed"
