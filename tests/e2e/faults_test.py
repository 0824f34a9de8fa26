#!/usr/bin/env python3
"""Every way out ends cleanly: the faults and failures a careful reviewer of terminal programs
tries, each on a fresh pseudo-terminal (or a plain pipe for print mode).

usage: faults_test.py ANTENA SOURCE_DIR
"""

import fcntl
import os
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from pty_session import PtySession  # noqa: E402

binary = os.path.realpath(sys.argv[1])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


class Run(PtySession):
    """The program (or a shell line that starts it) on a new pseudo-terminal that is its
    controlling terminal, muted unless `env` says otherwise."""

    def __init__(self, env=None, args=(), shell=None, cwd=None):
        command = ["bash", "-c", shell] if shell else [binary, *args]
        super().__init__(command, env={"ANTENA_MUTE": "1", **(env or {})}, cwd=cwd,
                         no_core=True)


def case(name):
    print("case " + name, file=sys.stderr)


# The program cannot create a thread: one clear line, status 1, the terminal as it was.
# A huge stack size for new threads within a small address space: the program itself starts,
# its threads cannot. (A sanitizer build cannot start at all in such a space: not tried.)
case("no thread")
limits = "ulimit -s 1000000; ulimit -v 200000; exec '%s'" % binary
if subprocess.run(["bash", "-c", limits + " --version"], capture_output=True).returncode != 0:
    print("  skipped: this build does not start within an address-space limit", file=sys.stderr)
else:
    r = Run(shell=limits)
    # No thread is wanted before the first note: the results' chime asks for the timer's.
    check(r.wait_for(b"Frecuencia en Mhz...? "), "no thread: no first screen")
    r.type(b"14.2\r")
    status = r.end()
    check(status == 1, "no thread: status %s" % status)
    check(r.restored(), "no thread: terminal not restored")
    text = bytes(r.output)
    check(b"antena: " in text and b"terminate called" not in text,
          "no thread: message %r" % text[-200:])
    r.close()

# The terminal is closed while hang-ups are ignored (nohup): no abort, status 1.
case("terminal closed under nohup")
r = Run(shell="trap '' HUP; exec '%s'" % binary)
check(r.wait_for(b"Frecuencia en Mhz...? "), "nohup: no first screen")
os.close(r.master)
r.master = os.open("/dev/null", os.O_RDONLY | os.O_NONBLOCK)  # nothing more to read
status = r.end()
check(status == 1, "nohup: status %s (an abort is -6)" % status)
r.close()

# Every signal whose default action ends the program: the terminal given back (modes,
# attributes, cursor shown), then the signal's own default action.
for sig in (signal.SIGABRT, signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL,
            signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGPIPE, signal.SIGXCPU,
            signal.SIGXFSZ):
    case(sig.name)
    r = Run()
    check(r.wait_for(b"Frecuencia en Mhz...? "), "%s: no first screen" % sig.name)
    r.type(b"14.2\r")
    check(r.wait_for(b"17.352  m"), "%s: no results" % sig.name)  # colours are on now
    r.process.send_signal(sig)
    status = r.end()
    check(status == -sig, "%s: status %s" % (sig.name, status))
    check(r.restored(), "%s: terminal modes not restored" % sig.name)
    tail = bytes(r.output[-40:])
    check(tail.endswith(b"\x1b[?25h") and b"\x1b[0m" in tail,
          "%s: attributes and cursor not given back: %r" % (sig.name, tail))
    r.close()

# Ctrl-C, SIGTERM and SIGHUP while a frame is being written to a terminal that does not read
# (flow control): the program still ends at once, the modes restored.
for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    case("stalled terminal, " + sig.name)
    r = Run()
    check(r.wait_for(b"Frecuencia en Mhz...? "), "stalled: no first screen")
    termios.tcflow(r.slave, termios.TCOOFF)
    for columns in range(81, 121):  # each resize a full repaint that cannot go out
        fcntl.ioctl(r.slave, termios.TIOCSWINSZ, bytes([25, 0, columns, 0, 0, 0, 0, 0]))
        time.sleep(0.005)
    time.sleep(0.2)
    sent = time.monotonic()
    r.process.send_signal(sig)
    while r.process.poll() is None and time.monotonic() - sent < 2:
        time.sleep(0.001)
    took = time.monotonic() - sent
    termios.tcflow(r.slave, termios.TCOON)
    status = r.end(1)
    print("  ended %.0f ms after %s" % (took * 1000, sig.name), file=sys.stderr)
    check(status == -sig, "stalled %s: status %s" % (sig.name, status))
    check(took < 1.0, "stalled %s: took %.2f s" % (sig.name, took))
    check(r.restored(), "stalled %s: terminal modes not restored" % sig.name)
    r.close()

