#!/usr/bin/env bash
# clang-tidy over every source file, with the checks in .clang-tidy, six files at a time.
# Uses the compile commands of build/ (./test builds it first).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
if [ ! -f "$build/compile_commands.json" ]; then
    echo "tidy check: no $build/compile_commands.json; build $build first" >&2
    exit 1
fi
log="$build/tidy.log"
# The square wave's step table is built by the compiler, in more steps than Clang allows.
if ! run-clang-tidy-14 -p "$build" -j 6 -quiet -extra-arg=-fconstexpr-steps=100000000 \
        "$top/(app|analysis|calc|console|portable|posix|tools|bench|tests)/" >"$log" 2>&1; then
    grep -E -A4 '(warning|error):' "$log" | grep -v '^clang-tidy-14 ' >&2 || cat "$log" >&2
    echo "tidy check: findings above (whole log: $log)" >&2
    exit 1
fi
echo "tidy check: clean"
