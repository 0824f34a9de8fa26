#!/usr/bin/env bash
# Every way out ends cleanly (tests/e2e/faults_test.py): faults and ending signals restore the
# terminal, a stalled terminal holds nothing, failed writes are reported.
set -euo pipefail
exec python3 "$2/tests/e2e/faults_test.py" "$1" "$2"
