#!/usr/bin/env bash
# What a terminal or a user may send that is no entry: reply strings typed into the prompt, a
# key whose character code page 437 lacks, and a drawing file that is a FIFO.
source "$(dirname "$0")/lib.sh"

raw() { # types bytes exactly as a terminal sends them
    local bytes
    bytes=$(printf '%b' "$1" | od -An -tx1 -v)
    # shellcheck disable=SC2086
    tmux -L "$sock" send-keys -t e2e -H $bytes
}

# Terminal replies (OSC colour, DCS status, APC, 8-bit OSC, X10 mouse) arriving at the prompt
# leave no byte in the entry: only the typed 14.2 is read.
echo "case reply strings" >&2
start_program
wait_for "Frecuencia en Mhz...?"
# shellcheck disable=SC2016 # the bytes as typed, $ among them
raw '\e]11;rgb:1234/5678/9abc\a1\eP1$r0;1m\e\\4\e_Gi=31;OK\e\\.\x9d0;title\x9c2\e[M !!'
wait_for "Mhz...? 14.2"
expect_row 19 50 "Frecuencia en Mhz...? 14.2   "
keys Enter
wait_for "17.352  m"
keys C-c
expect_restored

# A key press of a character code page 437 lacks (the euro sign) ends the wait after the
# results, and at the choice it is refused with a beep (the bell, as no device opens).
echo "case euro key" >&2
tmux -L "$sock" kill-server 2>/dev/null || true
start_program ANTENA_MUTE=0 SDL_AUDIODRIVER=no-such-driver
wait_for "Frecuencia en Mhz...?"
raw '\xe2\x82\xac'
keys 1 4 Enter
wait_for "Mhz...? 14"
expect_row 19 50 "Frecuencia en Mhz...? 14 " # the editor ignored it
wait_for "17.600  m" # 246.4 m MHz of gaps over 14 MHz
sleep 1.5 # the chime has ended: a bell from now on is the refusal
raw '\xe2\x82\xac'
wait_for "( S:Seguir  T:Terminar )..."
tmux -L "$sock" pipe-pane -o -t e2e "cat >>'$work/output'"
: >"$work/output"
raw '\xe2\x82\xac'
deadline=$((SECONDS + 3))
while ! grep -q $'\a' "$work/output" && [ $SECONDS -lt $deadline ]; do sleep 0.05; done
grep -q $'\a' "$work/output" || fail "no beep for the euro key at the choice"
expect_row 19 50 "( S:Seguir  T:Terminar )..."
keys C-c
expect_restored

# antena1.cdr is a FIFO nobody writes: not a screen image (54), at once, never a hang. The
# interactive program traps the first failure and ends with the fatal report on the second.
echo "case fifo drawing" >&2
tmux -L "$sock" kill-server 2>/dev/null || true
mkfifo "$work/antena1.cdr"
start_program
wait_for "Error 54  at pgm-ctr:" 5
expect_restored
( cd "$work" && timeout 5 "$exe" 14.2 >"$work/print.out" 2>"$work/print.err" ) && status=0 || status=$?
[ "$status" = 1 ] || fail "print mode with a FIFO drawing: status $status"
grep -q "error 54" "$work/print.err" || fail "print mode: no error 54 ($(cat "$work/print.err"))"
rm "$work/antena1.cdr"
echo "hostile input: ok"
