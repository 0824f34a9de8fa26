#!/usr/bin/env python3
"""The analysis when nec2c misbehaves, when an ending signal comes, and in odd set-ups.

A stand-in nec2c (tests/e2e/stand_in/nec2c) comes first on PATH. For every way a run can go
wrong: no control byte in what antena writes, the status and the message, the private
directory gone (each case has a TMPDIR of its own), no process the stand-in started left,
and the end within the time limit and the grace.

usage: nec_stand_in_test.py ANTENA SOURCE_DIR
"""

import os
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
GRACE = 1.0  # endingGraceMilliseconds
SLACK = 2.0  # a loaded machine, a sanitizer build
ENDING = (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP, signal.SIGUSR1,
          signal.SIGUSR2, signal.SIGALRM, signal.SIGPIPE, signal.SIGXCPU, signal.SIGXFSZ)
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)
    return condition


def case(name):
    print("case " + name, file=sys.stderr)


def control_bytes(data):
    """The bytes that could act on a terminal: C0 but LF, DEL, C1 raw or in UTF-8."""
    found = [b for b in data if (b < 0x20 and b != 0x0A) or b == 0x7F]
    text = data.decode("utf-8", "replace")
    found += [c for c in text if 0x80 <= ord(c) <= 0x9F]
    return found


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        return state != "Z"
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return False


def default_signals(ignored=()):
    def setup():
        for s in ENDING:
            signal.signal(s, signal.SIG_IGN if s in ignored else signal.SIG_DFL)
    return setup


class Run:
    """antena with the stand-in first on PATH, a TMPDIR and a log of its own."""

    def __init__(self, args, mode="real", env=None, stdin=subprocess.DEVNULL, ignored=(),
                 path=None):
        self.base = tempfile.mkdtemp(prefix="antena-stand-in-")
        self.tmp = os.path.join(self.base, "tmp")
        os.mkdir(self.tmp)
        self.log = os.path.join(self.base, "pids")
        open(self.log, "w").close()
        e = dict(os.environ, TMPDIR=self.tmp, STAND_IN_MODE=mode, STAND_IN_LOG=self.log,
                 STAND_IN_REAL=real_nec2c or "/usr/bin/nec2c", ANTENA_MUTE="1",
                 PATH=path if path is not None else stand_in + ":" + os.environ["PATH"])
        e.update(env or {})
        self.started = time.monotonic()
        self.process = subprocess.Popen([binary, *args], stdin=stdin, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=e,
                                        preexec_fn=default_signals(ignored))
        self.out = bytearray()
        self.err = bytearray()

    def pids(self):
        with open(self.log) as f:
            return [int(line) for line in f if line.strip()]

    def wait_pids(self, count, seconds=10):
        deadline = time.monotonic() + seconds
        while len(self.pids()) < count and time.monotonic() < deadline:
            time.sleep(0.02)
        return len(self.pids()) >= count

    def pump(self, seconds):
        """Reads what comes for `seconds`, or until both pipes end."""
        deadline = time.monotonic() + seconds
        streams = {self.process.stdout.fileno(): self.out, self.process.stderr.fileno(): self.err}
        while streams and time.monotonic() < deadline:
            ready, _, _ = select.select(list(streams), [], [], 0.02)
            for fd in ready:
                chunk = os.read(fd, 65536)
                if chunk:
                    streams[fd] += chunk
                else:
                    del streams[fd]
        return not streams

    def end(self, seconds):
        """The exit status (negative: the signal) and the seconds since the start; None when it
        did not end in time (then it is killed)."""
        self.pump(seconds)
        try:
            status = self.process.wait(max(0.1, seconds - (time.monotonic() - self.started)))
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            status = None
        self.pump(0.1)
        return status, time.monotonic() - self.started

    def left_behind(self):
        return os.listdir(self.tmp)

    def survivors(self):
        return [p for p in self.pids() if alive(p)]

    def clean(self, what):
        """Checks what every ending must leave: no control byte written, no file, no process."""
        check(not control_bytes(bytes(self.out)), "%s: control bytes on standard output" % what)
        check(not control_bytes(bytes(self.err)),
              "%s: control bytes on standard error: %r" % (what, bytes(self.err)))
        check(not self.left_behind(), "%s: left in TMPDIR: %s" % (what, self.left_behind()))
        # Killed with their group, they may take a moment to go on a loaded machine.
        deadline = time.monotonic() + 5
        while self.survivors() and time.monotonic() < deadline:
            time.sleep(0.05)
        check(not self.survivors(), "%s: processes left: %s" % (what, self.survivors()))
        for p in self.survivors():
            os.kill(p, signal.SIGKILL)
        subprocess.run(["rm", "-rf", self.base])  # a tree left may be too deep for rmtree