# A terminal that pauses (flow control) while an ending signal comes, and takes its output
# again a little later: once it has drained, its last bytes give the colours and the cursor
# back, after the frames cut short.
for sig in (signal.SIGTERM, signal.SIGINT):
    case("paused terminal, " + sig.name)
    r = Run()
    check(r.wait_for(b"Frecuencia en Mhz...? "), "paused: no first screen")
    r.type(b"14.2\r")
    check(r.wait_for(b"17.352  m"), "paused: no results")
    termios.tcflow(r.slave, termios.TCOOFF)
    for columns in range(81, 121):
        fcntl.ioctl(r.slave, termios.TIOCSWINSZ, bytes([25, 0, columns, 0, 0, 0, 0, 0]))
        time.sleep(0.005)
    time.sleep(0.2)
    r.process.send_signal(sig)
    time.sleep(0.2)  # longer than a frame may wait, shorter than the restore may
    termios.tcflow(r.slave, termios.TCOON)
    status = r.end(3)
    check(status == -sig, "paused %s: status %s" % (sig.name, status))
    tail = bytes(r.output[-60:])
    check(tail.endswith(b"\x1b[?25h") and b"\x1b[0m" in tail,
          "paused %s: colours and cursor not given back: %r" % (sig.name, tail))
    check(r.restored(), "paused %s: terminal modes not restored" % sig.name)
    r.close()

# An audio server that never answers: the chime plays on the timer meanwhile and the dialogue
# goes on at once; the end does not wait for the server either.
case("audio server that never answers")
with tempfile.TemporaryDirectory() as d:
    path = os.path.join(d, "pulse")
    server = socket.socket(socket.AF_UNIX)
    server.bind(path)
    server.listen(8)
    held = []
    def accept_and_never_answer():
        try:
            while True:
                held.append(server.accept())
        except OSError:
            pass  # the test is over

    threading.Thread(target=accept_and_never_answer, daemon=True).start()
    r = Run(env={"ANTENA_MUTE": None, "SDL_AUDIODRIVER": "pulseaudio",
                 "PULSE_SERVER": "unix:" + path})
    check(r.wait_for(b"Frecuencia en Mhz...? "), "audio server: no first screen")
    r.type(b"14.2\r")
    check(r.wait_for(b"17.352  m"), "audio server: no results")
    asked = time.monotonic()
    r.type(b"x")
    check(r.wait_for(b"( S:Seguir  T:Terminar )...", 5), "audio server: the choice never came")
    print("  choice %.0f ms after the key" % ((time.monotonic() - asked) * 1000), file=sys.stderr)
    r.type(b"T")
    status = r.end(5)
    check(status == 0, "audio server: status %s" % status)
    r.close()
    server.close()

# COMSPEC not set: the shell runs the companion, as system() would.
case("COMSPEC not set")
with tempfile.TemporaryDirectory() as d:
    with open(os.path.join(d, "datos.com"), "w") as f:
        f.write("#!/bin/sh\necho datos por sh\n")
    os.chmod(os.path.join(d, "datos.com"), 0o755)
    r = Run(env={"COMSPEC": None, "PATH": d + ":" + os.environ["PATH"]}, cwd=d)
    check(r.wait_for(b"Frecuencia en Mhz...? "), "COMSPEC unset: no first screen")
    r.type(b"14.2\r")
    check(r.wait_for(b"17.352  m"), "COMSPEC unset: no results")
    r.type(b"x")
    check(r.wait_for(b"Seguir"), "COMSPEC unset: no choice")
    r.type(b"T")
    status = r.end()
    check(b"datos por sh" in r.output, "COMSPEC unset: the companion did not run")
    check(b"Error" not in r.output, "COMSPEC unset: an error was reported")
    check(status == 0, "COMSPEC unset: status %s" % status)
    r.close()

# COMSPEC naming a path whose directory does not exist: "path not found", 76; the second
# time the fatal report, and status 1.
case("COMSPEC in a missing directory")
r = Run(env={"COMSPEC": "/no/such/directory/sh"})
for attempt in range(2):
    check(r.wait_for(b"Frecuencia en Mhz...? ", 5), "COMSPEC dir: no prompt")
    r.output.clear()
    r.type(b"14.2\r")
    check(r.wait_for(b"17.352  m"), "COMSPEC dir: no results")
    r.type(b"x")
    check(r.wait_for(b"Seguir"), "COMSPEC dir: no choice")
    r.type(b"T")
    if attempt == 0:
        r.pump(0.5)
