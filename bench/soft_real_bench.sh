#!/usr/bin/env bash
# The software working real against the native long double, side by side in one run: the
# number and field benchmarks and computeAndShow (Google Benchmark, repetitions), then whole
# processes: --csv with 100,000 entries, print mode with 10,000, and one entry of each kind
# from start to end. Prints min, median and max of each and the ratio of the medians. Then
# `--csv -` of 200,000 and 1,000,000 entries from standard input, as a batch is given: both
# builds must write the same bytes (or the bench stops), then the two run in turn, native
# and soft, and each pair gives a ratio (min, median and max of those).
#
#   bench/soft_real_bench.sh        (builds build/ and build-soft/, Release)
# Environment: RUNS (hyperfine runs and pairs, default 15), REPETITIONS (Google Benchmark,
# default 10).
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-15}
repetitions=${REPETITIONS:-10}
work=$(mktemp -d /tmp/antena-soft-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-6}

for tree in build build-soft; do
    options=(-DCMAKE_BUILD_TYPE=Release)
    [ "$tree" = build-soft ] && options+=(-DANTENA_SOFT_REAL=ON)
    cmake -S "$src" -B "$src/$tree" -G Ninja "${options[@]}" >/dev/null
    cmake --build "$src/$tree" >/dev/null
done
native=$src/build/antena
soft=$src/build-soft/antena
cd "$work"

filter='ReadNumber|FormatNumberField|NumberText|ComputeAndShow|ComputeOnly'
for tree in build build-soft; do
    "$src/$tree/bench/antena_bench" --benchmark_filter="$filter" \
        --benchmark_repetitions="$repetitions" --benchmark_min_time=0.05 \
        --benchmark_format=json >"$work/$tree.json" 2>/dev/null
done

# The same frequencies as bench/run_benchmarks.sh: 1.8 to 441.8 MHz, three decimals.
awk 'BEGIN { for (i = 0; i < 100000; i++) printf "%.3f\n", 1.8 + (i * 7919 % 44000) / 100 }' \
    >"$work/freqs100k"
head -n 10000 "$work/freqs100k" >"$work/freqs10k"
for kind in native soft; do
    binary=$native
    [ "$kind" = soft ] && binary=$soft
    # shellcheck disable=SC2016 # the "${f[@]}" is the written script's own
    printf '#!/usr/bin/env bash\nmapfile -t f <"%s"\nexec "%s" --csv "${f[@]}" >/dev/null\n' \
        "$work/freqs100k" "$binary" >"$work/csv100k-$kind"
    # shellcheck disable=SC2016
    printf '#!/usr/bin/env bash\nmapfile -t f <"%s"\nexec "%s" "${f[@]}" >/dev/null\n' \
        "$work/freqs10k" "$binary" >"$work/print10k-$kind"
    chmod +x "$work/csv100k-$kind" "$work/print10k-$kind"
done

hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/process.json" \
    --command-name "csv100k native" "$work/csv100k-native" \
    --command-name "csv100k soft" "$work/csv100k-soft" \
    --command-name "print10k native" "$work/print10k-native" \
    --command-name "print10k soft" "$work/print10k-soft" >/dev/null
# One entry, start to end: 14.2 needs only exact powers; 1E-30 fills the rounded ones.
hyperfine -N --warmup 5 --runs $((runs * 4)) --export-json "$work/single.json" \
    --command-name "one entry 14.2 native" "$native 14.2" \
    --command-name "one entry 14.2 soft" "$soft 14.2" \
    --command-name "one entry 1E-30 native" "$native 1E-30" \
    --command-name "one entry 1E-30 soft" "$soft 1E-30" >/dev/null

# The batches from standard input: the same frequencies, over and over.
for n in 200000 1000000; do
    awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "%.3f\n", 1.8 + (i * 7919 % 44000) / 100 }' \
        >"$work/stdin$n"
    "$native" --csv - <"$work/stdin$n" >"$work/stdin$n.native"
    "$soft" --csv - <"$work/stdin$n" >"$work/stdin$n.soft"
    if ! cmp -s "$work/stdin$n.native" "$work/stdin$n.soft"; then
        echo "--csv - of $n entries: the software real's output differs from the native one's" >&2
        exit 1
    fi
    rm "$work/stdin$n.native" "$work/stdin$n.soft"
done

python3 - "$work" "$native" "$soft" "$runs" <<'PY'
import json, statistics, subprocess, sys, time
work, native, soft, pair_runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

def spread(values):
    return min(values), statistics.median(values), max(values)

def row(name, unit, a, b):
    na, nb = spread(a), spread(b)
    print(f"| {name} | {unit} | {na[0]:.4g} / {na[1]:.4g} / {na[2]:.4g} "
          f"| {nb[0]:.4g} / {nb[1]:.4g} / {nb[2]:.4g} | {nb[1] / na[1]:.2f} |")

print("| what | unit | native min / median / max | soft min / median / max | soft / native (medians) |")
print("|---|---|---|---|---|")
runs = {}
for tree in ("build", "build-soft"):
    for b in json.load(open(f"{work}/{tree}.json"))["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        runs.setdefault(b["run_name"], {}).setdefault(tree, []).append(b["real_time"])
for name, by in runs.items():
    row(name, "ns", by["build"], by["build-soft"])
for file in ("process.json", "single.json"):
    results = {r["command"]: r["times"] for r in json.load(open(f"{work}/{file}"))["results"]}
    for command in results:
        if command.endswith(" native"):
            base = command[: -len(" native")]
            row(base, "ms", [t * 1e3 for t in results[command]],
                [t * 1e3 for t in results[base + " soft"]])

def timed(binary, entries):
    with open(f"{work}/stdin{entries}", "rb") as given:
        start = time.perf_counter()
        subprocess.run([binary, "--csv", "-"], stdin=given, stdout=subprocess.DEVNULL,
                       check=True)
        return time.perf_counter() - start

print()
print("| `--csv -` from standard input (byte-identical) | native, ms | soft, ms "
      "| soft / native, pair by pair |")
print("|---|---|---|---|")
for entries in (200000, 1000000):
    timed(native, entries), timed(soft, entries)  # warm-up
    pairs = [(timed(native, entries), timed(soft, entries)) for _ in range(pair_runs)]
    n = spread([a * 1e3 for a, _ in pairs])
    s = spread([b * 1e3 for _, b in pairs])
    r = spread([b / a for a, b in pairs])
    print(f"| {entries:,} entries, {pair_runs} pairs (min / median / max) "
          f"| {n[0]:.1f} / {n[1]:.1f} / {n[2]:.1f} | {s[0]:.1f} / {s[1]:.1f} / {s[2]:.1f} "
          f"| {r[0]:.2f} / **{r[1]:.2f}** / {r[2]:.2f} |")
PY
