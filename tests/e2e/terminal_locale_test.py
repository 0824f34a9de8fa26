#!/usr/bin/env python3
"""The user's terminal and locale, as a table: TERM (dumb, vt100, xterm-256color, unset) by
locale (C.UTF-8, C, en_US.ISO-8859-1, made here with localedef into a private LOCPATH) by
--ascii and --no-color, each run of `antena 14.2` on a pseudo-terminal. No escape byte where
the terminal cannot take one, no byte outside the locale's set, every number in the column it
has on a UTF-8 terminal; the interactive calculator refuses a terminal without cursor
addressing and draws a monochrome screen on one without colours.

usage: terminal_locale_test.py ANTENA SOURCE_DIR
"""

import fcntl
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

binary = os.path.realpath(sys.argv[1])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


def run(env_changes, args, seconds=None, keys=b""):
    """The program on a new pseudo-terminal of 80 x 25; its output bytes and exit status."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, b"\x19\x00\x50\x00\x00\x00\x00\x00")
    attrs = termios.tcgetattr(slave)
    attrs[1] &= ~termios.ONLCR  # the program's own bytes, not the line discipline's
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    env = {k: v for k, v in os.environ.items()
           if k not in ("COLORTERM", "NO_COLOR", "LC_ALL", "LC_CTYPE", "LANG", "LANGUAGE")}
    env.update(ANTENA_MUTE="1", COMSPEC="/bin/true")
    for k, v in env_changes.items():
        if v is None:
            env.pop(k, None)
        else:
            env[k] = v

    def setup():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    process = subprocess.Popen([binary, *args], stdin=slave, stdout=slave, stderr=slave,
                               env=env, cwd=work, preexec_fn=setup)
    os.close(slave)
    output = bytearray()
    start = time.monotonic()
    sent = False
    while True:
        if seconds is not None and time.monotonic() - start > seconds and process.poll() is None:
            if keys and not sent:
                os.write(master, keys)
                sent = True
                start = time.monotonic()
            else:
                process.send_signal(signal.SIGTERM)
                seconds = None
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                data = os.read(master, 65536)
            except OSError:
                data = b""
            if not data:
                break
            output += data
        elif process.poll() is not None and not ready:
            # Drain what is left, then stop.
            try:
                while select.select([master], [], [], 0.1)[0]:
                    data = os.read(master, 65536)
                    if not data:
                        break
                    output += data
            except OSError:
                pass
            break
    os.close(master)
    return bytes(output), process.wait(timeout=10)


csi = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")


def numbers(text):
    """Every number of the printed screen with its row and column."""
    return [(row, m.start(), m.group()) for row, line in enumerate(text.split("\n"))
            for m in re.finditer(r"\d+(?:\.\d+)?", line)]


work = tempfile.mkdtemp(prefix="antena-term-locale.")
try:
    shutil.copy(os.path.join(os.path.dirname(binary), "antena1.cdr"), work)
    locpath = os.path.join(work, "locales")
    os.mkdir(locpath)
    made = subprocess.run(["localedef", "-i", "en_US", "-f", "ISO-8859-1",
                           os.path.join(locpath, "en_US.ISO-8859-1")],
                          capture_output=True).returncode in (0, 1)
    if not made or not os.path.isdir(os.path.join(locpath, "en_US.ISO-8859-1")):
        print("SKIP: localedef cannot make en_US.ISO-8859-1", file=sys.stderr)
        sys.exit(77)

    locales = {
        "C.UTF-8": ({"LANG": "C.UTF-8"}, "utf-8"),
        "C": ({"LANG": "C"}, "ascii"),
        "en_US.ISO-8859-1": ({"LANG": "en_US.ISO-8859-1", "LOCPATH": locpath}, "latin-1"),
    }
    terms = ["dumb", "vt100", "xterm-256color", None]
    options = [[], ["--ascii"], ["--no-color"]]

    reference, status = run({"LANG": "C.UTF-8", "TERM": "dumb"}, ["14.2"])
    check(status == 0, "reference run failed")
    reference_text = reference.decode("utf-8")
    reference_numbers = numbers(reference_text)
    check(len(reference_numbers) >= 12, "the reference shows its numbers")
    check("\u2500" in reference_text and "Separaci\u00f3n" in reference_text,
          "the UTF-8 screen has its box drawing and accents")

    for locale_name, (locale_env, encoding) in locales.items():
        for term in terms:
            for opts in options:
                label = f"LANG={locale_name} TERM={term or '(unset)'} {' '.join(opts)}".strip()
                out, status = run({**locale_env, "TERM": term}, [*opts, "14.2"])
                check(status == 0, f"{label}: status {status}")
                colours = term == "xterm-256color" and "--no-color" not in opts
                if colours:
                    check(re.search(rb"\x1b\[[0-9;]*3[0-7]m|\x1b\[[0-9;]*9[0-7]m", out) is not None,
                          f"{label}: a colour terminal gets colours")
                else:
                    check(b"\x1b" not in out, f"{label}: an escape byte where none may be")
                plain = csi.sub(b"", out)
                check(b"\x1b" not in plain, f"{label}: only whole CSI sequences")
                if encoding == "ascii":
                    check(all(b < 0x80 for b in plain), f"{label}: a byte outside ASCII")
                if encoding == "latin-1":
                    check(not any(0x80 <= b < 0xA0 for b in plain),
                          f"{label}: a C1 control byte in Latin-1 output")
                    check(b"\xe2\x94" not in plain, f"{label}: UTF-8 box drawing in Latin-1")
                    check(b"Separaci\xf3n" in plain, f"{label}: the accent in Latin-1")
                try:
                    text = plain.decode(encoding)
                except UnicodeDecodeError as e:
                    check(False, f"{label}: not {encoding}: {e}")
                    continue
                drawing = [c for c in text if 0x2190 <= ord(c) <= 0x21FF or
                           0x2500 <= ord(c) <= 0x25FF]
                if encoding == "utf-8" and "--ascii" not in opts:
                    check(drawing, f"{label}: UTF-8 keeps the box drawing")
                else:
                    check(not drawing, f"{label}: box drawing left: {''.join(drawing)[:10]}")
                    check("-" * 20 in text and "|" in text and "^" in text and "v" in text,
                          f"{label}: the drawing in ASCII")
                check(numbers(text) == reference_numbers,
                      f"{label}: the numbers moved out of their cells")
                check([len(line) for line in text.split("\n")] ==
                      [len(line) for line in reference_text.split("\n")] or colours,
                      f"{label}: a line's width in characters changed")

    # The interactive calculator on a terminal without cursor addressing: one line that names
    # the terminal type, its control bytes escaped, status 1.
    for term in ["dumb", None, "no-such-terminal-type", "evil\x1b]0;x\x07", ""]:
        label = f"interactive TERM={term!r}"
        out, status = run({"LANG": "C.UTF-8", "TERM": term}, [], seconds=5)
        check(status == 1, f"{label}: status {status}, not 1")
        check(b"\x1b" not in out and b"\x07" not in out, f"{label}: a control byte")
        lines = out.decode("utf-8", "replace").strip().splitlines()
        named = ("TERM is not set" if not term else
                 "TERM=" + term.replace("\x1b", "\\x1b").replace("\x07", "\\x07"))
        check(len(lines) == 1 and "print mode" in lines[0] and f"({named})" in lines[0],
              f"{label}: {lines}")

    # On a terminal without colours the interactive screen is monochrome; in Latin-1 and in
    # the C locale its bytes are of the set. T ends it after the results of 14.2.
    for locale_name in ["C.UTF-8", "C", "en_US.ISO-8859-1"]:
        locale_env, encoding = locales[locale_name]
        label = f"interactive vt100 LANG={locale_name}"
        out, status = run({**locale_env, "TERM": "vt100"}, [], seconds=1.5,
                          keys=b"14.2\r")
        params = [p for m in re.finditer(rb"\x1b\[([0-9;]*)m", out)
                  for p in m.group(1).split(b";") if p]
        check(params, f"{label}: no attributes at all")
        check(all(p in (b"0", b"1", b"5", b"7", b"25") for p in params),
              f"{label}: colour on a terminal without colours: {sorted(set(params))}")
        plain = csi.sub(b"", out)
        if encoding == "ascii":
            check(all(b < 0x80 for b in plain), f"{label}: a byte outside ASCII")
        if encoding == "latin-1":
            check(not any(0x80 <= b < 0xA0 for b in plain), f"{label}: a C1 control byte")
            check(b"\xe2\x94" not in plain and b"Separaci\xf3n" in plain,
                  f"{label}: not Latin-1")
        check(b"10.563" in plain, f"{label}: the results were not shown")

    # A database (TERMINFO) whose entry for the type is no description: a FIFO nobody writes,
    # a directory, a link to /dev/zero. Output that is no terminal never looks at the
    # database; a terminal gets the system's description, which comes next in the search.
    spoilt = os.path.join(work, "terminfo")
    entry = os.path.join(spoilt, "x", "xterm-256color")
    os.makedirs(os.path.dirname(entry))
    for kind, make in (("FIFO", lambda: os.mkfifo(entry)), ("directory", lambda: os.mkdir(entry)),
                       ("link to /dev/zero", lambda: os.symlink("/dev/zero", entry))):
        make()
        environment = {"LANG": "C.UTF-8", "TERM": "xterm-256color", "TERMINFO": spoilt}
        env = {k: v for k, v in os.environ.items() if k not in ("COLORTERM", "NO_COLOR")}
        env.update(environment, ANTENA_MUTE="1")
        for target in ("a file", "/dev/null", "a pipe"):
            label = f"TERMINFO entry a {kind}, output to {target}"
            try:
                if target == "a pipe":
                    p = subprocess.run([binary, "14.2"], stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, env=env, cwd=work, timeout=10)
                    out = p.stdout
                else:
                    name = os.path.join(work, "out") if target == "a file" else "/dev/null"
                    with open(name, "wb") as f:
                        p = subprocess.run([binary, "14.2"], stdout=f, stderr=subprocess.PIPE,
                                           env=env, cwd=work, timeout=10)
                    out = open(name, "rb").read() if target == "a file" else b"10.563"
                check(p.returncode == 0 and b"10.563" in out and b"\x1b" not in out,
                      f"{label}: status {p.returncode}, {p.stderr[-200:]!r}")
            except subprocess.TimeoutExpired:
                check(False, f"{label}: still running after 10 s")
        label = f"TERMINFO entry a {kind}, on a terminal"
        out, status = run(environment, ["14.2"], seconds=10)
        check(status == 0 and re.search(rb"\x1b\[[0-9;]*3[0-7]m", out) is not None,
              f"{label}: status {status}, colours {re.search(rb'3[0-7]m', out) is not None}")
        out, status = run(environment, [], seconds=1.5, keys=b"14.2\r")
        check(b"10.563" in csi.sub(b"", out), f"interactive, {label}: no results")
        if os.path.isdir(entry) and not os.path.islink(entry):
            os.rmdir(entry)
        else:
            os.remove(entry)
finally:
    shutil.rmtree(work, ignore_errors=True)

if failures:
    sys.exit(1)
print("terminal and locale: every case holds")
