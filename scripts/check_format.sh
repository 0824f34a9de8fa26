#!/usr/bin/env bash
# Every C++ file as the repository's .clang-format writes it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files --cached --others --exclude-standard -z -- '*.cpp' '*.h' |
    xargs -0 clang-format-14 --dry-run --Werror
echo "format check: clean"
