#!/usr/bin/env bash
# The web edition in a real browser: build it, install the pinned browser driver from the
# lock file (it uses the system's Chromium and downloads none), run the browser tests against
# the page served from 127.0.0.1, then nec2c's module in a worker against this machine's
# nec2c. Screenshots of the results at every window size the tests try are kept in
# build-web/screenshots/, other outputs (the printed PDFs) in build-web/artifacts/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
echo "== web edition: WebAssembly build (build-web/)"
"$top/scripts/build_web.sh"
echo "== web edition: browser tests (headless Chromium)"
cd "$top/tests/web"
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null
SITE="$top/build-web/site" ANTENA="$top/build/antena" ARTIFACTS="$top/build-web/artifacts" \
SCREENSHOTS="$top/build-web/screenshots" \
OFFLINE_COPY="$top/web/offline_copy.cmake" WORKER="$top/web/page/sw.js" \
CHIME_RENDER="$top/build/tests/web_chime_render" FONT_TOOL="$top/build/tools/font_tool" \
    timeout 300 node --test --test-reporter=spec web_test.mjs
echo "== web edition: nec2c in a worker against this machine's nec2c"
SITE="$top/build-web/site" ANTENA="$top/build/antena" \
    timeout 180 node --test --test-reporter=spec nec2c_test.mjs
