#!/usr/bin/env python3
"""The Windows edition under Wine beside the Linux build, measured in one run.

usage: wine_bench.py WINDOWS_BUILD_DIR LINUX_ANTENA [--runs N] [--idle SECONDS] [--entries N]
                     [--starts N] [--starts-only]

Wine's environment (WINEPREFIX, WINEDEBUG) must be set; a persistent wineserver is started
for the run, so that every start finds it warm as a second start does, and ended after.

- one-line runs, start to end: `antena.exe --version` and `antena.exe 14.2 > FILE` against
  the one-line program (both import only KERNEL32 and msvcrt), STARTS times each (default
  100), in turn (the program, then the one-line program), so that each pair gives a ratio;
  min / median / max of the times and of the pairs' ratios, and the ratio of the medians.
  --starts-only ends after this.
- start to first screen: from the spawn on an 80 x 25 pty to the end of the first burst
  that shows the prompt "Frecuencia en Mhz...? " (20 ms quiet after it). Wine's own share:
  the same for a console program that only writes one line.
- processor time while waiting at the prompt, from 1 s after the first screen (the audio
  device has been asked for by then): run time of every thread (schedstat, ns) and their
  wake-ups, over IDLE seconds. Under Wine, of every process of the prefix (the
  program, conhost, wineserver and Wine's services), beside a console program that waits
  for a key under the same Wine, without and with asking for the audio device.
- --csv for ENTRIES entries: Windows takes at most 32 767 characters of command line, so
  the entries go in slices of 2 500 per run, for both builds; the Linux build also in one
  run, and under Wine the console program and antena.exe with one entry, as many times as
  there are slices, to tell the start-ups from the work per entry.
Each figure is min / median / max over RUNS runs, with ratios of the medians.
"""
import argparse
import os
import pty
import random
import re
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time

PROMPT = "Frecuencia en Mhz...? "
SLICE = 2500
ESCAPE = re.compile(rb"\x1b(\[[0-9;?]*[ -/]*[@-~]|\][^\x07]*\x07|[()][0-9A-Za-z]|[=>78])")


def spawn_on_pty(argv, env, cwd):
    """The program on a new pty as its controlling terminal; (pid, master fd)."""
    pid, master = pty.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            import fcntl
            import struct
            import termios
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.execvpe(argv[0], argv, env)
        finally:
            os._exit(127)
    return pid, master


def read_until(master, text, start, quiet=0.02, deadline=30.0):
    """Seconds from start to the last byte of the burst in which text appears."""
    seen = b""
    found_at = None
    last = None
    while True:
        timeout = quiet if found_at is not None else max(0.0, start + deadline - time.monotonic())
        ready, _, _ = select.select([master], [], [], timeout)
        if not ready:
            if found_at is not None:
                return last - start
            raise RuntimeError("timed out waiting for %r; had %r" % (text, seen[-300:]))
        try:
            chunk = os.read(master, 65536)
        except OSError:
            chunk = b""
        if not chunk:
            if found_at is not None:
                return last - start
            raise RuntimeError("ended before %r; had %r" % (text, seen[-300:]))
        last = time.monotonic()
        seen += chunk
        if found_at is None and text.encode() in ESCAPE.sub(b"", seen):
            found_at = last


def end(pid, master):
    try:
        os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    try:
        os.waitpid(pid, 0)
    except ChildProcessError:
        pass
    os.close(master)


def prefix_processes(prefix):
    """Every process whose environment names this Wine prefix (wineserver included)."""
    found = []
    want = ("WINEPREFIX=" + prefix).encode()
    for name in os.listdir("/proc"):
        if not name.isdigit() or int(name) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % name, "rb") as f:
                if want in f.read().split(b"\0"):
                    found.append(int(name))
        except OSError:
            pass
    return found


def run_time(pids):
    """(ns of processor time, wake-ups) of every thread of the processes."""
    ns = wakeups = 0
    for pid in pids:
        try:
            tasks = os.listdir("/proc/%d/task" % pid)
        except OSError:
            continue
        for task in tasks:
            try:
                with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                    fields = f.read().split()
                ns += int(fields[0])
                wakeups += int(fields[2])
            except OSError:
                pass
    return ns, wakeups


