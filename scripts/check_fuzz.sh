#!/usr/bin/env bash
# ./test's fuzz stage: every libFuzzer target replays its corpus (the seeds and all that
# earlier runs kept), then fuzzes fresh from the seeds for FUZZ_SECONDS (10 s) each. For a
# longer run: scripts/fuzz.sh SECONDS [TARGET...]. A fixed seed here, so that a run of the
# same tree goes the same way (0, libFuzzer's own choice, for the longer runs).
set -euo pipefail
seconds=${FUZZ_SECONDS:-10}
echo "== fuzz targets: the corpus replayed, then $seconds s of fresh fuzzing each"
FUZZ_FRESH=1 FUZZ_SEED=${FUZZ_SEED:-1} exec "$(dirname "$0")/fuzz.sh" "$seconds"
