#!/usr/bin/env bash
# NLopt built from Debian's source for each cross toolchain, and the optimiser in each
# edition, beside peers measured in the same run. Prints figures; passes or fails on no time.
#
#   1. scripts/nlopt_build.sh from an empty tree with the MinGW-w64, aarch64 and emscripten
#      toolchains, beside the same build with the machine's own gcc (a toolchain file made
#      here), and a build taken again from the tree (what every configure of a cross tree
#      does).
#   2. optimiser_fingerprint (eight optimisations of the stand-in antenna, about 4,000
#      evaluations) natively, under Wine, under qemu-aarch64 and in WebAssembly under node,
#      beside each host's empty start (a MinGW console program that does nothing, node -e 0).
#
#   bench/cross_optimiser_bench.sh      (RUNS, default 5; BUILD_RUNS, default 3; needs the
#                                        trees of ./test build windows arm64 web)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-5}
build_runs=${BUILD_RUNS:-3}
command -v hyperfine >/dev/null || { echo "hyperfine is not installed" >&2; exit 1; }
for f in build/tests/optimiser_fingerprint build-windows/windows/optimiser_fingerprint.exe \
    build-windows/windows/empty_console_program.exe build-arm64/tests/optimiser_fingerprint \
    build-web/tests-wasm/optimiser_fingerprint.js; do
    [ -e "$src/$f" ] || { echo "$f is missing: run ./test build windows arm64 web" >&2; exit 1; }
done
work=$(mktemp -d /tmp/antena-cross-optimiser-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
source "$src/scripts/wine_env.sh"
wine_prefix_ready "$src/build-windows"

printf 'set(CMAKE_C_COMPILER gcc)\nset(CMAKE_CXX_COMPILER g++)\n' >"$work/native.cmake"
toolchains=(
    "gcc (x86-64, the peer)|$work/native.cmake|"
    "MinGW-w64|$src/cmake/mingw-w64-x86_64.cmake|"
    "aarch64|$src/cmake/aarch64-linux-gnu.cmake|"
    "emscripten, threads|/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake|-pthread"
)
commands=()
for t in "${toolchains[@]}"; do
    IFS='|' read -r name file flags <<<"$t"
    tree=$work/tree-${name%% *}
    build="bash $src/scripts/nlopt_build.sh $tree $file -ffp-contract=off $flags"
    commands+=(--command-name "$name, from an empty tree" --prepare "rm -rf $tree" "$build")
done
hyperfine --warmup 1 --runs "$build_runs" --export-json "$work/builds.json" "${commands[@]}" \
    >/dev/null 2>&1
hyperfine --warmup 1 --runs "$runs" --export-json "$work/kept.json" \
    --command-name "MinGW-w64, taken again from the tree" \
    "bash $src/scripts/nlopt_build.sh $work/tree-MinGW-w64 $src/cmake/mingw-w64-x86_64.cmake -ffp-contract=off" \
    >/dev/null 2>&1

hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/editions.json" \
    --command-name "native" "$src/build/tests/optimiser_fingerprint" \
    --command-name "Wine" "wine $src/build-windows/windows/optimiser_fingerprint.exe" \
    --command-name "Wine, an empty program" "wine $src/build-windows/windows/empty_console_program.exe" \
    --command-name "qemu-aarch64" \
    "qemu-aarch64 -L /usr/aarch64-linux-gnu $src/build-arm64/tests/optimiser_fingerprint" \
    --command-name "node (WebAssembly)" "node $src/build-web/tests-wasm/optimiser_fingerprint.js" \
    --command-name "node -e 0" "node -e 0" >/dev/null

python3 - "$work/builds.json" "$work/kept.json" "$work/editions.json" <<'PY'
import json, statistics, sys
def load(path):
    return {x["command"]: x["times"] for x in json.load(open(path))["results"]}
builds, kept, editions = load(sys.argv[1]), load(sys.argv[2]), load(sys.argv[3])
def table(title, rows, peer):
    p = statistics.median(rows[peer])
    print(f"{title:44} {'min s':>7} {'median s':>8} {'max s':>7}   ratio to {peer} (min / median / max)")
    for name, t in rows.items():
        print(f"{name:44} {min(t):7.3f} {statistics.median(t):8.3f} {max(t):7.3f}   "
              f"{min(t) / p:6.2f} / {statistics.median(t) / p:6.2f} / {max(t) / p:6.2f}")
    print()
table("NLopt's static library", {**builds, **kept}, "gcc (x86-64, the peer), from an empty tree")
table("optimiser_fingerprint", editions, "native")
PY
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
