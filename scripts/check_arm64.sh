#!/usr/bin/env bash
# The aarch64 edition: cross-built with Debian's g++-aarch64-linux-gnu (without the audio
# device, so the timer-driven player sounds; NLopt built for it from Debian's source), its
# unit suite run under qemu-aarch64, the optimiser's results bit for bit the x86-64 build's,
# and its print and CSV output byte-identical to the x86-64 build's.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
source "$top/scripts/trees.sh"
install_missing "${arm64_packages[@]}"
check_tree "$top/build"

tree=$top/build-arm64
toolchain=$top/cmake/aarch64-linux-gnu.cmake
# GoogleTest for the target is built in the tree from Debian's sources
# (cmake/googletest.cmake): libgtest-dev holds x86-64 only.
echo "== building build-arm64/ (aarch64)"
check_tree "$tree" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DANTENA_AUDIO_DEVICE=OFF \
    -DANTENA_BENCHMARKS=OFF
echo "== tests (aarch64 under qemu-aarch64)"
# The end-to-end scripts find the program's process by its path, which is qemu's here. The
# simulator's tests run natively only: under qemu-user a process that a multi-threaded
# program forks can deadlock on the emulator's own locks before it runs the new program, and
# they test host code that the native build runs the same. The optimiser's run on real nec2c
# starts some two thousand such processes; the optimiser itself is checked on its own below.
# The page's passes (BookedSimulator) are checked against real nec2c runs too.
ctest --test-dir "$tree" --output-on-failure -j "$jobs" \
    -E '^e2e\.|^(Nec2cSimulator|Nec2cLive|AnalysisLive|MatchLive|OptimiserLive|BookedSimulator)\.'
echo "== the optimiser: its results as the x86-64 build's, bit for bit"
"$top/build/tests/optimiser_fingerprint" >"$tree/fingerprint.x86-64"
qemu-aarch64 -L /usr/aarch64-linux-gnu "$tree/tests/optimiser_fingerprint" \
    >"$tree/fingerprint.aarch64"
python3 "$top/tests/cross/compare_fingerprints.py" "$tree/fingerprint.x86-64" \
    "$tree/fingerprint.aarch64" "the optimiser on aarch64"
echo "== output: x86-64 and aarch64"
"$top/scripts/compare_real_outputs.sh" "$top/build/antena" "$tree/antena-emulated" \
    "$tree/compare"
