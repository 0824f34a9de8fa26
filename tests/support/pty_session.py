"""The program on a pseudo-terminal of its own, for the scripts that drive it as a person at a
terminal would (tests/chaos, tests/e2e, bench): start it with the pseudo-terminal as its
controlling terminal, type, read what it writes, wait for a text, end it, and compare the
terminal's modes with those it started with.

    sys.path.insert(0, "<repository>/tests/support"); from pty_session import PtySession
"""

import errno
import fcntl
import os
import resource
import select
import struct
import subprocess
import termios
import time


def set_size(fd, rows, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


class PtySession:
    """command runs on a new 80 x 25 pseudo-terminal. Its environment is ours without COLORTERM
    and NO_COLOR, with TERM=xterm-256color and COMSPEC=/bin/true (the companion "runs" at
    once), then `env` (a value of None takes the name out). shell_modes: the modes a shell
    leaves (canonical, with echo and signals) set before the start; no_core: a crash leaves
    no core file."""

    def __init__(self, command, env=None, cwd=None, shell_modes=False, no_core=False):
        self.master, self.slave = os.openpty()
        set_size(self.slave, 25, 80)
        if shell_modes:
            attrs = termios.tcgetattr(self.slave)
            attrs[3] |= termios.ECHO | termios.ICANON | termios.ISIG | termios.IEXTEN
            termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        self.before = termios.tcgetattr(self.slave)
        os.set_blocking(self.master, False)
        self.output = bytearray()
        self.reading = True  # False: the terminal stops taking output (see pump)
        full = {k: v for k, v in os.environ.items() if k not in ("COLORTERM", "NO_COLOR")}
        full.update(TERM="xterm-256color", COMSPEC="/bin/true")
        for k, v in (env or {}).items():
            if v is None:
                full.pop(k, None)
            else:
                full[k] = v

        def setup():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            if no_core:
                resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

        self.process = subprocess.Popen(command, stdin=self.slave, stdout=self.slave,
                                        stderr=self.slave, env=full, cwd=cwd,
                                        preexec_fn=setup, close_fds=True)

    def pump(self, seconds):
        """Lets `seconds` pass, reading what the program writes unless reading is off."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            if not self.reading:
                time.sleep(min(left, 0.01))
                continue
            ready, _, _ = select.select([self.master], [], [], min(left, 0.01))
            if ready:
                self.drain()

    def drain(self):
        """Reads all that is there now."""
        while True:
            try:
                chunk = os.read(self.master, 65536)
            except OSError as e:
                if e.errno in (errno.EAGAIN, errno.EIO):
                    return
                raise
            if not chunk:
                return
            self.output += chunk

    def type(self, data, seconds=2.0):
        """Types bytes. A full input queue (a program that does not read) is waited on for
        `seconds`; what does not fit by then is dropped, and the count typed returned."""
        view = memoryview(data)
        typed = 0
        deadline = time.monotonic() + seconds
        while view:
            try:
                n = os.write(self.master, view)
                view = view[n:]
                typed += n
            except BlockingIOError:
                if time.monotonic() > deadline:
                    break
                self.pump(0.005)
        return typed

    def wait_for(self, text, seconds=5.0):
        """True once `text` has been written; False after `seconds` or once the program has
        ended without writing it."""
        deadline = time.monotonic() + seconds
        while text not in self.output and time.monotonic() < deadline:
            if self.process.poll() is not None:
                self.drain()
                break
            self.pump(0.01)
        return text in self.output

    def end(self, seconds=5.0):
        """The exit status once the program has ended (negative: the signal), or None when it
        has not within `seconds` (it is then killed)."""
        deadline = time.monotonic() + seconds
        while self.process.poll() is None and time.monotonic() < deadline:
            self.pump(0.01)
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
            return None
        self.drain()
        return self.process.returncode

    def restored(self):
        """The terminal's modes are those it had before the start."""
        return termios.tcgetattr(self.slave) == self.before

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass
