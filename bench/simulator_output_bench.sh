#!/usr/bin/env bash
# The peak memory of antena --analyze (its own, not nec2c's) when nec2c's output is far larger
# than any of this program's decks make: the stand-in nec2c of the end-to-end tests appending
# 100 MB to every output, beside the real nec2c, for one FREQ and for eight. REF=BINARY adds
# an older build beside it. Prints figures (min / median / max of RUNS, default 5); passes or
# fails on nothing.
#
#   bench/simulator_output_bench.sh [BUILD_DIR]      (default: build-release)
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$src" && mkdir -p "${1:-build-release}" && cd "${1:-build-release}" && pwd)
runs=${RUNS:-5}
command -v nec2c >/dev/null || { echo "nec2c is not installed" >&2; exit 1; }
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target antena >/dev/null
binaries=("$build/antena")
[ -n "${REF:-}" ] && binaries+=("$(realpath "$REF")")
stand_in=$src/tests/e2e/stand_in

echo "| FREQs | binary | nec2c | peak memory, MB (min / median / max of $runs) |"
echo "|---|---|---|---|"
for freqs in "14.2" "14.2 7.1 21.2 28.5 3.6 1.9 10.1 18.1"; do
    for binary in "${binaries[@]}"; do
        for mode in real append-100mb; do
            kilobytes=()
            for ((i = 0; i < runs; i++)); do
                # The oversized runs fail their entries (status 1): only the figure counts.
                # shellcheck disable=SC2086 # the FREQs as words
                kilobytes+=("$( (env PATH="$stand_in:$PATH" STAND_IN_MODE=$mode /usr/bin/time \
                    -f %M "$binary" --analyze --csv $freqs 2>&1 >/dev/null || true) | tail -1)")
            done
            printf '| %s | %s | %s | %s |\n' "$(wc -w <<<"$freqs")" "$binary" "$mode" \
                "$(printf '%s\n' "${kilobytes[@]}" | sort -n | awk '{ k[NR] = $1 }
                    END { printf "%.1f / %.1f / %.1f", k[1] / 1024, k[int((NR + 1) / 2)] / 1024, k[NR] / 1024 }')"
        done
    done
done
