#!/usr/bin/env bash
# scripts/nec2c_source.sh against stand-ins for apt-get and dpkg-query, with a small source
# package made here by dpkg-source: it asks apt, with a sources list, lists and cache of its
# own, for the source of the installed version from the mirror apt's sources name, signed by
# Debian's archive keyring; keeps what dpkg-source unpacked and checked, and answers from
# that cache afterwards without asking apt again; and keeps nothing when the download fails,
# a tarball does not match its .dsc, apt names no mirror, or nec2c is not installed.
# usage: nec2c_source_test.sh ANTENA SOURCE_DIR
set -euo pipefail
script=$(realpath "$2")/scripts/nec2c_source.sh
stand_in=$(realpath "$2")/tests/e2e/stand_in/apt
command -v dpkg-source >/dev/null || { echo "SKIP: no dpkg-source (dpkg-dev)" && exit 77; }
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || { echo "SKIP: not a Debian release" && exit 77; }
work=$(mktemp -d /tmp/antena-nec2c-source.XXXXXX)
trap 'rm -rf "$work"' EXIT
problems=0
fail() {
    echo "FAIL: $*" >&2
    problems=$((problems + 1))
}

# A native source package of one C file.
pkg=$work/pkg/nec2c-9.8
mkdir -p "$pkg/debian/source"
echo '3.0 (native)' >"$pkg/debian/source/format"
printf 'Source: nec2c\nMaintainer: Nobody <nobody@example.invalid>\n\nPackage: nec2c\nArchitecture: any\nDescription: stand-in\n stand-in\n' \
    >"$pkg/debian/control"
printf 'nec2c (9.8) unstable; urgency=low\n\n  * Stand-in.\n\n -- Nobody <nobody@example.invalid>  Mon, 01 Jan 2024 00:00:00 +0000\n' \
    >"$pkg/debian/changelog"
echo 'int main(void) { return 0; }' >"$pkg/main.c"
# The same package with another main.c: a sound tarball that is not the one of the .dsc.
cp -r "$work/pkg" "$work/other"
echo 'int main(void) { return 1; }' >"$work/other/nec2c-9.8/main.c"
for made in pkg other; do
    (cd "$work/$made" && dpkg-source -b nec2c-9.8 >/dev/null 2>&1)
    [ -f "$work/$made/nec2c_9.8.dsc" ] || { echo "FAIL: the test's package was not made" >&2 && exit 1; }
done

# fetch MODE CACHE: the script's standard output and error in $work/out and $work/err.
fetch() {
    : >"$work/apt.log"
    MODE=$1 ANTENA_CACHE=$2 APT_LOG=$work/apt.log PKG=$work/pkg SOURCE_NAME=nec2c VERSION=9.8 \
        PATH="$stand_in:$PATH" bash "$script" >"$work/out" 2>"$work/err"
}

cache=$work/cache-good
dir=$cache/nec2c/$codename/9.8
if ! fetch good "$cache"; then
    fail "a good package was not taken: $(cat "$work/err")"
else
    [ "$(cat "$work/out")" = "$dir" ] || fail "it printed '$(cat "$work/out")', not $dir"
    cmp -s "$dir/main.c" "$pkg/main.c" || fail "the unpacked source is not the package's"
    grep -qx "source --download-only nec2c=9.8" <(sed 's/.* source /source /' "$work/apt.log") ||
        fail "it did not ask for the installed version: $(cat "$work/apt.log")"
    expected="deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://mirror.example.invalid/debian/ $codename main"
    [ "$(cat "$work/apt.log.sources" 2>/dev/null)" = "$expected" ] ||
        fail "its sources list: $(cat "$work/apt.log.sources" 2>/dev/null)"
    # Where apt reads its sources and writes its lists and cache: inside the cache, for both
    # calls. Nothing of the machine's apt.
    for call in update source; do
        line=$(grep -E " $call( |$)" "$work/apt.log" || true)
        for key in Dir::Etc::SourceList Dir::Etc::SourceParts Dir::State::Lists Dir::Cache; do
            place=$(grep -oE -- "-o $key=[^ ]*" <<<"$line" | sed 's/^[^=]*=//' || true)
            [[ $place == "$cache"/* ]] || fail "apt $call: $key is '$place'"
        done
    done
    leftovers=$(find "$cache/nec2c/$codename" -mindepth 1 -maxdepth 1 ! -name 9.8)
    [ -z "$leftovers" ] || fail "left behind: $leftovers"
    # Later: from the cache, without apt (which would fail now).
    if ! fetch update-fails "$cache" || [ "$(cat "$work/out")" != "$dir" ]; then
        fail "the cached source was not taken: $(cat "$work/err")"
    fi
    [ ! -s "$work/apt.log" ] || fail "apt was asked again: $(cat "$work/apt.log")"
fi

cases=(
    "update-fails|could not fetch nec2c 9.8's source"
    "tampered|did not unpack as checked"
    "no-mirror|name no Debian mirror for $codename"
    "not-installed|nec2c is not installed"
)
for c in "${cases[@]}"; do
    IFS='|' read -r mode message <<<"$c"
    cache=$work/cache-$mode
    if fetch "$mode" "$cache"; then
        fail "$mode: taken, printing $(cat "$work/out")"
        continue
    fi
    grep -qF "$message" "$work/err" || fail "$mode: it said $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$mode: it printed $(cat "$work/out")"
    if [ -d "$cache" ] && [ -n "$(find "$cache" -mindepth 3)" ]; then
        fail "$mode: kept $(find "$cache" -mindepth 3 | head -3)"
    fi
done

[ "$problems" -eq 0 ] || exit 1
echo "nec2c_source.sh: a private apt, the checked source kept, nothing kept of a failure"
