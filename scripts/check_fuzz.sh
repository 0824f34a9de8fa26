#!/usr/bin/env bash
# ./test's fuzz stage: every libFuzzer target briefly (20 s each, FUZZ_SECONDS to change).
# For a longer run: scripts/fuzz.sh SECONDS [TARGET...]. A fixed seed here, so that a run of
# the same tree goes the same way (0, libFuzzer's own choice, for the longer runs).
set -euo pipefail
echo "== fuzz targets (${FUZZ_SECONDS:-20} s each)"
FUZZ_SEED=${FUZZ_SEED:-1} exec "$(dirname "$0")/fuzz.sh" "${FUZZ_SECONDS:-20}"
