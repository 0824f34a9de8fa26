#!/usr/bin/env bash
# The sound, its timer, the audio device, the terminal, the simulator's runs and the parallel
# analysis under the thread sanitizer: only their tests are built (with Clang) and run.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
dir="$top/build-tsan"
mkdir -p "$dir"
if ! { [ -f "$dir/build.ninja" ] ||
       CXX=clang++ cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
           -DANTENA_TSAN=ON; } >"$dir/setup.log" 2>&1 ||
   ! cmake --build "$dir" --target antena_race_tests -j 6 >>"$dir/setup.log" 2>&1; then
    cat "$dir/setup.log" >&2
    echo "thread-sanitizer build failed in $dir" >&2
    exit 1
fi
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$dir/tests/antena_race_tests" \
    --gtest_brief=1
