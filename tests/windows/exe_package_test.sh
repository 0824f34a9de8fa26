#!/usr/bin/env bash
# What a Windows user gets: a stripped antena.exe with its version resource and icon, a zip
# with the licence, the notices, NLopt's LGPL and the README in CRLF, and a run whose output goes to a
# pipe that ends without waiting for a key (only a console of its own makes it wait).
# usage: exe_package_test.sh WINDOWS_BUILD_DIR (Wine's environment already set)
set -euo pipefail
dir=$(realpath "$1")
exe="$dir/antena.exe"
version=$(sed -n 's/^project(antena VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
problems=0
fail() {
    echo "FAIL: $*" >&2
    problems=$((problems + 1))
}

resources=$(x86_64-w64-mingw32-windres -i "$exe" -J coff -O rc)
grep -q 'VALUE "FileVersion", "'"$version"'"' <<<"$resources" || fail "no FileVersion $version"
grep -q 'VALUE "ProductName", "antena"' <<<"$resources" || fail "no ProductName"
grep -q 'RT_ICON' <<<"$resources" || fail "no icon"
if x86_64-w64-mingw32-objdump -h "$exe" | grep -q '\.debug'; then
    fail "antena.exe carries debugging sections"
fi
# What Windows loads before main: a one-line program's two libraries. The multimedia one
# (and the dozen it pulls in) is loaded when the first audio device is asked for.
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' |
    tr '[:upper:]' '[:lower:]' | sort | tr '\n' ' ')
[ "$imports" = "kernel32.dll msvcrt.dll " ] || fail "antena.exe imports $imports"

unpacked=$(mktemp -d /tmp/antena-zip-texts.XXXXXX)
trap 'rm -rf "$unpacked"' EXIT
python3 -m zipfile -e "$dir"/antena-*-windows-x64.zip "$unpacked"
top=$(echo "$unpacked"/antena-*-windows-x64)
for text in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt LGPL-2.1.txt; do
    f="$top/$text"
    if [ ! -f "$f" ]; then
        fail "the zip has no $text"
        continue
    fi
    lines=$(wc -l <"$f")
    crlf=$(grep -c $'\r$' "$f" || true)
    if [ "$lines" -eq 0 ] || [ "$crlf" != "$lines" ]; then
        fail "$text: $crlf of $lines lines end in CRLF"
    fi
done
grep -q 'MIT License' "$top/LICENSE.txt" || fail "LICENSE.txt is not the MIT licence"
# NLopt, linked in with the optimiser, is under the LGPL as a whole: its text, as Debian has it.
if [ -f "$top/LGPL-2.1.txt" ] &&
   ! tr -d '\r' <"$top/LGPL-2.1.txt" | cmp -s - /usr/share/common-licenses/LGPL-2.1; then
    fail "LGPL-2.1.txt is not the text of /usr/share/common-licenses/LGPL-2.1"
fi

# Output to a pipe: no notice, no wait. A run that waited would hang here until the limit.
wine_env=$(realpath "$(dirname "$0")/../../scripts/wine_env.sh")
# shellcheck disable=SC2016 # expanded by the inner shell
if ! out=$(cd "$top" && timeout 60 bash -c 'source "$1" && wine_started ./antena.exe --version' \
               _ "$wine_env" </dev/null); then
    fail "a piped run did not end by itself"
fi
out=$(tr -d '\r' <<<"$out")
grep -q '^License MIT' <<<"$out" || fail "--version names no licence: $out"
if grep -q 'Press any key' <<<"$out"; then fail "a piped run asked for a key"; fi

# README.txt names every option this edition's --help shows, long and short.
# shellcheck disable=SC2016 # expanded by the inner shell
if help=$(cd "$top" && timeout 60 bash -c 'source "$1" && wine_started ./antena.exe --help' \
              _ "$wine_env" </dev/null); then
    help=$(tr -d '\r' <<<"$help")
    sed -nE 's/^  ((-[A-Za-z]), )?(--[a-z][a-z-]*).*/\2 \3/p' <<<"$help" | tr ' ' '\n' |
        sed '/^$/d' | sort -u >"$unpacked/options"
    [ "$(wc -l <"$unpacked/options")" -ge 8 ] ||
        fail "the help shows few options: $(tr '\n' ' ' <"$unpacked/options")"
    readme=$(tr -d '\r' <"$top/README.txt")
    while read -r option; do
        grep -qE -- "(^|[^a-zA-Z-])$option([^a-zA-Z-]|$)" <<<"$readme" ||
            fail "README.txt does not name $option, which the help shows"
    done <"$unpacked/options"
else
    fail "antena.exe --help failed"
fi
[ "$problems" -eq 0 ] || exit 1
echo "antena.exe: stripped, versioned, with icon, two imports; the zip's texts in CRLF; no wait on a pipe; every option of its help in README.txt"
