#!/usr/bin/env bash
# The analysis against a misbehaving nec2c, ending signals and odd set-ups
# (tests/e2e/nec_stand_in_test.py, with the stand-in tests/e2e/stand_in/nec2c).
set -euo pipefail
command -v nec2c >/dev/null || { echo "nec2c is not installed: skipped" >&2; exit 77; }
exec python3 "$2/tests/e2e/nec_stand_in_test.py" "$1" "$2"
