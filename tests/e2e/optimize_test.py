#!/usr/bin/env python3
"""antena --optimize against the real nec2c.

The retuned antenna is checked by decks written here from what antena prints for a builder
(the cut list, or the wires of its deck), with an excitation, a frequency sweep and a
pattern request of this test's own, run through nec2c and read by a reader of its own: the
optimiser's own figures are not trusted. Also: the budget counted at the simulator (a
stand-in that logs every run), the same antenna every time, a goal out of reach said so,
an ending signal giving the best so far, and the progress line only on a terminal.

usage: optimize_test.py ANTENA SOURCE_DIR
"""

import math
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

binary = os.path.realpath(sys.argv[1])
stand_in = os.path.join(os.path.realpath(sys.argv[2]), "tests", "e2e", "stand_in")
real_nec2c = shutil.which("nec2c")
failures = []

# The band defaults of the README: 40 mm below 10 MHz, 20 mm to 30 MHz, 8 mm to 300 MHz; every
# one of these bands takes 51 segments by the segmentation rule.
BANDS = {"7.05": 40, "14.2": 20, "28.5": 20, "144.3": 8}
SEGMENTS = 51
NAMES = ("reflector", "driven element", "director 1", "director 2", "director 3")


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)
    return condition


def antena(*args, env=None, timeout=300):
    e = dict(os.environ, ANTENA_MUTE="1")
    e.update(env or {})
    return subprocess.run([binary, *args], capture_output=True, text=True, env=e,
                          timeout=timeout)


def cut_list(text):
    """The elements of the first cut list in `text`: (length, place) in metres, from the
    millimetre columns, which carry every decimal the list has."""
    elements = []
    inside = False
    for line in text.splitlines():
        if line.startswith("Cut list for"):
            inside = True
            continue
        if not inside:
            continue
        for name in NAMES:
            if re.match(r"  %s +\d" % name, line):
                mm = re.findall(r"(-?\d+(?:\.\d+)?) mm", line)
                check(len(mm) == 3, "cut list line %r" % line)
                elements.append((float(mm[0]) / 1000, float(mm[2]) / 1000))
        if len(elements) == 5:
            break
    check(len(elements) == 5, "a cut list of five elements in %r" % text[:300])
    return elements


def imperial_cut_list(text):
    """As cut_list, from feet and inches."""
    elements = []
    for line in text[text.find("Cut list for"):].splitlines():
        for name in NAMES:
            if re.match(r"  %s +\d" % name, line):
                lengths = re.findall(r"(\d+) ft +(\d+\.\d+) in", line)
                inches = [int(f) * 12 + float(i) for f, i in lengths]
                elements.append((inches[0] * 0.0254, inches[2] * 0.0254))
    return elements[:5]


def wires_of(deck):
    """The GW cards of a deck, as they are."""
    return [line for line in deck.splitlines() if line.startswith("GW ")]


def deck_of(elements, diameter_mm):
    """Five wires across the boom from a cut list."""
    cards = []
    for tag, (length, place) in enumerate(elements, 1):
        cards.append("GW %d %d %.9g %.9g 0 %.9g %.9g 0 %.9g" % (
            tag, SEGMENTS, place, -length / 2, place, length / 2, diameter_mm / 2000))
    return cards


def simulate(wires, mhz):
    """The wires with this test's own cards: aluminium, the source on the driven element's
    centre segment, five frequencies FREQ -1 %, -0.5 %, 0, +0.5 %, +1 %, and the gain
    forward, to the side and back in the plane of the elements. Per frequency: the SWR
    against 50 ohm, the F/B and the gain forward."""
    driven = wires[1].split()
    centre = int(driven[2]) // 2 + 1
    deck = ["CM check", "CE", *wires, "GE 0", "EK 0", "LD 5 0 0 0 3.5E+07",
            "EX 0 2 %d 0 1 0" % centre, "FR 0 5 0 0 %.9g %.9g" % (mhz * 0.99, mhz * 0.005),
            "RP 0 1 4 1000 90 0 0 90", "EN"]
    work = tempfile.mkdtemp(prefix="antena-optimize-check-")
    try:
        with open(os.path.join(work, "check.nec"), "w") as f:
            f.write("\n".join(deck) + "\n")
        subprocess.run([real_nec2c, "-i", "check.nec", "-o", "check.out"], cwd=work,
                       check=True, capture_output=True, timeout=120)
        with open(os.path.join(work, "check.out")) as f:
            out = f.read().splitlines()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    rows = []
    feed = None
    i = 0
    while i < len(out):
        line = out[i]
        if "ANTENNA INPUT PARAMETERS" in line:
            numbers = out[i + 3].split()
            feed = complex(float(numbers[6]), float(numbers[7]))
        elif "RADIATION PATTERNS" in line:
            gains = {}
            for row in out[i + 5:i + 9]:
                f = row.split()
                gains[round(float(f[1]))] = float(f[4])
            g = abs((feed - 50) / (feed + 50))
            rows.append(((1 + g) / (1 - g), gains[0] - gains[180], gains[0]))
        i += 1
    check(len(rows) == 5, "five frequencies from nec2c, not %d" % len(rows))
    return rows


