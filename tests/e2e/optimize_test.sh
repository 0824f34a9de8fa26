#!/usr/bin/env bash
# --optimize against the real nec2c: the retuned cut lists and deck checked by decks of the
# test's own, the budget, the signals and the progress line (tests/e2e/optimize_test.py).
set -euo pipefail
command -v nec2c >/dev/null || { echo "nec2c is not installed: skipped" >&2; exit 77; }
help=$("$1" --help)
[[ $help == *--optimize* ]] || { echo "no optimiser in this build: skipped" >&2; exit 77; }
exec python3 "$2/tests/e2e/optimize_test.py" "$1" "$2"
