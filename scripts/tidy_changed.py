#!/usr/bin/env python3
"""clang-tidy over the source files of a build tree whose result may have changed.

usage: tidy_changed.py BUILD_DIR TOP JOBS

A file's key is a hash of the clang-tidy version, .clang-tidy, its compile command, and the
contents of the file and of every header of the repository it includes (as the build's
dependency records name them, so the tree must have been built). A file that came out clean
leaves its key in BUILD_DIR/tidy-cache; a later run skips it while the key is the same.
Without the cache (a fresh clone) every file is checked. Findings go to standard error.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

FOLDERS = re.compile(r"(app|analysis|calc|console|portable|posix|tools|bench|tests)/")
TIDY = "clang-tidy-14"
# The square wave's step table is built by the compiler, in more steps than Clang allows.
EXTRA = ["-extra-arg=-fconstexpr-steps=100000000"]


def object_of(entry):
    words = shlex.split(entry["command"])
    return words[words.index("-o") + 1]


def dependencies(build, objects):
    """Every object's recorded inputs, from ninja's dependency log."""
    out = subprocess.run(["ninja", "-C", build, "-t", "deps", *objects], check=True,
                         capture_output=True, text=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if line and not line.startswith(" "):
            current = line.split(":", 1)[0]
            deps[current] = []
        elif line.strip() and current is not None:
            deps[current].append(line.strip())
    return deps


def main():
    build, top, jobs = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), int(sys.argv[3])
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = [e for e in json.load(f)
                   if FOLDERS.match(os.path.relpath(os.path.abspath(e["file"]), top))]
    version = subprocess.run([TIDY, "--version"], check=True, capture_output=True).stdout
    with open(os.path.join(top, ".clang-tidy"), "rb") as f:
        config = f.read()
    deps = dependencies(build, [object_of(e) for e in entries])
    # clang-tidy takes one compile command per file whatever the targets that build it: each
    # file once, by the command of an object that has been built.
    by_file = {}
    for e in entries:
        if e["file"] not in by_file or not deps.get(object_of(by_file[e["file"]])):
            by_file[e["file"]] = e
    entries = list(by_file.values())

    def key(entry):
        h = hashlib.sha256(version + config + entry["command"].encode())
        inputs = {os.path.normpath(os.path.join(entry["directory"], d))
                  for d in deps.get(object_of(entry), [])}
        inputs.add(os.path.abspath(entry["file"]))
        if len(inputs) == 1:  # no dependency record: never taken as unchanged
            return None
        for path in sorted(p for p in inputs if p.startswith(top + os.sep)):
            h.update(path.encode() + b"\0")
            with open(path, "rb") as f:
                h.update(hashlib.sha256(f.read()).digest())
        return h.hexdigest()

    cache = os.path.join(build, "tidy-cache")
    os.makedirs(cache, exist_ok=True)
    todo = []
    for entry in entries:
        k = key(entry)
        if k is None or not os.path.exists(os.path.join(cache, k)):
            todo.append((entry, k))

    def check(item):
        entry, k = item
        run = subprocess.run([TIDY, "-p", build, "--quiet", *EXTRA, entry["file"]],
                             capture_output=True, text=True)
        if run.returncode == 0 and k is not None:
            open(os.path.join(cache, k), "w").close()
        return entry["file"], run

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for name, run in pool.map(check, todo):
            if run.returncode != 0:
                failed.append(name)
                text = (run.stdout + run.stderr).strip()
                sys.stderr.write(f"--- {os.path.relpath(name, top)}\n{text}\n")
    skipped = len(entries) - len(todo)
    if failed:
        print(f"tidy check: findings in {len(failed)} of {len(todo)} files checked "
              f"({skipped} unchanged since they were clean)", file=sys.stderr)
        return 1
    print(f"tidy check: clean ({len(todo)} files checked, {skipped} unchanged since they were clean)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