status = r.end()
check(b"Error 76  at pgm-ctr:" in r.output, "COMSPEC dir: no error 76: %r" % bytes(r.output[-200:]))
check(status == 1, "COMSPEC dir: status %s" % status)
r.close()

# NO_COLOR set and not empty: a monochrome screen (no colour SGR at all); empty: colours.
def sgr_parameters(out):
    params = set()
    i = 0
    while True:
        i = out.find(b"\x1b[", i)
        if i < 0:
            return params
        j = i + 2
        while j < len(out) and (48 <= out[j] <= 57 or out[j] == 59):
            j += 1
        if j < len(out) and out[j] == ord("m"):
            params.update(p for p in out[i + 2:j].split(b";") if p)
        i = j


for value, coloured in (("1", False), ("", True)):
    case("NO_COLOR=%r" % value)
    r = Run(env={"NO_COLOR": value})
    check(r.wait_for(b"Frecuencia en Mhz...? "), "NO_COLOR: no first screen")
    r.type(b"14.2\r")
    check(r.wait_for(b"17.352  m"), "NO_COLOR: no results")
    r.process.send_signal(signal.SIGTERM)
    r.end()
    params = sgr_parameters(bytes(r.output))
    colours = {p for p in params if len(p) == 2 and p[:1] in b"349"}
    if coloured:
        check(colours, "NO_COLOR empty: no colours")
    else:
        check(not colours and params <= {b"0", b"1", b"5", b"7", b"25"},
              "NO_COLOR=1: colours %r" % sorted(params))
        check(b"7" in params or b"1" in params, "NO_COLOR=1: bright text not told apart")
    r.close()

# Every mode on a full disk, a closed standard output and a closed pipe: one message, status 1.
case("failed writes")
for args in (["--help"], ["--version"], ["14.2"], ["--csv", "14.2"], ["--nec", "14.2"],
             ["--build-sheet", "14.2"], ["--build-sheet", "--csv", "14.2"],
             ["--nec", "--build-sheet", "14.2"]):
    with open("/dev/full", "w") as full:
        p = subprocess.run([binary, *args], stdout=full, stderr=subprocess.PIPE)
    check(p.returncode == 1, "%s to a full disk: status %s" % (args, p.returncode))
    check(p.stderr == b"antena: write error: No space left on device\n",
          "%s to a full disk: %r" % (args, p.stderr))
    p = subprocess.run([binary, *args], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                       preexec_fn=lambda: os.close(1))
    check(p.returncode == 1 and b"write error" in p.stderr,
          "%s to a closed output: status %s, %r" % (args, p.returncode, p.stderr))
many = [str(n) for n in range(1, 3000)]
p = subprocess.run(["bash", "-c", 'trap "" PIPE; "$0" --csv "$@" | head -c 1 >/dev/null; '
                    'echo "${PIPESTATUS[0]}"', binary, *many],
                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
check(p.stdout.strip() == b"141" and p.stderr == b"",
      "broken pipe with SIGPIPE ignored: status %r, %r" % (p.stdout, p.stderr[:200]))

# A cut list into a pipe nobody reads, SIGPIPE ignored: it stops at its first failed write
# and ends as the signal would have, long before it has read two million entries.
def ignore_pipe():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


for args in (["--build-sheet", "-"], ["--build-sheet", "--csv", "-"], ["--csv", "-"]):
    reader, writer = os.pipe()
    os.close(reader)
    p = subprocess.Popen([binary, *args], stdin=subprocess.PIPE, stdout=writer,
                         stderr=subprocess.PIPE, preexec_fn=ignore_pipe)
    os.close(writer)
    written = 0
    try:
        for _ in range(2000000 // 1000):
            p.stdin.write(b"14.2\n" * 1000)
            written += 1000
        p.stdin.close()
    except BrokenPipeError:
        pass
    err = p.stderr.read()
    status = p.wait()
    check(status == -signal.SIGPIPE and err == b"" and written < 200000,
          "%s into a closed pipe: status %s after %d entries written, %r"
          % (args, status, written, err[:200]))

if failures:
    print("faults: %d failed" % len(failures), file=sys.stderr)
    sys.exit(1)
print("faults: ok")
