#!/usr/bin/env bash
# Every C++ file as the repository's .clang-format writes it.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! git ls-files --cached --others --exclude-standard -z -- '*.cpp' '*.h' |
     xargs -0 clang-format-14 --dry-run --Werror; then
    echo "format check: the places above differ from .clang-format (clang-format-14 -i FILE)" >&2
    exit 1
fi
echo "format check: clean"
