#!/usr/bin/env python3
"""How fast the hardened program reacts where it used to hang, against a floor in the same run.

- SIGTERM to the end: on a terminal that reads (the floor) and on one whose output is stopped
  (flow control) with full repaints waiting to go out.
- A key after the results to the choice on the screen: muted (the floor), with sound on and no
  device (SDL's driver unknown), and with an audio server that accepts and never answers.

usage: bench/hardening_latency.py build/antena [REPEATS]   (default 15)
Prints min, median and max in milliseconds and the median's ratio to the floor.
"""

import os
import signal
import socket
import statistics
import sys
import tempfile
import termios
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
from pty_session import PtySession, set_size  # noqa: E402

binary = os.path.realpath(sys.argv[1])
repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 15


def start(env):
    return PtySession([binary], env=env)


def wait_for(session, text, seconds=40):
    if not session.wait_for(text, seconds):
        raise RuntimeError("never saw %r" % text)


def signal_latency(stalled):
    s = start({"ANTENA_MUTE": "1"})
    wait_for(s, b"Frecuencia en Mhz...? ")
    if stalled:
        termios.tcflow(s.slave, termios.TCOOFF)
        for columns in range(81, 121):
            set_size(s.slave, 25, columns)
            time.sleep(0.005)
        time.sleep(0.2)
    sent = time.monotonic()
    s.process.send_signal(signal.SIGTERM)
    while s.process.poll() is None and time.monotonic() - sent < 30:
        time.sleep(0.0005)
    took = time.monotonic() - sent
    if stalled:
        termios.tcflow(s.slave, termios.TCOON)
    s.close()
    return took


def choice_latency(env):
    s = start(env)
    wait_for(s, b"Frecuencia en Mhz...? ")
    s.type(b"14.2\r")
    wait_for(s, b"17.352  m")
    asked = time.monotonic()
    s.type(b"x")
    wait_for(s, b"( S:Seguir  T:Terminar )...")
    took = time.monotonic() - asked
    s.close()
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