# Each misbehaviour: the status, one message line that matches, and the end in time.
TIMEOUT = 1.0
failing_modes = (
    ("escape-output", r"nec2c failed \(exit status 1\): ERROR IN DECK \\x1b\]0;owned\\x07"),
    ("escape-stderr", r"nec2c failed \(exit status 1\): nec2c: \\x1b\]0;owned\\x07.* second line$"),
    ("escape-stopped", r"the simulator stopped: STOPPED \\x1b\]0;owned\\x07.*\\r\\x1b"),
    ("truncated", r"the simulator stopped: "),
    ("hang", r"nec2c did not finish within 1 s of processor time and was ended"),
    ("hang-trap-term", r"nec2c did not finish within 1 s of processor time and was ended"),
    # A simulator that sleeps is ended by the wall clock, at ten times the limit.
    ("sleep", r"nec2c did not finish within 1 s and was ended, having run for [0-9.e+-]+ s of it"),
    # Read with a bound, a quoted line cut, a reason where no file is to be read.
    ("append-100mb", r"cannot read the simulator's output: it is larger than 32 MiB$"),
    ("huge-line", r"the simulator stopped: x{200}\.\.\.$"),
    ("huge-line-failing", r"nec2c failed \(exit status 1\): x{200}\.\.\.$"),
    ("output-directory", r"cannot read the simulator's output: it is a directory, not a file$"),
    ("output-fifo", r"cannot read the simulator's output: it is a FIFO, not a file$"),
    ("output-zero-link", r"cannot read the simulator's output: it is a symbolic link, not a file$"),
)
for mode, message in failing_modes:
    for csv in ([], ["--csv"]):
        name = mode + (" (CSV)" if csv else "")
        case(name)
        timeout = TIMEOUT / 10 if mode == "sleep" else TIMEOUT
        limit = ["--timeout", str(timeout)] if mode.startswith(("hang", "sleep")) else []
        r = Run(["--analyze", *csv, *limit, "14.2"], mode)
        status, took = r.end(TIMEOUT + GRACE + SLACK + 5)
        check(status == 1, "%s: status %s" % (name, status))
        lines = bytes(r.err).decode("utf-8", "replace").splitlines()
        check(len(lines) == 1 and lines[0].startswith("antena: entry '14.2': ") and
              re.search(message, lines[0]), "%s: message %r" % (name, bytes(r.err)))
        check(took < TIMEOUT + GRACE + SLACK, "%s: took %.1f s" % (name, took))
        check(bytes(r.out) == (b"" if not csv else bytes(r.out[:bytes(r.out).find(b"\n") + 1])),
              "%s: output %r" % (name, bytes(r.out)[:200]))
        r.clean(name)

# Files and a directory left beside the output and where it ran: the run succeeds, all gone.
case("extra files left")
r = Run(["--analyze", "14.2"], "extra-files")
status, took = r.end(30)
check(status == 0 and b"Five-element Yagi for 14.2 MHz" in r.out,
      "extra files: status %s, %r" % (status, bytes(r.err)))
r.clean("extra files")

# A tree of any depth left where it ran, with a link out of it: the run succeeds, the tree
# goes, what the link points to stays.
for depth in (70, 2000):
    case("%d levels of directories left" % depth)
    canary = tempfile.mkdtemp(prefix="antena-canary-")
    open(os.path.join(canary, "keep"), "w").close()
    r = Run(["--analyze", "14.2"], "deep-tree",
            env={"STAND_IN_DEPTH": str(depth), "STAND_IN_CANARY": canary})
    status, took = r.end(60)
    check(status == 0 and b"Five-element Yagi for 14.2 MHz" in r.out,
          "%d levels: status %s, %r" % (depth, status, bytes(r.err)))
    check(os.listdir(canary) == ["keep"], "%d levels: the link was followed" % depth)
    shutil.rmtree(canary, ignore_errors=True)
    r.clean("%d levels" % depth)