def summary(values, unit, scale=1.0):
    v = sorted(x * scale for x in values)
    return "%9.3f %9.3f %9.3f %s" % (v[0], statistics.median(v), v[-1], unit)


def one_line_runs(exe, floor, env, work, starts):
    """antena.exe --version and 14.2 > FILE, each in turn with the one-line program."""
    out = os.path.join(work, "screen.txt")

    def timed(argv, stdout):
        start = time.monotonic()
        with open(stdout, "wb") as f:
            r = subprocess.run(["wine"] + argv, stdout=f, stderr=subprocess.PIPE,
                               stdin=subprocess.DEVNULL, cwd=work, env=env)
        if r.returncode != 0:
            raise RuntimeError("%s ended with %d: %r" % (" ".join(argv), r.returncode,
                                                         r.stderr[-300:]))
        return time.monotonic() - start

    print("one-line runs under the same Wine, start to end, ms (min median max), %d pairs"
          % starts)
    for label, argv, check in (("antena.exe --version", [exe, "--version"], b"License MIT"),
                               ("antena.exe 14.2 > file", [exe, "14.2"], b"17.352")):
        timed(argv, out), timed([floor], os.devnull)  # warm
        pairs = [(timed(argv, out), timed([floor], os.devnull)) for _ in range(starts)]
        with open(out, "rb") as f:
            if check not in f.read():
                raise RuntimeError("%s did not print %r" % (label, check))
        mine = [p for p, _ in pairs]
        floors = [q for _, q in pairs]
        ratios = sorted(p / q for p, q in pairs)
        print("  %-24s %s" % (label, summary(mine, "ms", 1e3)))
        print("  %-24s %s" % ("one-line program", summary(floors, "ms", 1e3)))
        print("  %-24s %9.2f %9.2f %9.2f x pair by pair; medians %.2fx"
              % ("ratio", ratios[0], statistics.median(ratios), ratios[-1],
                 statistics.median(mine) / statistics.median(floors)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("windows_build")
    ap.add_argument("linux_antena")
    ap.add_argument("--runs", type=int, default=10)
    ap.add_argument("--idle", type=float, default=10.0)
    ap.add_argument("--entries", type=int, default=100000)
    ap.add_argument("--starts", type=int, default=100)
    ap.add_argument("--starts-only", action="store_true")
    a = ap.parse_args()

    exe = os.path.join(os.path.abspath(a.windows_build), "antena.exe")
    floor = os.path.join(os.path.abspath(a.windows_build), "windows", "empty_console_program.exe")
    linux = os.path.abspath(a.linux_antena)
    prefix = os.environ["WINEPREFIX"]
    base = dict(os.environ, TERM="xterm-256color", COMSPEC="/bin/true")
    base.pop("COLORTERM", None)
    base.pop("NO_COLOR", None)
    work = tempfile.mkdtemp(prefix="antena-wine-bench.")
    subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-p"], check=True)
    subprocess.run(["wine", floor], stdout=subprocess.DEVNULL, check=True)  # services up

    one_line_runs(exe, floor, base, work, a.starts)
    if a.starts_only:
        subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
        return 0

    modes = [("sound on (no device)", {}), ("muted", {"ANTENA_MUTE": "1"})]
    programs = [("linux antena", [linux]), ("wine antena.exe", ["wine", exe])]
    print("start to first screen, ms (min median max), %d runs each" % a.runs)
    medians = {}
    for mode, extra in modes:
        for name, argv in programs:
            times = []
            for _ in range(a.runs):
                start = time.monotonic()
                pid, master = spawn_on_pty(argv, dict(base, **extra), work)
                times.append(read_until(master, PROMPT, start))
                end(pid, master)
                time.sleep(0.2)
            medians[(mode, name)] = statistics.median(times)
            print("  %-22s %-16s %s" % (mode, name, summary(times, "ms", 1e3)))
    times = []
    for _ in range(a.runs):
        start = time.monotonic()
        pid, master = spawn_on_pty(["wine", floor], base, work)
        times.append(read_until(master, "ready", start))
        end(pid, master)
        time.sleep(0.2)
    medians["floor"] = statistics.median(times)
    print("  %-22s %-16s %s" % ("", "wine one-line program", summary(times, "ms", 1e3)))
    for mode, _ in modes:
        w, l = medians[(mode, "wine antena.exe")], medians[(mode, "linux antena")]
        print("  %s: wine / linux %.1fx; wine's one-line program is %.0f%% of the wine figure"
              % (mode, w / l, 100 * medians["floor"] / w))

    print("processor time while waiting at the prompt for %.0f s" % a.idle)
    for mode, extra in modes:
        for name, argv in programs:
            pid, master = spawn_on_pty(argv, dict(base, **extra), work)
            read_until(master, PROMPT, time.monotonic())
            time.sleep(1.0)  # the audio device is opened in the background
            pids = [pid] if name.startswith("linux") else prefix_processes(prefix)
            ns0, w0 = run_time(pids)
            own0, ownw0 = run_time([pid])
            time.sleep(a.idle)
            ns1, w1 = run_time(pids)
            own1, ownw1 = run_time([pid])
            end(pid, master)
            print("  %-22s %-16s %8.3f ms, %5d wake-ups (%d processes; the program's own: "
                  "%.3f ms, %d wake-ups)" % (mode, name, (ns1 - ns0) / 1e6, w1 - w0, len(pids),
                                             (own1 - own0) / 1e6, ownw1 - ownw0))
            time.sleep(0.3)
    for what, label in (("wait", "wine key-wait program"),
                        ("wait-audio", "the same, audio asked for")):
        pid, master = spawn_on_pty(["wine", floor, what], base, work)
        read_until(master, "ready", time.monotonic())
        time.sleep(1.0)  # what the audio request starts is up
        pids = prefix_processes(prefix)
        ns0, w0 = run_time(pids)
        time.sleep(a.idle)
        ns1, w1 = run_time(pids)
        end(pid, master)
        print("  %-22s %-16s %8.3f ms, %5d wake-ups (%d processes)"
              % ("", label, (ns1 - ns0) / 1e6, w1 - w0, len(pids)))
        time.sleep(0.3)

    random.seed(142)
    entries = ["%.4f" % random.uniform(1.8, 450.0) for _ in range(a.entries)]
    slices = [entries[i:i + SLICE] for i in range(0, len(entries), SLICE)]
    print("--csv for %d entries (%d slices of %d), s (min median max), %d runs"
          % (a.entries, len(slices), SLICE, max(3, a.runs // 2)))

    def timed(commands):
        out = []
        for _ in range(max(3, a.runs // 2)):
            start = time.monotonic()
            for c in commands:
                r = subprocess.run(c, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   stdin=subprocess.DEVNULL, cwd=work)
                if r.returncode != 0:
                    raise RuntimeError("%s ... ended with %d: %s"
                                       % (" ".join(c[:4]), r.returncode, r.stderr[-500:]))
            out.append(time.monotonic() - start)
        return out

    csv = {
        "linux, one run": timed([[linux, "--csv"] + entries]),
        "linux, in slices": timed([[linux, "--csv"] + s for s in slices]),
        "wine, in slices": timed([["wine", exe, "--csv"] + s for s in slices]),
        "wine one-line program": timed([["wine", floor]] * len(slices)),
        "wine, one entry a run": timed([["wine", exe, "--csv", "14.2"]] * len(slices)),
    }
    for name, values in csv.items():
        print("  %-22s %s" % (name, summary(values, "s")))
    m = {k: statistics.median(v) for k, v in csv.items()}
    print("  wine / linux in slices %.1fx; wine's start-ups (the one-line program) %.0f%% of it"
          % (m["wine, in slices"] / m["linux, in slices"],
             100 * m["wine one-line program"] / m["wine, in slices"]))
    print("  per entry: linux %.2f us; wine, less as many runs of one entry, %.2f us"
          % (1e6 * m["linux, one run"] / a.entries,
             1e6 * (m["wine, in slices"] - m["wine, one entry a run"]) / a.entries))
    subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
    return 0


if __name__ == "__main__":
    sys.exit(main())
