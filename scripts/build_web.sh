#!/usr/bin/env bash
# Builds the web edition into build-web/site: a static folder (page, scripts, two WebAssembly
# modules, font, drawing, and the simulator nec2c as a third module with its worker) that any
# static web server can serve as it is. The native tree in build/ provides the font converter;
# nec2c's Debian source is fetched once (scripts/nec2c_source.sh).
set -euo pipefail
source "$(dirname "$0")/setup.sh"
packages+=("${web_packages[@]}")
install_missing
# Debian's npm would clash with a nodejs taken from elsewhere: only when there is none.
if ! command -v npm >/dev/null; then packages=(npm) && install_missing; fi

build_tree "$top/build"
nec2c=$(nec2c_source)
web=$top/build-web
mkdir -p "$web"
# Debian's node finds emscripten's JavaScript helpers by itself; another node needs the path.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
cache=$(em-config CACHE 2>/dev/null || true)
if [ -z "$cache" ] || [ ! -w "$cache" ]; then export EM_CACHE=$web/emcache; fi
# Terminus in every height the page draws a cell at.
mkdir -p "$web/fonts"
for height in 12 14 16 18 20 22 24 28 32; do
    font=/usr/share/fonts/X11/misc/ter-u${height}n_unicode.pcf.gz
    out=$web/fonts/ter-u${height}n.pcf
    [ "$out" -nt "$font" ] || { gzip -dc "$font" >"$out.new" && mv "$out.new" "$out"; }
done
# A tree configured from web/ alone, as it once was, is configured afresh from the top.
if grep -q '^CMAKE_HOME_DIRECTORY:INTERNAL=.*/web$' "$web/CMakeCache.txt" 2>/dev/null; then
    rm -rf "$web/CMakeCache.txt" "$web/CMakeFiles" "$web/build.ninja"
fi
if ! emcmake cmake -S "$top" -B "$web" -G Ninja -DANTENA_FONT_TOOL="$top/build/tools/font_tool" \
         -DANTENA_PAGE_TABLES="$top/build/tools/page_tables" -DANTENA_FONT_DIR="$web/fonts" \
         -DANTENA_NEC2C_SOURCE="$nec2c" -DANTENA_WERROR=ON >"$web/setup.log" 2>&1 ||
   ! cmake --build "$web" -j 4 >>"$web/setup.log" 2>&1; then
    cat "$web/setup.log" >&2
    echo "web build failed in $web" >&2
    exit 1
fi
