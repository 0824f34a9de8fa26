#!/usr/bin/env python3
"""Seeded random sessions of antena on a pseudo-terminal.

Each session starts the program with a fresh pseudo-terminal as its controlling terminal and
then, chosen by a seeded random generator: types keys (entries, editing keys, arrows,
function keys, characters code page 437 lacks, terminal reply strings), pastes large blocks,
resizes the terminal (too small ones too), stops reading the terminal for a while, and sends
resize and resume signals. Then it asks the program to end, by the dialogue (an entry, a key
and T) or by a signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT), and checks that:

- the program ends within a few seconds of being asked (or has ended by itself with the
  fatal report), with the status of the way it was asked;
- the terminal's modes are exactly as they were before the program started;
- the program wrote no control byte of its own choosing to the terminal: only its CSI
  sequences, the bell, and line ends; typed bytes never come back raw;
- after the end the cursor is shown and the attributes reset.

usage: random_sessions.py ANTENA [--sessions N] [--seed S] [--stall-signals]
A failing session prints its seed: rerun it alone with --seed S --sessions 1.
"""

import argparse
import os
import random
import signal
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from pty_session import PtySession, set_size  # noqa: E402

ASK_TIMEOUT = 5.0  # seconds from asking to the end; the program needs ~0.1 s


class SessionFailure(Exception):
    pass


