#!/usr/bin/env bash
# clang-tidy with the checks in .clang-tidy over the source files of build/ (./test builds
# it first) that changed since they were last found clean: a cache in build/tidy-cache keyed
# by the contents of each file, the headers it includes, its compile command and .clang-tidy.
# A fresh tree (as CI's) checks every file. Four files at a time (ANTENA_JOBS to change).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
if [ ! -f "$build/compile_commands.json" ]; then
    echo "tidy check: no $build/compile_commands.json; build $build first" >&2
    exit 1
fi
exec python3 "$top/scripts/tidy_changed.py" "$build" "$top" "${ANTENA_JOBS:-4}"
