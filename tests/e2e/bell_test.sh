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
    sleep 0.6 # the beep begins within a player tick
    keys C-c
    expect_restored
    cat "$work/output"
}

# No driver of that name: the device cannot be opened and the timer plays the notes.
if ! refused_entry_output ANTENA_MUTE=0 SDL_AUDIODRIVER=no-such-driver | grep -q $'\a'; then
    fail "no bell without an audio device"
fi
if refused_entry_output ANTENA_MUTE=1 | grep -q $'\a'; then
    fail "a bell although silence was asked for"
fi
echo "bell: ok"