def design_rows(freq, diameter):
    """The screen's design for `freq`, from its own cut list."""
    sheet = antena("--build-sheet", freq)
    check(sheet.returncode == 0, "the design's cut list for %s" % freq)
    return cut_list(sheet.stdout), simulate(deck_of(cut_list(sheet.stdout), diameter), float(freq))


def holds(name, rows, design, boom, design_boom):
    for k, (swr, fb, _) in enumerate(rows):
        check(swr <= 1.5, "%s: SWR %.3f at step %d" % (name, swr, k))
        check(fb >= 20, "%s: F/B %.2f dB at step %d" % (name, fb, k))
    check(rows[2][2] >= design[2][2] - 0.5,
          "%s: gain %.2f dBi against the design's %.2f" % (name, rows[2][2], design[2][2]))
    check(boom <= design_boom + 1e-9, "%s: boom %.4f m against %.4f" % (name, boom, design_boom))
    # The design misses, so these are no goals it met already.
    check(max(r[0] for r in design) > 1.5, "%s: the design already met the SWR" % name)


# Each band: the cut list of --optimize --build-sheet, checked by nec2c.
for freq, diameter in BANDS.items():
    print("case band %s" % freq, file=sys.stderr)
    r = antena("--optimize", "--build-sheet", freq)
    check(r.returncode == 0, "%s: status %d, %s" % (freq, r.returncode, r.stderr))
    check("%g mm aluminium elements, 51 segments each" % diameter in r.stdout,
          "%s: heading %r" % (freq, r.stdout[:200]))
    check("Every goal met" in r.stdout, "%s: goals %r" % (freq, r.stdout))
    check("4:1 balun" in r.stdout and "balun:" not in r.stdout.split("Cut list")[1],
          "%s: no balun in the retuned cut list" % freq)
    retuned = cut_list(r.stdout)
    design, design_figures = design_rows(freq, diameter)
    places = [p for _, p in retuned]
    check(places[0] == 0 and all(a < b for a, b in zip(places, places[1:])),
          "%s: places in order from 0: %s" % (freq, places))
    rows = simulate(deck_of(retuned, diameter), float(freq))
    holds(freq, rows, design_figures, places[-1], design[-1][1])
    for k, (swr, fb, gain) in enumerate(rows):
        print("  %s step %d: SWR %.2f F/B %.2f gain %.2f (design %.2f %.2f %.2f)" % (
            freq, k, swr, fb, gain, *design_figures[k]), file=sys.stderr)

    # The same cut list in feet and inches (to a hundredth of an inch) and as CSV (exact).
    if freq == "14.2":
        imperial = imperial_cut_list(
            antena("--optimize", "--build-sheet", "--units", "imperial", freq).stdout)
        check(len(imperial) == 5, "imperial cut list")
        for (a, p), (b, q) in zip(retuned, imperial):
            check(abs(a - b) <= 0.000128 and abs(p - q) <= 0.000128,
                  "imperial %.5f %.5f against %.5f %.5f" % (b, q, a, p))
        csv = antena("--optimize", "--build-sheet", "--csv", freq).stdout.splitlines()
        check(csv[0] == "entry,design_mhz,piece,count,length_m", "CSV header %r" % csv[0])
        pieces = {row.split(",")[2]: float(row.split(",")[4]) for row in csv[1:]}
        # The lengths are cut to the millimetre, so the list gives them whole; the boom is
        # the screen's, which the list rounds.
        for name, (length, place) in zip(NAMES, retuned):
            check(pieces[name] == length, "CSV %s: %s" % (name, pieces[name]))
            check(abs(pieces[name + " from the reflector"] - place) <= 0.0005,
                  "CSV %s place: %s" % (name, pieces[name + " from the reflector"]))
        check("balun" not in pieces, "no balun row")