# What the simulator leaves running goes with its run, also a process in a session of its own
# (setsid) that ignores SIGTERM, and one whose parent exited at once (a daemon's double fork):
# after a run that succeeds, at the time limit, and at an ending signal.
for mode in ("setsid-child", "daemon"):
    case(mode)
    r = Run(["--analyze", "--csv", "14.2"], mode)
    status, took = r.end(30)
    check(status == 0 and bytes(r.out).count(b"\n14.2,14.2,") == 5,
          "%s: status %s, %r" % (mode, status, bytes(r.err)))
    # Each run (one for a FREQ) logs itself and what it left.
    check(len(r.pids()) >= 2 and len(r.pids()) % 2 == 0,
          "%s: the stand-in logged %s" % (mode, r.pids()))
    r.clean(mode)
case("hang-setsid at the time limit")
# It sleeps: the wall clock ends it, at ten times the limit of processor time.
r = Run(["--analyze", "--timeout", str(TIMEOUT / 10), "14.2"], "hang-setsid")
status, took = r.end(TIMEOUT + GRACE + SLACK + 5)
check(status == 1 and b"did not finish within 1 s" in r.err,
      "hang-setsid: status %s, %r" % (status, bytes(r.err)))
check(took < TIMEOUT + GRACE + SLACK, "hang-setsid: took %.1f s" % took)
check(len(r.pids()) >= 2, "hang-setsid: the stand-in logged %s" % r.pids())
r.clean("hang-setsid")
case("hang-setsid, then SIGTERM")
r = Run(["--analyze", "14.2"], "hang-setsid")
check(r.wait_pids(2), "hang-setsid, SIGTERM: the stand-in did not start")
sent = time.monotonic()
r.process.send_signal(signal.SIGTERM)
status, _ = r.end(GRACE + SLACK + 5)
check(status == -signal.SIGTERM and time.monotonic() - sent < GRACE + SLACK,
      "hang-setsid, SIGTERM: status %s" % status)
r.clean("hang-setsid, SIGTERM")

# antena killed outright (SIGKILL) during its runs: every simulator and what it left ends all
# the same (within the grace); the directories stay, and the next run removes them, but never
# one that a live run holds.
for mode in ("hang", "hang-setsid"):
    case("SIGKILL during a run, %s" % mode)
    r = Run(["--analyze", "--timeout", "60", "14.2", "7.1"], mode)
    runs = 2  # one for each FREQ
    want = runs if mode == "hang" else 2 * runs
    check(r.wait_pids(want), "SIGKILL, %s: the stand-ins did not start: %s" % (mode, r.pids()))
    time.sleep(0.1)
    r.process.kill()
    r.process.wait()
    killed = time.monotonic()
    deadline = killed + GRACE + SLACK
    while r.survivors() and time.monotonic() < deadline:
        time.sleep(0.02)
    check(not r.survivors(), "SIGKILL, %s: still running %.1f s after: %s" %
          (mode, time.monotonic() - killed, r.survivors()))
    left = r.left_behind()
    check(len(left) == runs, "SIGKILL, %s: left %s" % (mode, left))
    # A live run of its own in the same TMPDIR: its directory is not taken.
    live = Run(["--analyze", "--timeout", "60", "21.2"], "hang", env={"TMPDIR": r.tmp})
    check(live.wait_pids(1), "SIGKILL, %s: the live run did not start" % mode)
    live_dirs = sorted(d for d in os.listdir(r.tmp) if d not in left)
    check(len(live_dirs) == 1, "SIGKILL, %s: the live run's directories: %s" % (mode, live_dirs))
    after = Run(["--analyze", "--csv", "14.2"], env={"TMPDIR": r.tmp})
    status, _ = after.end(30)
    check(status == 0, "SIGKILL, %s: the next run: status %s, %r" % (mode, status, bytes(after.err)))
    check(sorted(os.listdir(r.tmp)) == live_dirs and
          all(any(n.startswith("deck") for n in os.listdir(os.path.join(r.tmp, d)))
              for d in live_dirs),
          "SIGKILL, %s: after the next run: %s" % (mode, os.listdir(r.tmp)))
    live.process.send_signal(signal.SIGTERM)
    live.end(GRACE + SLACK + 5)
    check(not os.listdir(r.tmp), "SIGKILL, %s: left at last: %s" % (mode, os.listdir(r.tmp)))
    live.clean("SIGKILL, %s, the live run" % mode)
    after.clean("SIGKILL, %s, the next run" % mode)
    r.clean("SIGKILL, %s" % mode)

