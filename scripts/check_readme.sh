#!/usr/bin/env bash
# Every output the README quotes, run again against the build.
#
# A block (fenced or indented by four spaces) is checked when the line before it, blank lines
# aside, is a comment of one of two kinds:
#   <!-- checked -->          its lines that begin with "$ " are commands, the lines after
#                             each one what that command prints
#   <!-- checked: COMMAND --> the whole block is what COMMAND prints
# Commands run through sh in an empty folder, with the build's antena first on PATH.
#
# Usage: scripts/check_readme.sh [BUILD_DIR] [README]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
readme=${2:-$root/README.md}
[[ -x $build/antena ]] || {
    echo "check_readme: no $build/antena (build it first)" >&2
    exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/antena-readme.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
mkdir "$work/blocks" "$work/run"

# Split the README into one command file and one expected file per checked command.
awk -v out="$work/blocks" '
    function flush() {
        if (cmd != "") {
            printf "%s\n", cmd > (out "/" n ".cmd")
            printf "%s", body > (out "/" n ".want")
            close(out "/" n ".cmd"); close(out "/" n ".want")
            n++
        }
        cmd = ""; body = ""
    }
    function take(line) {
        if (mode == "session" && substr(line, 1, 2) == "$ ") {
            flush(); cmd = substr(line, 3); where[n] = NR; return
        }
        body = body line "\n"
    }
    BEGIN { n = 0; state = "text" }
    {
        if (state == "text") {
            if ($0 ~ /^<!-- checked -->$/) { mode = "session"; state = "await"; cmd = ""; mark = NR }
            else if ($0 ~ /^<!-- checked: .* -->$/) {
                mode = "whole"; state = "await"; mark = NR
                cmd = substr($0, 15, length($0) - 18)
            }
            next
        }
        if (state == "await") {
            if ($0 == "") next
            if ($0 ~ /^```/) { state = "fenced"; next }
            if (substr($0, 1, 4) == "    ") { state = "indented"; pending = ""; take(substr($0, 5)); next }
            printf "README line %d: a checked mark with no block after it\n", mark > "/dev/stderr"
            bad = 1; state = "text"; next
        }
        if (state == "fenced") {
            if ($0 ~ /^```/) { flush(); state = "text"; next }
            take($0); next
        }
        if (state == "indented") {
            if ($0 == "") { pending = pending "\n"; next }
            if (substr($0, 1, 4) == "    ") {
                body = body pending; pending = ""; take(substr($0, 5)); next
            }
            flush(); state = "text"
        }
    }
    END {
        if (state == "indented" || state == "fenced") flush()
        if (state == "await") { printf "README line %d: a checked mark with no block after it\n", mark > "/dev/stderr"; bad = 1 }
        exit bad
    }
' "$readme"

count=0
failed=0
for want in "$work"/blocks/*.want; do
    [[ -e $want ]] || break
    base=${want%.want}
    cmd=$(<"$base.cmd")
    count=$((count + 1))
    got=$base.got
    # Output only; standard error joins it, as a reader of the README sees both in a terminal.
    (cd "$work/run" && env PATH="$build:$PATH" LC_ALL=C.UTF-8 ANTENA_MUTE=1 \
        sh -c "$cmd" >"$got" 2>&1 </dev/null) || true
    if ! cmp -s "$want" "$got"; then
        failed=$((failed + 1))
        echo "README: the output of \`$cmd\` is not what it quotes:"
        diff -u --label README --label "$cmd" "$want" "$got" | head -40 || true
    fi
done

if ((count == 0)); then
    echo "check_readme: no checked block found in $readme" >&2
    exit 1
fi
if ((failed > 0)); then
    echo "check_readme: $failed of $count quoted outputs differ" >&2
    exit 1
fi
echo "check_readme: $count quoted outputs as the program prints them"
