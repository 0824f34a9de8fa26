#!/usr/bin/env bash
# Sourced: a quiet Wine with its prefix inside the given build tree, created once there.
# wine_prefix_ready BUILD_DIR
wine_prefix_ready() {
    export WINEPREFIX="$1/wine"
    # Quiet, but for the memory manager's errors: the one that says why a process never
    # started (see wine_started below).
    export WINEDEBUG=-all,err+virtual
    # No Mono or Gecko installer dialogs: the prefix only runs console programs.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    export WINEARCH=win64
    unset DISPLAY WAYLAND_DISPLAY
    if [ ! -f "$WINEPREFIX/.antena-ready" ]; then
        rm -rf "$WINEPREFIX"
        if ! timeout 300 wineboot -i >"$1/wineboot.log" 2>&1 ||
           ! timeout 120 wineserver -w; then
            cat "$1/wineboot.log" >&2
            echo "could not create the Wine prefix in $WINEPREFIX" >&2
            return 1
        fi
        # No audio driver: what CI machines have, and Wine's ALSA driver would otherwise
        # print its complaints about a missing card onto the console under test.
        wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d '' /f >>"$1/wineboot.log" 2>&1
        timeout 120 wineserver -w
        touch "$WINEPREFIX/.antena-ready"
    fi
}

# wine_started PROGRAM [ARG...]: PROGRAM under Wine, its standard output and error passed on
# once it has ended, and its exit status returned. Now and then (a few times in a thousand
# starts, more often on a loaded machine) Wine's loader finds the fixed address of the shared
# user data already taken and gives up before the program runs: status 1, no output, and
# only the line below on standard error. Only then is the program started again (at most
# three times in all), and each such start is noted in the file WINE_RETRY_LOG if set. Any
# other failure is the program's and is passed on as it is.
wine_started() {
    local out err status attempt
    out=$(mktemp /tmp/antena-wine-out.XXXXXX)
    err=$(mktemp /tmp/antena-wine-err.XXXXXX)
    for attempt in 1 2 3; do
        status=0
        wine "$@" >"$out" 2>"$err" || status=$?
        if [ "$status" -eq 0 ] || [ -s "$out" ] ||
           ! grep -q '^err:virtual:.*failed to map the shared user data' "$err"; then
            break
        fi
        [ -n "${WINE_RETRY_LOG:-}" ] &&
            echo "attempt $attempt of $*: $(cat "$err")" >>"$WINE_RETRY_LOG"
    done
    cat "$out"
    cat "$err" >&2
    rm -f "$out" "$err"
    return "$status"
}