# Impossible figures: the entry fails with one line, in the report and the CSV alike, no
# control byte and nothing left. A pattern point that is not a number fails wherever it is,
# in free space and over ground (only the run over ground spoilt).
impossible = [(mode, [], {}, "") for mode in ("nan", "inf", "negative-resistance", "huge",
                                              "no-value")]
impossible += [("nan-pattern", [], {}, " (a pattern gain that is not a number, at theta "),
               ("nan-pattern", ["--height", "15"], {"STAND_IN_ONLY": "^GN "},
                " (over ground: a pattern gain that is not a number, at theta ")]
for mode, extra, env, why in impossible:
    for csv in ([], ["--csv"]):
        name = mode + (" " + " ".join(extra) if extra else "") + (" (CSV)" if csv else "")
        case(name)
        r = Run(["--analyze", *csv, *extra, "14.2"], mode, env=env)
        status, took = r.end(30)
        lines = bytes(r.err).decode("utf-8", "replace").splitlines()
        check(status == 1 and len(lines) == 1 and lines[0].startswith(
            "antena: entry '14.2': the simulator gave no usable figures at 14.2 MHz" + why),
            "%s: status %s, %r" % (name, status, bytes(r.err)))
        check(bytes(r.out).count(b"\n") == (1 if csv else 0),
              "%s: output %r" % (name, bytes(r.out)[:300]))
        r.clean(name)

# Every ending signal during the runs of three FREQs at once, whose simulators ignore SIGTERM:
# each child ended (after the grace), every directory gone, then the signal's own effect.
for sig in ENDING:
    case("%s during three runs" % sig.name)
    r = Run(["--analyze", "14.2", "7.1", "21.2"], "hang-trap-term")
    if not check(r.wait_pids(6), "%s: the three stand-ins did not start" % sig.name):
        r.process.kill()
    time.sleep(0.1)
    sent = time.monotonic()
    r.process.send_signal(sig)
    status, _ = r.end(GRACE + SLACK + 5)
    took = time.monotonic() - sent
    check(status == -sig, "%s: status %s, %r" % (sig.name, status, bytes(r.err)))
    check(took < GRACE + SLACK, "%s: ended %.1f s after the signal" % (sig.name, took))
    r.clean(sig.name)

# nohup: a hang-up ignored at start stays ignored, by antena and by the simulator, and the
# run carries on to its report.
case("nohup, then a hang-up")
r = Run(["--analyze", "14.2"], "slow", env={"STAND_IN_SECONDS": "1"}, ignored=(signal.SIGHUP,))
check(r.wait_pids(1), "nohup: the stand-in did not start")
time.sleep(0.2)
r.process.send_signal(signal.SIGHUP)
for pid in r.pids():
    os.kill(pid, signal.SIGHUP)
status, _ = r.end(30)
check(status == 0 and b"Five-element Yagi for 14.2 MHz" in r.out,
      "nohup: status %s, %r" % (status, bytes(r.err)))
r.clean("nohup")

# Several FREQs at once: the first one slowest, the reports still in entry order.
case("reports in entry order")
r = Run(["--analyze", "14.2", "7.1", "21.2", "28.5"], "slow",
        env={"STAND_IN_SECONDS": "1.5", "STAND_IN_ONLY": r"^FR 0 1 0 0 14\.2 "})
status, took = r.end(30)
headings = re.findall(rb"Five-element Yagi for ([0-9.]+) MHz", bytes(r.out))
check(status == 0 and headings == [b"14.2", b"7.1", b"21.2", b"28.5"],
      "order: status %s, %r" % (status, headings))
r.clean("order")

# A report comes as soon as it and all before it are done: the first here, long before the
# second's simulator reaches its time limit.
case("each report as soon as it can come")
r = Run(["--analyze", "--timeout", "4", "14.2", "7.1", "21.2"], "hang",
        env={"STAND_IN_ONLY": r"^FR 0 1 0 0 7\.1 "})
