#!/usr/bin/env bash
# The sound, its timer, the audio device and the terminal under the thread sanitizer: only
# their tests are built (with Clang) and run.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
source "$top/scripts/trees.sh"
dir="$top/build-tsan"
check_tree "$dir" "${thread_options[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -- antena_race_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$dir/tests/antena_race_tests" \
    --gtest_brief=1
