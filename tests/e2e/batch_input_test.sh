#!/usr/bin/env bash
# Standard input that cannot be read is an error, and entries typed at a terminal are answered
# line by line (tests/e2e/batch_input_test.py).
set -euo pipefail
exec python3 "$2/tests/e2e/batch_input_test.py" "$1" "$2"
