#!/usr/bin/env bash
# A whole 14.2 MHz dialogue: drawing, entry, results in their colours, the choice, and the
# companion program's output under the farewell line after the end.
source "$(dirname "$0")/lib.sh"

cat >"$work/datos.com" <<'COMPANION'
#!/bin/sh
echo "datos: linea uno"
echo "datos: linea dos"
COMPANION
chmod +x "$work/datos.com"

results=("${results_14_2[@]}")

start_program
wait_for "Frecuencia en Mhz...?"
expect_screen "${credit[@]}" 19:50:11:"Frecuencia en Mhz...? "
expect_row 19 50 "Frecuencia en Mhz...? "
expect_row 22 54 "Ramiro Quintal"
expect_row 22 70 "QX7RB"

keys 1 4 . 2
wait_for "Mhz...? 14.2"
keys Enter
wait_for "17.352  m"
expect_row 1 58 "  10.563  m"
expect_row 3 58 "   4.141  m"
expect_row 5 58 "  10.070  m"
expect_row 7 58 "   4.141  m"
expect_row 9 58 "   9.718  m"
expect_row 11 58 "   4.141  m"
expect_row 13 58 "   9.437  m"
expect_row 15 58 "   4.930  m"
expect_row 17 58 "   9.296  m"
expect_row 21 37 "17.352  m"
expect_row 22 38 "56 mm"
expect_row 23 38 "6.97 m"
expect_row 19 50 "Frecuencia en Mhz...? 14.2"
expect_screen "${credit[@]}" "${results[@]}" 19:50:11:"Frecuencia en Mhz...? 14.2"

# Colours: lengths cyan, gaps light green, the rest light cyan (16-colour mode).
colour=$(screen_colour)
grep -qE $'\e\\[36m  10\\.563  m' <<<"$colour" || fail "length150 not cyan"
grep -qE $'\e\\[92m   4\\.141  m' <<<"$colour" || fail "gap588 not light green"
grep -qE $'\e\\[96m17\\.352  m' <<<"$colour" || fail "overall length not light cyan"

keys x
wait_for "( S:Seguir  T:Terminar )..."
expect_row 19 50 "( S:Seguir  T:Terminar )...    "
expect_screen "${credit[@]}" "${results[@]}" 19:50:11:"( S:Seguir  T:Terminar )...    "
keys q # refused: the choice stays
sleep 0.2
expect_row 19 50 "( S:Seguir  T:Terminar )..."
keys T
wait_for "datos: linea dos"
expect_restored
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
expect_row 1 1 "73 Dx de QX7RB...."
expect_row 2 1 "datos: linea uno"
expect_row 3 1 "datos: linea dos"
[ -z "$(screen_text | sed -n '4,25p' | tr -d ' ')" ] || fail "stray text below the companion"
echo "dialogue: ok"