# What the issue asks: the deck of --optimize --nec 14.2, its wires with this test's cards.
print("case --nec 14.2", file=sys.stderr)
deck = antena("--optimize", "--nec", "14.2")
check(deck.returncode == 0, "--nec: status %d %s" % (deck.returncode, deck.stderr))
wires = wires_of(deck.stdout)
design_wires = wires_of(antena("--nec", "14.2").stdout)
check(len(wires) == 5 and len(design_wires) == 5, "five wires each")
rows = simulate(wires, 14.2)
design = simulate(design_wires, 14.2)
holds("--nec 14.2", rows, design, max(float(w.split()[3]) for w in wires),
      max(float(w.split()[3]) for w in design_wires))
for k, (row, d) in enumerate(zip(rows, design)):
    print("  --nec 14.2 at %.3f MHz: SWR %.2f F/B %.2f gain %.2f (design %.2f %.2f %.2f)" % (
        14.2 * (0.99 + 0.005 * k), *row, *d), file=sys.stderr)
check("CM Every goal met" in deck.stdout, "the deck says the goals were met")

# The same FREQ gives the same antenna, run after run.
print("case same every time", file=sys.stderr)
first = antena("--optimize", "--csv", "28.5")
second = antena("--optimize", "--csv", "28.5")
check(first.returncode == 0 and first.stdout == second.stdout,
      "the same CSV twice: %r %r" % (first.stdout, second.stdout))

# With --analyze, the retuned antenna's own full analysis, with its patterns.
print("case --analyze", file=sys.stderr)
work = tempfile.mkdtemp(prefix="antena-optimize-")
plot = os.path.join(work, "p.svg")
r = antena("--optimize", "--analyze", "--pattern", plot, "28.5")
check(r.returncode == 0, "--analyze: status %d %s" % (r.returncode, r.stderr))
check("Five-element Yagi for 28.5 MHz, retuned on the same boom: 20 mm aluminium elements, "
      "51 segments each, free space (nec2c)\n" in r.stdout, "--analyze: %r" % r.stdout)
check(os.path.getsize(plot) > 1000 if os.path.exists(plot) else False, "the pattern file")
shutil.rmtree(work, ignore_errors=True)


class Stood:
    """antena with the stand-in nec2c first on PATH, logging every run it makes."""

    def __init__(self, args, mode="real", stderr=subprocess.PIPE):
        self.base = tempfile.mkdtemp(prefix="antena-optimize-")
        self.tmp = os.path.join(self.base, "tmp")
        os.mkdir(self.tmp)
        self.log = os.path.join(self.base, "pids")
        open(self.log, "w").close()
        env = dict(os.environ, TMPDIR=self.tmp, STAND_IN_MODE=mode, STAND_IN_LOG=self.log,
                   STAND_IN_REAL=real_nec2c, ANTENA_MUTE="1",
                   PATH=stand_in + ":" + os.environ["PATH"])

        def defaults():
            for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                signal.signal(s, signal.SIG_DFL)
        self.process = subprocess.Popen([binary, *args], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=stderr, env=env,
                                        preexec_fn=defaults)

    def runs(self):
        with open(self.log) as f:
            return sum(1 for line in f if line.strip())

    def finish(self, seconds=300):
        out, err = self.process.communicate(timeout=seconds)
        return self.process.returncode, out.decode(), (err or b"").decode()

    def clean(self, what):
        check(not os.listdir(self.tmp), "%s: left in TMPDIR: %s" % (what, os.listdir(self.tmp)))
        shutil.rmtree(self.base, ignore_errors=True)


def runs_in(report):
    m = re.search(r"\(nec2c, (\d+) runs?\)", report)
    return int(m.group(1)) if m else -1


