#!/usr/bin/env bash
# The build with the software working real forced (ANTENA_SOFT_REAL): its whole suite, and
# print and CSV output byte-identical to the native long double build's.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
source "$top/scripts/trees.sh"
install_missing
check_tree "$top/build"
echo "== building build-soft/ (software working real)"
check_tree "$top/build-soft" -DANTENA_SOFT_REAL=ON
echo "== tests (software working real)"
ctest --test-dir "$top/build-soft" --output-on-failure -j "$jobs"
echo "== output: native and software working real"
"$top/scripts/compare_real_outputs.sh" "$top/build/antena" "$top/build-soft/antena" \
    "$top/build-soft/compare"
