#!/usr/bin/env python3
"""Batches from standard input as a user meets them: input that cannot be read (closed, a
directory, a terminal whose other end goes away mid-stream) gives the rows before it, one
message and status 1; entries typed at a terminal into `antena --csv -` are answered as each
line ends, and one end-of-file key ends the run.

usage: batch_input_test.py ANTENA SOURCE_DIR
"""

import os
import select
import shutil
import subprocess
import sys
import time
import tty

binary = os.path.realpath(sys.argv[1])
failures = []
HEADER = b"entry,frequency_mhz,"


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


def case(name):
    print("case " + name, file=sys.stderr)


def env():
    e = {k: v for k, v in os.environ.items() if k not in ("COLORTERM", "NO_COLOR")}
    e["ANTENA_MUTE"] = "1"
    return e


def read_until(fd, want, seconds):
    """What fd gives until `want` is in it, the time runs out, or it ends."""
    got = bytearray()
    deadline = time.monotonic() + seconds
    while want not in got and time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.02)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            got += chunk
    return bytes(got)


# Unreadable input, for both batch modes: closed (EBADF) and a directory (EISDIR).
for mode, args in (("csv", ["--csv", "-"]), ("screens", ["-"])):
    for name, shell, reason in (
        ("closed", '"$0" "$@" <&-', b"Bad file descriptor"),
        ("a directory", '"$0" "$@" </tmp', b"Is a directory"),
    ):
        case("%s from %s" % (mode, name))
        p = subprocess.run(["bash", "-c", shell, binary, *args], capture_output=True, env=env())
        check(p.returncode == 1, "%s, %s: status %s" % (mode, name, p.returncode))
        check(p.stderr == b"antena: standard input: " + reason + b"\n",
              "%s, %s: message %r" % (mode, name, p.stderr))
        if mode == "csv":
            check(p.stdout.startswith(HEADER) and p.stdout.count(b"\n") == 1,
                  "%s, %s: output %r" % (mode, name, p.stdout[:200]))

# A closed input with an entry before it on the command line: that entry's row, the message.
# (The entry's simulation-free row must not read some other file as the input.)
case("an entry, then a closed input")
p = subprocess.run(["bash", "-c", '"$0" --csv 14.2 - <&-', binary], capture_output=True, env=env())
check(p.returncode == 1 and p.stdout.count(b"\n14.2,14.2,") == 1 and
      p.stderr == b"antena: standard input: Bad file descriptor\n",
      "entry then closed: %s %r %r" % (p.returncode, p.stdout, p.stderr))

# Input that fails mid-stream: a terminal's controlling side read by antena after the other
# side sent two lines and closed (EIO from then on). The rows of the two lines, the message.
case("input failing mid-stream (EIO)")
master, slave = os.openpty()
tty.setraw(slave)
os.write(slave, b"14.2\n7.1\n")
os.close(slave)
p = subprocess.run([binary, "--csv", "-"], stdin=master, capture_output=True, env=env())
os.close(master)
rows = p.stdout.split(b"\n")
check(p.returncode == 1, "EIO: status %s" % p.returncode)
check(len(rows) == 4 and rows[1].startswith(b"14.2,14.2,") and rows[2].startswith(b"7.1,7.1,"),
      "EIO: rows %r" % p.stdout)
check(p.stderr == b"antena: standard input: Input/output error\n", "EIO: message %r" % p.stderr)

# Typing at a terminal: each row comes before the next key, and one Ctrl-D ends the run.
for args, first, second in ((["--csv", "-"], b"\n14.2,14.2,", b"\n7,7,"),
                            (["-"], b"Frecuencia en Mhz...? 14.2", b"Frecuencia en Mhz...? 7")):
    case("typing into antena %s" % " ".join(args))
    master, slave = os.openpty()
    process = subprocess.Popen([binary, *args], stdin=slave, stdout=slave, stderr=slave,
                               env=env(), start_new_session=True)
    os.close(slave)
    os.write(master, b"14.2\r")
    seen = read_until(master, first, 5)
    check(first in seen, "%s: no row after the first line: %r" % (args, seen[-300:]))
    os.write(master, b"7\r")
    seen = read_until(master, second, 5)
    check(second in seen, "%s: no row after the second line: %r" % (args, seen[-300:]))
    os.write(master, b"\x04")
    try:
        status = process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        status = process.wait()
        status = "still running after one Ctrl-D"
    check(status == 0, "%s: status %s" % (args, status))
    read_until(master, b"\0", 0.2)
    os.close(master)

# Lines longer than the 4096 bytes kept of an entry's text: each goes whole through the line
# editor, so that it reads as the same text given as an argument does (Esc, Backspace and the
# entry's CR after byte 4096 still act), in every batch mode.
case("long lines against the same text as arguments")
ones = b"1" * 5000
texts = [
    ones + b"\x1b14.2",
    ones + b"\b" * 255 + b"7.1",
    b"9" * 4500 + b"\x1b21.2\r\x1b3",
    b"\x01" * 5000 + b"28.5",  # a byte the editor drops (an argument holds no NUL)
    b"5" * 4096 + b"\x1b3.5",
    b"2" * 100000 + b"\x1b" + b"\b" * 3000 + b"50",
]
def values(row):
    return row.rsplit(b",", 10)[1:]


modes = [(["--csv"], values), ([], None), (["--build-sheet"], None),
         (["--build-sheet", "--csv"], lambda row: row.rsplit(b",", 4)[1:])]
if shutil.which("nec2c"):
    modes.append((["--analyze", "--csv"], lambda row: row.rsplit(b",", 25)[1:]))
for args, columns in modes:
    name = " ".join(args) or "screens"
    from_input = subprocess.run([binary, *args, "-"], input=b"\n".join(texts) + b"\n",
                                capture_output=True, env=env())
    from_arguments = subprocess.run([binary, *args, "--", *texts], capture_output=True, env=env())
    check(from_input.returncode == 0 and from_arguments.returncode == 0,
          "long lines, %s: status %s and %s, %r" % (name, from_input.returncode,
                                                    from_arguments.returncode,
                                                    from_input.stderr[-300:]))
    if columns is None:
        lines = 25 * len(texts) if not args else 11 * len(texts) - 1
        check(from_input.stdout == from_arguments.stdout and
              from_input.stdout.count(b"\n") == lines,
              "long lines, %s: output differs from the arguments'" % name)
        continue
    rows_in = from_input.stdout.split(b"\n")
    rows_arg = from_arguments.stdout.split(b"\n")
    check(len(rows_in) == len(rows_arg) and
          [columns(r) for r in rows_in[1:]] == [columns(r) for r in rows_arg[1:]],
          "long lines, %s: figures differ from the arguments': %r" %
          (name, [columns(r)[:2] for r in rows_in[1:]]))
    if args != ["--build-sheet", "--csv"]:
        designs = [columns(r)[0] for r in rows_in[1:-1]]
        if args == ["--analyze", "--csv"]:
            designs = [d for k, d in enumerate(designs) if k == 0 or d != designs[k - 1]]
        check(designs == [b"14.2", b"7.1", b"21.2", b"28.5", b"3.5", b"50"],
              "long lines, %s: frequencies %r" % (name, designs))

if failures:
    print("batch input: %d failed" % len(failures), file=sys.stderr)
    sys.exit(1)
print("batch input: ok")
