#!/usr/bin/env bash
# antena.exe --analyze under Wine against nec2c.exe alone on the same deck: builds both trees
# (Release) and runs bench/windows/analysis_bench.py with the test prefix of build-windows/.
# Options go to it.
set -euo pipefail
source "$(dirname "$0")/../../scripts/setup.sh"
source "$top/scripts/wine_env.sh"
install_missing
install_missing "${windows_packages[@]}"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-4}"
build_tree "$top/build"
build_tree "$top/build-windows" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
    -DANTENA_NEC2C_SOURCE="$(nec2c_source)"
wine_prefix_ready "$top/build-windows"
exec python3 "$top/bench/windows/analysis_bench.py" "$top/build-windows" "$top/build/antena" "$@"
