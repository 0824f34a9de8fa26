#!/usr/bin/env bash
# ./run as a new user meets it, in a copy of the tree without a build: a line a step while
# it installs and builds (a missing package stood in for by a fake dpkg and apt-get), the
# build's progress on one rewritten line when standard error is a terminal and as plain
# lines otherwise, and then nothing but the program's own output once it is built.
#   scripts/check_run.sh
set -euo pipefail
source "$(dirname "$0")/setup.sh"
source "$top/scripts/trees.sh"
install_packages "${run_packages[@]}"

work=$(mktemp -d /tmp/antena-run-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
copy=$work/tree
mkdir "$copy"
# What a clone holds: the tracked files, and new ones not ignored, as they are now.
(cd "$top" && git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -xf - -C "$copy") ||
    { echo "cannot copy the tree (is it a git checkout?)" >&2; exit 1; }

# A dpkg that finds nec2c missing, and an apt-get (and sudo) that only note what they were
# asked; everything else goes to the real dpkg.
fake=$work/bin
mkdir "$fake"
real_dpkg=$(command -v dpkg)
cat >"$fake/dpkg" <<EOF
#!/bin/sh
[ "\$1" = -s ] && [ "\$2" = nec2c ] && exit 1
exec "$real_dpkg" "\$@"
EOF
cat >"$fake/apt-get" <<EOF
#!/bin/sh
echo "\$*" >>"$work/apt-get.log"
EOF
printf '#!/bin/sh\nexec "$@"\n' >"$fake/sudo"
chmod +x "$fake"/*

problems=0
fail() {
    echo "FAIL: $*" >&2
    problems=$((problems + 1))
}

# 1. The fresh tree, standard error a terminal (standard output a file, as the steps must
# not mix with the program's output).
PATH="$fake:$PATH" python3 - "$copy" "$work" <<'PY' || fail "the fresh run on a terminal"
import os, pty, re, subprocess, sys
copy, work = sys.argv[1], sys.argv[2]
master, slave = pty.openpty()
with open(os.path.join(work, "fresh.out"), "wb") as out:
    child = subprocess.Popen([os.path.join(copy, "run"), "--version"], cwd=copy,
                             stdin=subprocess.DEVNULL, stdout=out, stderr=slave)
os.close(slave)
said = b""
while True:
    try:
        chunk = os.read(master, 65536)
    except OSError:  # the terminal's other side is closed
        break
    if not chunk:
        break
    said += chunk
status = child.wait()
text = said.decode("utf-8", "replace").replace("\r\n", "\n")
problems = []
if status != 0:
    problems.append(f"exit status {status}")
lines = text.split("\n")
if lines[-1] != "":
    problems.append("the last line does not end")
lines = lines[:-1]
if lines[:2] != ["installing: nec2c", "configuring build/ ..."]:
    problems.append(f"the first steps are {lines[:2]}")
if len(lines) != 3:
    problems.append(f"{len(lines)} lines, not 3 (installing, configuring, building)")
else:
    # The building line, as rewritten in place: every state of it, then where it ends.
    states = lines[2].split("\r")
    if states[0] != "":
        problems.append(f"the building line does not start at its beginning: {states[0]!r}")
    counts = []
    for state in states[1:]:
        m = re.fullmatch(r"building antena \((\d+)/(\d+)\) \.\.\.", state)
        if not m:
            problems.append(f"not a progress state: {state!r}")
            break
        counts.append((int(m.group(1)), int(m.group(2))))
    if counts:
        if any(b[0] < a[0] for a, b in zip(counts, counts[1:])):
            problems.append(f"the count goes back: {counts}")
        if counts[-1][0] != counts[-1][1]:
            problems.append(f"the last state is not the whole build: {counts[-1]}")
        if len(counts) < 2:
            problems.append("the line was never rewritten")
    else:
        problems.append("no progress shown")
for p in problems:
    print(p, file=sys.stderr)
if problems:
    print(f"what it said: {text[:3000]!r}", file=sys.stderr)
sys.exit(1 if problems else 0)
PY
grep -qx 'install -y -qq nec2c' <(sed 's/^-o DPkg::Lock::Timeout=600 //' "$work/apt-get.log") ||
    fail "apt-get was not asked to install nec2c: $(cat "$work/apt-get.log")"

version=$("$copy/build/antena" --version)
[ -n "$version" ] || fail "the built program prints no version"
[ "$(cat "$work/fresh.out")" = "$version" ] ||
    fail "the fresh run's standard output is not the version alone: $(cat "$work/fresh.out")"

# 2. Built: nothing but the program's output.
"$copy/run" --version >"$work/again.out" 2>"$work/again.err" || fail "the second run failed"
[ "$(cat "$work/again.out")" = "$version" ] ||
    fail "the second run printed more than the version: $(cat "$work/again.out")"
[ ! -s "$work/again.err" ] || fail "the second run said: $(cat "$work/again.err")"

# 3. Sources changed, standard error a file: the progress as plain lines.
touch "$copy"/analysis/*.cpp
"$copy/run" --version >"$work/rebuilt.out" 2>"$work/rebuilt.err" || fail "the rebuild failed"
[ "$(cat "$work/rebuilt.out")" = "$version" ] ||
    fail "the rebuild's standard output is not the version alone: $(cat "$work/rebuilt.out")"
python3 - "$work/rebuilt.err" <<'PY' || fail "the rebuild's progress"
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
lines = text.split("\n")
problems = []
if lines[-1] != "" or not text:
    problems.append("no progress, or a last line that does not end")
counts = []
for line in lines[:-1]:
    m = re.fullmatch(r"building antena \((\d+)/(\d+)\) \.\.\.", line)
    if not m:
        problems.append(f"not a progress line: {line!r}")
        break
    counts.append((int(m.group(1)), int(m.group(2))))
if counts:
    if any(b[0] <= a[0] for a, b in zip(counts, counts[1:])):
        problems.append(f"a count repeated or going back: {counts}")
    if counts[-1][0] != counts[-1][1]:
        problems.append(f"the last line is not the whole build: {counts[-1]}")
for p in problems:
    print(p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY

[ "$problems" -eq 0 ] || exit 1
echo "run check: the steps of a fresh tree, nothing once built, the progress of a rebuild"
