#!/usr/bin/env python3
"""How fast the hardened program reacts where it used to hang, against a floor in the same run.

- SIGTERM to the end: on a terminal that reads (the floor) and on one whose output is stopped
  (flow control) with full repaints waiting to go out.
- A key after the results to the choice on the screen: muted (the floor), with sound on and no
  device (SDL's driver unknown), and with an audio server that accepts and never answers.

usage: bench/hardening_latency.py build/antena [REPEATS]   (default 15)
Prints min, median and max in milliseconds and the median's ratio to the floor.
"""

import fcntl
import os
import select
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import termios
import threading
import time

binary = os.path.realpath(sys.argv[1])
repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 15


def start(env):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, bytes([25, 0, 80, 0, 0, 0, 0, 0]))
    os.set_blocking(master, False)
    full = {k: v for k, v in os.environ.items() if k not in ("COLORTERM", "NO_COLOR")}
    full.update(TERM="xterm-256color", COMSPEC="/bin/true")
    for k, v in env.items():
        if v is None:
            full.pop(k, None)
        else:
            full[k] = v

    def setup():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    p = subprocess.Popen([binary], stdin=slave, stdout=slave, stderr=slave, env=full,
                         preexec_fn=setup)
    return p, master, slave


def wait_for(master, out, text, seconds=40):
    deadline = time.monotonic() + seconds
    while text not in out:
        if time.monotonic() > deadline:
            raise RuntimeError("never saw %r" % text)
        ready, _, _ = select.select([master], [], [], 0.01)
        if ready:
            try:
                out += os.read(master, 65536)
            except OSError:
                pass
    return out


def finish(p, master, slave):
    if p.poll() is None:
        p.kill()
    p.wait()
    os.close(master)
    os.close(slave)


def signal_latency(stalled):
    p, master, slave = start({"ANTENA_MUTE": "1"})
    wait_for(master, bytearray(), b"Frecuencia en Mhz...? ")
    if stalled:
        termios.tcflow(slave, termios.TCOOFF)
        for columns in range(81, 121):
            fcntl.ioctl(slave, termios.TIOCSWINSZ, bytes([25, 0, columns, 0, 0, 0, 0, 0]))
            time.sleep(0.005)
        time.sleep(0.2)
    sent = time.monotonic()
    p.send_signal(signal.SIGTERM)
    while p.poll() is None and time.monotonic() - sent < 30:
        time.sleep(0.0005)
    took = time.monotonic() - sent
    if stalled:
        termios.tcflow(slave, termios.TCOON)
    finish(p, master, slave)
    return took


def choice_latency(env):
    p, master, slave = start(env)
    out = wait_for(master, bytearray(), b"Frecuencia en Mhz...? ")
    os.write(master, b"14.2\r")
    out = wait_for(master, out, b"17.352  m")
    asked = time.monotonic()
    os.write(master, b"x")
    wait_for(master, out, b"( S:Seguir  T:Terminar )...")
    took = time.monotonic() - asked
    finish(p, master, slave)
    return took


def row(name, samples, floor):
    ms = [s * 1000 for s in samples]
    median = statistics.median(ms)
    ratio = "" if floor is None else "%.2f" % (median / floor)
    print("| %s | %.1f | %.1f | %.1f | %s |" % (name, min(ms), median, max(ms), ratio))
    return median


print("| what | min ms | median ms | max ms | median / floor |")
print("|---|---|---|---|---|")
floor = row("SIGTERM to the end, terminal reading (floor)",
            [signal_latency(False) for _ in range(repeats)], None)
row("SIGTERM to the end, output stopped with repaints waiting",
    [signal_latency(True) for _ in range(repeats)], floor)

with tempfile.TemporaryDirectory() as d:
    path = os.path.join(d, "pulse")
    server = socket.socket(socket.AF_UNIX)
    server.bind(path)
    server.listen(64)
    held = []

    def accept_forever():
        try:
            while True:
                held.append(server.accept())
        except OSError:
            pass

    threading.Thread(target=accept_forever, daemon=True).start()
    floor = row("key to the choice, muted (floor)",
                [choice_latency({"ANTENA_MUTE": "1"}) for _ in range(repeats)], None)
    row("key to the choice, sound on, no device",
        [choice_latency({"ANTENA_MUTE": None, "SDL_AUDIODRIVER": "no-such-driver"})
         for _ in range(repeats)], floor)
    row("key to the choice, audio server never answers",
        [choice_latency({"ANTENA_MUTE": None, "SDL_AUDIODRIVER": "pulseaudio",
                         "PULSE_SERVER": "unix:" + path}) for _ in range(repeats)], floor)
    server.close()
