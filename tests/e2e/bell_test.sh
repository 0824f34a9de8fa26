#!/usr/bin/env bash
# Without an audio device a refused entry still rings: the terminal's bell sounds when the
# beep begins. Asked to be silent, nothing rings.
source "$(dirname "$0")/lib.sh"

refused_entry_output() { # prints what the program wrote to the terminal for a refused entry
    tmux -L "$sock" kill-server 2>/dev/null || true
    start_program "$@"
    wait_for "Frecuencia en Mhz...?"
    tmux -L "$sock" pipe-pane -o -t e2e "cat >>'$work/output'"
    : >"$work/output"
    keys 0 Enter
    # The beep begins within a player tick; give a slow machine time, stop early on the bell.
    local deadline=$((SECONDS + 3))
    while ! grep -q $'\a' "$work/output" && [ $SECONDS -lt $deadline ]; do sleep 0.05; done
    keys C-c
    expect_restored
    cat "$work/output"
}

# No driver of that name: the device cannot be opened and the timer plays the notes.
# (Not in a pipeline: a failure inside must end the test.)
refused_entry_output ANTENA_MUTE=0 SDL_AUDIODRIVER=no-such-driver >"$work/unmuted"
grep -q $'\a' "$work/unmuted" || fail "no bell without an audio device"
refused_entry_output ANTENA_MUTE=1 >"$work/muted"
grep -q $'\a' "$work/muted" && fail "a bell although silence was asked for"
echo "bell: ok"
