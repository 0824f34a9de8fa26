#!/usr/bin/env bash
# nec2c.exe of the unpacked zip under Wine against this machine's Debian nec2c, on the decks
# of the Linux build's `antena --nec 14.2` and `--nec 144.3`, a dipole over ground written by
# hand and decks nec2c refuses: the same output file but for the timing lines, the same exit
# status and messages; then the deck antena.exe writes (CRLF) gives the same output, `-v`
# names the same version, and the exe needs no DLL beside it. The zip's notices name nec2c.
# usage: nec2c_exe_test.sh WINDOWS_BUILD_DIR LINUX_ANTENA (Wine's environment already set)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine_env.sh"
dir=$(realpath "$1")
linux=$(realpath "$2")
compare=$here/../support/nec_output_compare.py
fixtures=$here/../fixtures/nec
native=${NEC2C:-/usr/bin/nec2c}
work=$(mktemp -d /tmp/antena-nec2c-exe.XXXXXX)
trap 'rm -rf "$work"' EXIT
problems=0
fail() {
    echo "FAIL: $*" >&2
    problems=$((problems + 1))
}
# in_wine DIR PROGRAM ARG...: PROGRAM run in DIR under Wine (started again only where Wine's
# loader gave up before it ran), for two minutes at most.
in_wine() {
    local dir=$1
    shift
    # shellcheck disable=SC2016 # expanded by the inner shell
    (cd "$dir" && timeout 120 bash -c 'source "$0" && wine_started "$@"' \
        "$here/../../scripts/wine_env.sh" "$@" </dev/null)
}

python3 -m zipfile -e "$dir"/antena-*-windows-x64.zip "$work/zip"
top=$(echo "$work"/zip/antena-*-windows-x64)
exe=$top/nec2c.exe
[ -f "$exe" ] || { echo "FAIL: the zip has no nec2c.exe" >&2 && exit 1; }
notices=$(tr -d '\r' <"$top/THIRD-PARTY-NOTICES.txt")
grep -q 'nec2c is Public Domain, same as the original FORTRAN source' <<<"$notices" ||
    fail "THIRD-PARTY-NOTICES.txt does not give nec2c's licence"

# Only Windows' own libraries: the C and C++ run time are linked in.
x86_64-w64-mingw32-objdump -p "$exe" >"$work/imports"
while read -r _ _ dll; do
    case ${dll,,} in
    kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll) ;;
    *) fail "nec2c.exe needs $dll beside it" ;;
    esac
done < <(grep 'DLL Name:' "$work/imports")

# deck NAME EXPECT: the deck in $work/NAME.nec through both, EXPECT runs (status 0) or refuses.
deck() {
    local name=$1 expect=$2 status=0 wine_status=0
    mkdir -p "$work/native-$name" "$work/wine-$name"
    (cd "$work/native-$name" && "$native" -i "../$name.nec" -o out >stdout 2>stderr) || status=$?
    if [ "$expect" = runs ]; then
        [ "$status" -eq 0 ] || fail "$name: this machine's nec2c ended with $status"
        grep -Eq '^  TOTAL RUN TIME: [0-9]+ msec$' "$work/native-$name/out" ||
            fail "$name: this machine's nec2c did not finish its run"
    else
        [ "$status" -ne 0 ] || fail "$name: this machine's nec2c took a deck it should refuse"
    fi
    in_wine "$work/wine-$name" "$exe" -i "../$name.nec" -o out \
        >"$work/wine-$name/stdout" 2>"$work/wine-$name/stderr" || wine_status=$?
    [ "$wine_status" -eq "$status" ] ||
        fail "$name: nec2c.exe ended with $wine_status, nec2c with $status"
    for stream in stdout stderr; do
        sed -i 's/\r$//' "$work/wine-$name/$stream"
        cmp -s "$work/wine-$name/$stream" "$work/native-$name/$stream" ||
            fail "$name: $stream differs: $(head -c 300 "$work/wine-$name/$stream")"
    done
    if [ -f "$work/native-$name/out" ]; then
        [ -f "$work/wine-$name/out" ] || fail "$name: nec2c.exe wrote no output"
        python3 "$compare" "$work/wine-$name/out" "$work/native-$name/out" "$name" ||
            fail "$name: the output differs"
    fi
}

"$linux" --nec 14.2 >"$work/design-14.2.nec"
"$linux" --nec 144.3 >"$work/design-144.3.nec"
cp "$fixtures/dipole-ground.nec" "$work/ground.nec"
cp "$fixtures/no-such-tag.nec" "$work/no-such-tag.nec"
: >"$work/empty.nec"
printf 'CM x\nCE\nGW 1 9 0 0 0 0 0 1 0.001\nGE 0\nFR 0 1 0 0 14 0\nXX\nEN\n' >"$work/unknown-card.nec"
for name in design-14.2 design-144.3 ground; do deck "$name" runs; done
for name in no-such-tag empty unknown-card; do deck "$name" refuses; done

# What a user does in a console: antena.exe writes the deck (CRLF), nec2c.exe runs it.
in_wine "$top" ./antena.exe --nec 14.2 >"$work/crlf.nec"
grep -q $'\r$' "$work/crlf.nec" || fail "antena.exe's deck has no CRLF line ends"
in_wine "$work/wine-design-14.2" "$exe" -i ../crlf.nec -o crlf.out >/dev/null ||
    fail "nec2c.exe on antena.exe's deck"
python3 "$compare" "$work/wine-design-14.2/crlf.out" "$work/native-design-14.2/out" crlf ||
    fail "antena.exe's deck gives another output"

version=$(in_wine "$work" "$exe" -v | tr -d '\r')
[ "$version" = "$("$native" -v)" ] || fail "nec2c.exe -v says '$version'"

[ "$problems" -eq 0 ] || exit 1
echo "nec2c.exe under Wine: this machine's nec2c's output but for the timing lines"
