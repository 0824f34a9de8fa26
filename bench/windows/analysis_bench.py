#!/usr/bin/env python3
"""antena.exe --analyze under Wine against nec2c.exe alone on the same deck, under the same Wine.

usage: analysis_bench.py WINDOWS_BUILD_DIR LINUX_ANTENA [--runs N] [--freq MHZ]

Wine's environment (WINEPREFIX, WINEDEBUG) must be set; a persistent wineserver is started for
the run, so that every start finds it warm, and ended after. The deck is the one antena.exe
runs (`--nec FREQ`, written by the Linux build: the same cards). Taking turns, RUNS times each,
from a fresh folder:

- nec2c.exe -i deck.nec -o deck.out, the floor: one run of the simulator on the deck;
- antena.exe --analyze FREQ (its design run and the efficiency's second run, at once, each in
  a private folder and a job object), output to a file;
- the same with --csv;
- a console program that does nothing, Wine's own start.

Prints min / median / max wall time of each, and of the ratio of each antena.exe run to the
nec2c.exe run just before it (pair by pair, so that a drift of the machine cancels out).
--analyze plays no sound and opens no audio device: muted or not, there is nothing to measure
apart.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def timed(argv, cwd, out):
    start = time.perf_counter()
    with open(out, "wb") as sink:
        status = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=sink,
                                stderr=subprocess.STDOUT).returncode
    took = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{' '.join(argv)} ended with {status}: {open(out, 'rb').read()[:300]!r}")
    return took


def spread(values):
    return min(values), statistics.median(values), max(values)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("windows_build")
    parser.add_argument("linux_antena")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--freq", default="14.2")
    args = parser.parse_args()
    build = os.path.realpath(args.windows_build)
    antena = os.path.join(build, "antena.exe")
    nec2c = os.path.join(build, "nec2c.exe")
    empty = os.path.join(build, "windows", "empty_console_program.exe")
    with tempfile.TemporaryDirectory(prefix="antena-analysis-bench.") as work:
        with open(os.path.join(work, "deck.nec"), "wb") as deck:
            subprocess.run([args.linux_antena, "--nec", args.freq], stdout=deck, check=True)
        kinds = {
            "nec2c.exe alone on the deck": ["wine", nec2c, "-i", "deck.nec", "-o", "deck.out"],
            "antena.exe --analyze": ["wine", antena, "--analyze", args.freq],
            "antena.exe --analyze --csv": ["wine", antena, "--analyze", "--csv", args.freq],
            "empty console program (Wine's start)": ["wine", empty],
        }
        subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL, check=False)
        subprocess.run(["wineserver", "-p"], check=True)
        try:
            for argv in kinds.values():  # warm-up: the prefix, the page cache
                timed(argv, work, os.path.join(work, "warm"))
            times = {name: [] for name in kinds}
            for _ in range(args.runs):
                for name, argv in kinds.items():
                    times[name].append(timed(argv, work, os.path.join(work, "out")))
        finally:
            subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL, check=False)
    floor = times["nec2c.exe alone on the deck"]
    print(f"{args.runs} runs each, taking turns, FREQ {args.freq}; wall time in ms")
    print("| run | min | median | max | ratio to nec2c.exe (min / median / max) |")
    print("|---|---|---|---|---|")
    for name, values in times.items():
        lo, mid, hi = (v * 1000 for v in spread(values))
        ratios = spread([v / f for v, f in zip(values, floor)])
        print(f"| {name} | {lo:.1f} | {mid:.1f} | {hi:.1f} | "
              f"{ratios[0]:.2f} / {ratios[1]:.2f} / {ratios[2]:.2f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