class Session(PtySession):
    def __init__(self, binary, seed, stall_signals, workdir):
        self.rng = random.Random(seed)
        self.seed = seed
        self.stall_signals = stall_signals
        self.stalled_end = False
        self.log = []
        super().__init__([binary], env={"ANTENA_MUTE": "1", "LC_ALL": "C.UTF-8"}, cwd=workdir,
                         shell_modes=True)

    def note(self, what):
        self.log.append(what)

    def expect(self, text, seconds=5.0):
        if self.wait_for(text, seconds):
            return
        if self.process.poll() is not None:
            raise SessionFailure("ended (status %s) before showing %r" %
                                 (self.process.returncode, text))
        raise SessionFailure("never showed %r" % text)

    # The random actions.

    def random_key(self):
        r = self.rng.random()
        if r < 0.4:
            return bytes([self.rng.choice(b"0123456789.,-+eE &\"")])
        if r < 0.55:
            return bytes([self.rng.choice(b"abcdfghijklmnopqrsuvwxyzABCDFGHIJKLMNOPQRUVWXYZ!?*")])
        if r < 0.65:
            return self.rng.choice([b"\x7f", b"\x08", b"\x1b[D", b"\x1b"])
        if r < 0.75:
            return self.rng.choice([b"\x1b[A", b"\x1b[1;5C", b"\x1bOP", b"\x1b[15~", b"\x1b[2~",
                                    b"\x1b[H", b"\x1b[F", b"\x1b[3~", b"\x09", b"\x1bq"])
        if r < 0.85:
            return self.rng.choice(["€".encode(), "ñ".encode(), "😀".encode(), "═".encode(),
                                    b"\xc3", b"\xff", b"\x80"])
        return self.rng.choice([b"\x1b]11;rgb:0000/0000/0000\x07", b"\x1bP1$r0m\x1b\\",
                                b"\x1b_Gi=1;OK\x1b\\", b"\x1b[?62;c", b"\x1b[M !!",
                                b"\x1b[<0;10;5M", b"\x9d0;x\x9c", b"\x1b[I", b"\x1b[O"])

    def act(self):
        r = self.rng.random()
        if r < 0.45:
            keys = b"".join(self.random_key() for _ in range(self.rng.randint(1, 8)))
            self.note("keys %r" % keys)
            self.type(keys)
            self.pump(self.rng.choice([0, 0.01, 0.05]))
        elif r < 0.55:
            size = self.rng.choice([300, 2000, 8000])
            paste = bytes(self.rng.choice(b"0123456789.,abc \x7f") for _ in range(size))
            self.note("paste %d bytes" % size)
            self.type(paste)
            self.pump(0.05)
        elif r < 0.7:
            rows, columns = self.rng.choice([(25, 80), (24, 80), (30, 100), (20, 60), (25, 79),
                                             (23, 80), (50, 200), (1, 1)])
            self.note("resize %dx%d" % (columns, rows))
            set_size(self.slave, rows, columns)
            self.pump(self.rng.choice([0, 0.02]))
        elif r < 0.78:
            self.note("resize storm")
            for _ in range(self.rng.randint(5, 40)):
                set_size(self.slave, self.rng.randint(24, 60), self.rng.randint(80, 220))
            set_size(self.slave, 25, 80)
            self.pump(0.02)
        elif r < 0.88:
            seconds = self.rng.choice([0.2, 0.5, 1.0])
            flow = self.rng.random() < 0.5
            self.note("stall %.1f s%s" % (seconds, " by flow control" if flow else ""))
            self.stall(flow)
            self.pump(seconds)
            self.unstall(flow)
            set_size(self.slave, 25, 80)
            self.pump(0.02)
        else:
            sig = self.rng.choice([signal.SIGWINCH, signal.SIGCONT])
            self.note("signal %s" % sig.name)
            self.process.send_signal(sig)
            self.pump(0.01)

    def stall(self, flow):
        """The terminal stops taking output: it is not read (and repaints fill its buffer),
        or its output is suspended as by XOFF."""
        self.reading = False
        if flow:
            termios.tcflow(self.slave, termios.TCOOFF)
        for _ in range(self.rng.randint(10, 40)):
            set_size(self.slave, self.rng.randint(24, 60), self.rng.randint(80, 220))
            time.sleep(0.005)  # one repaint each

    def unstall(self, flow):
        if flow:
            termios.tcflow(self.slave, termios.TCOON)
        self.reading = True

    def ask_to_end(self):
        """Returns the accepted exit statuses."""
        ways = ["dialogue", "SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT"]
        way = self.rng.choice(ways)
        stalled = False
        if self.stall_signals and way != "dialogue" and self.rng.random() < 0.5:
            # The terminal stops reading with frames on their way: the signal must still end it.
            stalled = self.rng.choice(["by flow control", "unread"])
            self.stall(stalled == "by flow control")
        self.note("end by %s%s" % (way, " while stalled " + stalled if stalled else ""))
        self.stalled_end = bool(stalled)
        if not stalled:
            set_size(self.slave, 25, 80)
        if way == "dialogue":
            # Out of any state: Esc empties an entry, the entry and Enter give results, any
            # key the choice, T the end. A refused entry (zero) just asks again.
            for _ in range(3):
                if self.process.poll() is not None:
                    break
                self.type(b"\x1b")
                self.pump(0.1)  # a lone Esc, not Alt with the next key
                self.type(b"14.2\r")
                self.pump(0.3)
                self.type(b"x")
                self.pump(0.1)
                self.type(b"T")
                self.pump(0.2)
            return {0}
        sig = getattr(signal, way)
        self.process.send_signal(sig)
        if stalled:
            # Read again only after the time the program had to end on its own.
            deadline = time.monotonic() + 1.0
            while time.monotonic() < deadline and self.process.poll() is None:
                time.sleep(0.01)
            ended = self.process.poll() is not None
            self.unstall(stalled == "by flow control")
            if not ended:
                raise SessionFailure("still running 1 s after %s with the terminal stalled" % way)
        return {-sig}

    def run(self):
        try:
            self.expect(b"Frecuencia en Mhz...? ")
            for _ in range(self.rng.randint(3, 25)):
                if self.process.poll() is not None:
                    break
                self.act()
            set_size(self.slave, 25, 80)
            self.reading = True
            self.pump(0.05)
            ended_by_itself = self.process.poll() is not None
            statuses = {0, 1} if ended_by_itself else self.ask_to_end()
            deadline = time.monotonic() + ASK_TIMEOUT
            while self.process.poll() is None:
                if time.monotonic() > deadline:
                    raise SessionFailure("still running %.0f s after being asked to end" %
                                         ASK_TIMEOUT)
                self.pump(0.01)
            self.drain()
            status = self.process.returncode
            if ended_by_itself and b"at pgm-ctr:" not in self.output:
                raise SessionFailure("ended by itself (status %s) without a fatal report" % status)
            if status not in statuses:
                raise SessionFailure("exit status %s, expected %s" % (status, sorted(statuses)))
            if not self.restored():
                raise SessionFailure("terminal modes not restored: before %r, after %r" %
                                     (self.before, termios.tcgetattr(self.slave)))
            check_output(bytes(self.output), self.stalled_end)
        finally:
            self.close()