# The budget, counted where the runs happen; and too small a one is said (120 runs may be
# enough, or not: either way the report says which).
for budget, enough in ((1, False), (20, False), (120, None)):
    print("case --budget %d" % budget, file=sys.stderr)
    s = Stood(["--optimize", "--budget", str(budget), "14.2"])
    status, out, err = s.finish()
    check(s.runs() <= budget, "--budget %d: %d runs of nec2c" % (budget, s.runs()))
    check(runs_in(out) == s.runs(), "--budget %d: the report says %d" % (budget, runs_in(out)))
    met = "Every goal met" in out
    check(enough is None or met == enough, "--budget %d: met %s" % (budget, met))
    if not met:
        check(status == 1 and "not every goal was met" in err and "missed by" in out,
              "--budget %d: status %d, %r" % (budget, status, err))
        check("this is the best of %d run%s (--budget %d)" % (
            s.runs(), "s" * (s.runs() != 1), budget) in out, "--budget %d: %r" % (budget,
                                                                                  out[-300:]))
    else:
        check(status == 0 and err == "", "--budget %d: status %d, %r" % (budget, status, err))
    s.clean("--budget %d" % budget)

# A band no five elements on this boom can hold.
print("case --band 13-15.5", file=sys.stderr)
s = Stood(["--optimize", "--band", "13-15.5", "--budget", "300", "14.2"])
status, out, err = s.finish()
check(status == 1, "--band 13-15.5: status %d" % status)
check("Goals from 13 to 15.5 MHz" in out and "F/B at least 20 dB: missed by" in out,
      "--band 13-15.5: %r" % out)
check(re.search(r"^antena: entry '14\.2': not every goal was met: .*F/B by \d+\.\d\d dB",
                err, re.M), "--band 13-15.5: %r" % err)
check(s.runs() <= 300, "--band: %d runs" % s.runs())
s.clean("--band")

# An ending signal: the best so far is written, the files are gone, then the signal's effect.
for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    print("case %s" % sig.name, file=sys.stderr)
    s = Stood(["--optimize", "2304"])
    deadline = time.monotonic() + 60
    while s.runs() < 30 and time.monotonic() < deadline:
        time.sleep(0.02)
    s.process.send_signal(sig)
    status, out, err = s.finish(60)
    check(status == -sig, "%s: status %d" % (sig.name, status))
    check("warning: stopped after %d runs: the best so far" % runs_in(out) in out and
          "Five-element Yagi for 2304 MHz, retuned on the same boom" in out,
          "%s: %r" % (sig.name, out[-400:]))
    # The runs asked for: those under way when the signal came may be ended before nec2c
    # starts, at most a round of the eight starts.
    check(s.runs() <= runs_in(out) <= s.runs() + 8,
          "%s: %d runs said, %d made" % (sig.name, runs_in(out), s.runs()))
    check(err.strip() == "antena: entry '2304': stopped before the goals were met",
          "%s: %r" % (sig.name, err))
    s.clean(sig.name)

# How far it has come, on standard error, only where that is a terminal.
for terminal in (True, False):
    print("case progress, terminal %s" % terminal, file=sys.stderr)
    if terminal:
        master, slave = pty.openpty()
        s = Stood(["--optimize", "902"], stderr=slave)
        os.close(slave)
        seen = b""
        while True:
            ready, _, _ = select.select([master], [], [], 60)
            if not ready:
                break
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
        status, out, _ = s.finish()
        os.close(master)
        text = seen.decode()
        check(re.search(r"\rantena: optimising: \d+ nec2c runs of at most \d+", text),
              "progress on a terminal: %r" % text[:200])
        check(text.rstrip(" \r") == "" or text.endswith("\r"), "the line cleared: %r" % text[-80:])
        check("\n" not in text.replace("\r\n", ""), "no other line: %r" % text[-200:])
    else:
        s = Stood(["--optimize", "902"])
        status, out, err = s.finish()
        check("optimising" not in err and "\r" not in err, "no progress into a pipe: %r" % err)
    check(status == 0 and "Every goal met" in out, "progress run: %d" % status)
    s.clean("progress")

if failures:
    print("%d failed" % len(failures), file=sys.stderr)
    sys.exit(1)
print("all passed", file=sys.stderr)
