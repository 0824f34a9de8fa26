# Sourced: a quiet Wine with its prefix inside the given build tree, created once there.
# wine_prefix_ready BUILD_DIR
wine_prefix_ready() {
    export WINEPREFIX="$1/wine"
    export WINEDEBUG=-all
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