r.pump(2.5)
check(b"Five-element Yagi for 14.2 MHz" in r.out, "streaming: no first report after 2.5 s")
check(b"7.1" not in r.out and b"21.2" not in r.out, "streaming: too much too soon")
status, took = r.end(4 + GRACE + SLACK + 5)
check(status == 1 and re.search(rb"entry '7\.1': nec2c did not finish within 4 s of processor",
                               r.err) and
      b"Five-element Yagi for 21.2 MHz" in r.out, "streaming: status %s, %r" % (status, bytes(r.err)))
r.clean("streaming")

# --analyze - reads standard input as it comes: the first report before the input ends.
case("--analyze - from a pipe")
reader, writer = os.pipe()
r = Run(["--analyze", "--csv", "-"], stdin=reader)
os.close(reader)
os.write(writer, b"14.2\n")
r.pump(5)
check(bytes(r.out).count(b"\n14.2,14.2,") == 5, "stdin: no rows for the first line: %r" %
      bytes(r.out)[:300])
try:
    os.write(writer, b"7.1\r\n0\n")
except BrokenPipeError:
    pass  # it has ended already: the checks below say so
os.close(writer)
status, took = r.end(30)
check(status == 1 and bytes(r.out).count(b"\n7.1,7.1,") == 5 and
      bytes(r.err) == b"antena: entry '0': reads as zero, not a frequency\n",
      "stdin: status %s, %r" % (status, bytes(r.err)))
r.clean("stdin")

# Closed standard descriptors: no file the runs open takes their numbers. A closed output is
# a write error; a closed input after an entry gives that entry's rows, then the error.
case("closed output")
p = subprocess.run(["bash", "-c", '"$0" --analyze --csv 14.2 7.1 >&-', binary],
                   capture_output=True, env=dict(os.environ, PATH=stand_in + ":" + os.environ["PATH"]))
check(p.returncode == 1 and p.stderr == b"antena: write error: Bad file descriptor\n",
      "closed output: status %s, %r" % (p.returncode, p.stderr))
case("an entry, then a closed input")
p = subprocess.run(["bash", "-c", '"$0" --analyze --csv 14.2 - <&-', binary], capture_output=True)
check(p.returncode == 1 and p.stdout.count(b"\n14.2,14.2,") == 5 and
      p.stderr == b"antena: standard input: Bad file descriptor\n",
      "entry, closed input: status %s, %r" % (p.returncode, p.stderr))

# No nec2c at all: one line for the whole run, from arguments as from standard input.
for args, given in ((["--analyze", "14.2", "7.1", "21.2", "28.5"], None),
                    (["--analyze", "-"], b"14.2\n7.1\n21.2\n")):
    case("not installed, %s" % " ".join(args))
    empty = tempfile.mkdtemp()
    stdin = subprocess.PIPE if given else subprocess.DEVNULL
    r = Run(args, stdin=stdin, path=empty)
    if given:
        try:
            r.process.stdin.write(given)
            r.process.stdin.close()
        except BrokenPipeError:
            pass
    status, took = r.end(10)
    check(status == 1 and bytes(r.err) ==
          b"antena: nec2c is not installed: install it with 'sudo apt-get install nec2c'\n",
          "not installed: status %s, %r" % (status, bytes(r.err)))
    os.rmdir(empty)
    r.clean("not installed")

# TMPDIR that points nowhere: the run goes on under /tmp.
with tempfile.TemporaryDirectory() as d:
    a_file = os.path.join(d, "file")
    open(a_file, "w").close()
    for name, tmpdir in (("missing", os.path.join(d, "missing")), ("a file", a_file),
                         ("relative", "relative/dir")):
        case("TMPDIR " + name)
        r = Run(["--analyze", "--csv", "14.2"], env={"TMPDIR": tmpdir})
        status, took = r.end(30)
        check(status == 0 and bytes(r.out).count(b"\n14.2,14.2,") == 5,
              "TMPDIR %s: status %s, %r" % (name, status, bytes(r.err)))
        r.clean("TMPDIR " + name)

if failures:
    print("nec stand-in: %d failed" % len(failures), file=sys.stderr)
    sys.exit(1)
print("nec stand-in: ok")
