#!/usr/bin/env bash
# The Windows edition: cross-built with MinGW-w64 into build-windows/, then run under Wine
# (its prefix kept in that build tree): the unit suite built for Windows, print mode and
# --csv against the Linux build, the dialogue end to end in tmux, the zip unpacked, and its
# nec2c.exe (built from Debian's source) against this machine's nec2c.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
source "$top/scripts/trees.sh"
source "$top/scripts/wine_env.sh"
install_missing "${windows_packages[@]}"
dir="$top/build-windows"
nec2c=$(nec2c_source)
echo "== building build-windows/ (MinGW-w64 cross build, nec2c.exe from $nec2c)"
check_tree "$dir" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
    -DANTENA_NEC2C_SOURCE="$nec2c"
wine_prefix_ready "$dir"
# Only this prefix's server is ended, once its programs are done.
trap 'wineserver -k 2>/dev/null || true' EXIT
echo "== unit tests under Wine"
wine_started "$dir/windows/antena_windows_tests.exe" --gtest_brief=1 </dev/null
echo "== Wine's lost starts told from the program's failures"
bash "$top/tests/windows/wine_started_test.sh"
echo "== print mode and --csv under Wine against the Linux build"
check_tree "$top/build"
bash "$top/tests/windows/print_digits_test.sh" "$dir" "$top/build/antena"
echo "== arguments as typed, outside CP1252 too, against the Linux build"
bash "$top/tests/windows/typed_arguments_test.sh" "$dir" "$top/build/antena"
echo "== the dialogue under Wine in tmux"
bash "$top/tests/windows/dialogue_test.sh" "$dir" "$top"
echo "== the zip, unpacked elsewhere: it runs and finds its drawing beside it"
cmake --build "$dir" --target windows_zip >>"$dir/setup.log" 2>&1 || {
    cat "$dir/setup.log" >&2
    exit 1
}
unpacked=$(mktemp -d /tmp/antena-zip.XXXXXX)
python3 -m zipfile -e "$dir"/antena-*-windows-x64.zip "$unpacked"
(cd / && wine_started "$unpacked"/antena-*-windows-x64/antena.exe 14.2 </dev/null) | tr -d '\r' |
    grep '^ Largo del boom ·* 17\.352  m' >/dev/null || {
    rm -rf "$unpacked"
    echo "FAIL: the unpacked antena.exe does not show the 14.2 MHz screen" >&2
    exit 1
}
rm -rf "$unpacked"
echo "the unpacked zip runs"
echo "== the exe's resources, the zip's texts, no wait on a pipe"
bash "$top/tests/windows/exe_package_test.sh" "$dir"
echo "== the zip's nec2c.exe under Wine against this machine's nec2c"
bash "$top/tests/windows/nec2c_exe_test.sh" "$dir" "$top/build/antena"
