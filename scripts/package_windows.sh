#!/usr/bin/env bash
# Builds the Windows edition with MinGW-w64 (installing what is missing) and packs
# antena.exe, nec2c.exe (from Debian's source, fetched once), the drawing and a short note
# into build-windows/antena-VERSION-windows-x64.zip.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
install_missing "${windows_packages[@]}"
dir="$top/build-windows"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-6}"
nec2c=$(nec2c_source)
build_tree "$dir" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
    -DANTENA_NEC2C_SOURCE="$nec2c"
cmake --build "$dir" --target windows_zip >>"$dir/setup.log" 2>&1 || {
    cat "$dir/setup.log" >&2
    exit 1
}
ls "$dir"/antena-*-windows-x64.zip
