#!/usr/bin/env bash
# Builds the web edition into build-web/site: a static folder (page, script, two WebAssembly
# modules, font, drawing) that any static web server can serve as it is. The native tree in
# build/ provides the font converter.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
packages+=("${web_packages[@]}")
install_missing
# Debian's npm would clash with a nodejs taken from elsewhere: only when there is none.
if ! command -v npm >/dev/null; then packages=(npm) && install_missing; fi

build_tree "$top/build"
web=$top/build-web
mkdir -p "$web"
# Debian's node finds emscripten's JavaScript helpers by itself; another node needs the path.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
cache=$(em-config CACHE 2>/dev/null || true)
[ -n "$cache" ] && [ -w "$cache" ] || export EM_CACHE=$web/emcache
font=/usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz
gzip -dc "$font" >"$web/font.pcf.new" && mv "$web/font.pcf.new" "$web/font.pcf"
# A tree configured from web/ alone, as it once was, is configured afresh from the top.
if grep -q '^CMAKE_HOME_DIRECTORY:INTERNAL=.*/web$' "$web/CMakeCache.txt" 2>/dev/null; then
    rm -rf "$web/CMakeCache.txt" "$web/CMakeFiles" "$web/build.ninja"
fi
if ! { [ -f "$web/build.ninja" ] ||
       emcmake cmake -S "$top" -B "$web" -G Ninja -DANTENA_FONT_TOOL="$top/build/tools/font_tool" \
           -DANTENA_FONT="$web/font.pcf" -DANTENA_WERROR=ON; } >"$web/setup.log" 2>&1 ||
   ! cmake --build "$web" -j 6 >>"$web/setup.log" 2>&1; then
    cat "$web/setup.log" >&2
    echo "web build failed in $web" >&2
    exit 1
fi
