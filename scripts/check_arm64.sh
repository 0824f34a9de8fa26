#!/usr/bin/env bash
# The aarch64 edition: cross-built with Debian's g++-aarch64-linux-gnu (without the audio
# device, so the timer-driven player sounds), its unit suite run under qemu-aarch64, and its
# print and CSV output byte-identical to the x86-64 build's.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
source "$top/scripts/trees.sh"
install_missing "${arm64_packages[@]}"
check_tree "$top/build"

tree=$top/build-arm64
toolchain=$top/cmake/aarch64-linux-gnu.cmake
# GoogleTest for the target, built from Debian's sources: libgtest-dev holds x86-64 only.
gtest=$tree/googletest-install
if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
    echo "== building GoogleTest for aarch64"
    mkdir -p "$tree"
    if ! { cmake -S /usr/src/googletest -B "$tree/googletest" -G Ninja \
               -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
               -DCMAKE_INSTALL_PREFIX="$gtest" &&
           cmake --build "$tree/googletest" && cmake --install "$tree/googletest"; } \
           >"$tree/googletest.log" 2>&1; then
        cat "$tree/googletest.log" >&2
        echo "GoogleTest for aarch64 failed to build" >&2
        exit 1
    fi
fi
echo "== building build-arm64/antena (aarch64)"
check_tree "$tree/antena" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DANTENA_AUDIO_DEVICE=OFF \
    -DANTENA_BENCHMARKS=OFF -DGTest_DIR="$gtest/lib/cmake/GTest"
echo "== tests (aarch64 under qemu-aarch64)"
# The end-to-end scripts find the program's process by its path, which is qemu's here.
ctest --test-dir "$tree/antena" --output-on-failure -j "$jobs" -E '^e2e\.'
echo "== output: x86-64 and aarch64"
"$top/scripts/compare_real_outputs.sh" "$top/build/antena" "$tree/antena/antena-emulated" \
    "$tree/compare"
