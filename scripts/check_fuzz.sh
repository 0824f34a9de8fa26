#!/usr/bin/env bash
# ./test's fuzz stage: every libFuzzer target briefly (20 s each, FUZZ_SECONDS to change).
# For a longer run: scripts/fuzz.sh SECONDS [TARGET...].
set -euo pipefail
echo "== fuzz targets (${FUZZ_SECONDS:-20} s each)"
exec "$(dirname "$0")/fuzz.sh" "${FUZZ_SECONDS:-20}"