def check_output(out, stalled_end=False):
    """Only the program's own CSI sequences, BEL, BS (the renderer's shortest step left), CR
    and LF; well-formed UTF-8 with no C1.

    After an end while the terminal took nothing, the output may stop short: the bytes the
    terminal never took (the rest of the last sequence or character, the restore bytes) could
    not be written. Only there, at the very end, is a cut allowed."""
    i = 0
    last_hide = last_show = -1
    while i < len(out):
        b = out[i]
        if b == 0x1B:
            if i + 1 >= len(out) or out[i + 1] != ord("["):
                raise SessionFailure("ESC not followed by [ at byte %d: %r" % (i, out[i:i + 16]))
            j = i + 2
            while j < len(out) and (chr(out[j]).isdigit() or out[j] in b";?"):
                j += 1
            if j >= len(out) and stalled_end:
                return
            if j >= len(out) or not 0x40 <= out[j] <= 0x7E:
                raise SessionFailure("cut CSI sequence at byte %d: %r" % (i, out[i:i + 16]))
            sequence = out[i:j + 1]
            if sequence == b"\x1b[?25l":
                last_hide = i
            elif sequence == b"\x1b[?25h":
                last_show = i
            i = j + 1
            continue
        if b in (0x07, 0x08, 0x0D, 0x0A):
            i += 1
            continue
        if b < 0x20 or b == 0x7F:
            raise SessionFailure("raw control byte %#x at byte %d" % (b, i))
        if b < 0x80:
            i += 1
            continue
        length = 2 if b < 0xE0 else 3 if b < 0xF0 else 4
        if i + length > len(out) and stalled_end:
            return
        try:
            c = out[i:i + length].decode("utf-8")
        except UnicodeDecodeError:
            raise SessionFailure("malformed UTF-8 at byte %d: %r" % (i, out[i:i + 4]))
        if 0x80 <= ord(c) <= 0x9F:
            raise SessionFailure("C1 control U+%04X at byte %d" % (ord(c), i))
        i += length
    if last_hide > last_show and not stalled_end:
        raise SessionFailure("the cursor was left hidden")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--sessions", type=int, default=int(os.environ.get("CHAOS_SESSIONS", 30)))
    parser.add_argument("--seed", type=int, default=int(os.environ.get("CHAOS_SEED", 1)))
    parser.add_argument("--stall-signals", action="store_true",
                        help="also send the ending signal while the terminal does not read")
    args = parser.parse_args()
    binary = os.path.realpath(args.binary)
    failures = 0
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="antena-chaos-") as workdir:
        for n in range(args.sessions):
            seed = args.seed + n
            session = Session(binary, seed, args.stall_signals, workdir)
            try:
                session.run()
            except SessionFailure as e:
                failures += 1
                print("FAIL seed %d: %s" % (seed, e), file=sys.stderr)
                print("  actions: " + "; ".join(session.log), file=sys.stderr)
                print("  last output: %r" % bytes(session.output[-300:]), file=sys.stderr)
    print("random sessions: %d of %d ended cleanly (seeds %d-%d, %.0f s)" %
          (args.sessions - failures, args.sessions, args.seed, args.seed + args.sessions - 1,
           time.monotonic() - started))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
