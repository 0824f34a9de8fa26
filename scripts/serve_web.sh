#!/usr/bin/env bash
# Builds the web edition and serves it on 127.0.0.1 for a browser on this machine.
#   scripts/serve_web.sh [PORT]     (default 8080)
set -euo pipefail
"$(dirname "$0")/build_web.sh"
port=${1:-8080}
site=$(cd "$(dirname "$0")/.." && pwd)/build-web/site
echo "antena: http://127.0.0.1:$port/  (Ctrl-C ends)"
exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
