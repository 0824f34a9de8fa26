#!/usr/bin/env bash
# scripts/nlopt_build.sh on a small stand-in NLopt source package (its own CMake build, which
# notes what it was asked), fetched through stand-ins for apt-get and dpkg-query: it asks for
# the source of the installed libnlopt-dev's version, builds the C library alone and static,
# with the toolchain file's flags and the ones given, into the tree; takes that build again
# without building or fetching; builds again for other flags, another toolchain file or a
# compiler that answers --version otherwise; and leaves nothing behind when the build fails.
# usage: nlopt_build_test.sh ANTENA SOURCE_DIR
set -euo pipefail
top=$(realpath "$2")
script=$top/scripts/nlopt_build.sh
stand_in=$top/tests/e2e/stand_in/apt
command -v dpkg-source >/dev/null || { echo "SKIP: no dpkg-source (dpkg-dev)" && exit 77; }
command -v ninja >/dev/null || { echo "SKIP: no ninja" && exit 77; }
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || { echo "SKIP: not a Debian release" && exit 77; }
work=$(mktemp -d /tmp/antena-nlopt-build.XXXXXX)
trap 'rm -rf "$work"' EXIT
problems=0
fail() {
    echo "FAIL: $*" >&2
    problems=$((problems + 1))
}

# The stand-in: one C file, and a CMake build that fails when asked, notes every configure
# and installs what it was asked beside the library.
pkg=$work/pkg/nlopt-9.8
mkdir -p "$pkg/debian/source" "$pkg/src/api"
echo '3.0 (native)' >"$pkg/debian/source/format"
printf 'Source: nlopt\nMaintainer: Nobody <nobody@example.invalid>\n\nPackage: libnlopt-dev\nArchitecture: any\nDescription: stand-in\n stand-in\n' \
    >"$pkg/debian/control"
printf 'nlopt (9.8) unstable; urgency=low\n\n  * Stand-in.\n\n -- Nobody <nobody@example.invalid>  Mon, 01 Jan 2024 00:00:00 +0000\n' \
    >"$pkg/debian/changelog"
echo 'int nlopt_stand_in(void);' >"$pkg/src/api/nlopt.h"
echo 'int nlopt_stand_in(void) { return 98; }' >"$pkg/src/api/nlopt.c"
cat >"$pkg/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(nlopt C)
if("$ENV{STAND_IN_FAILS}" STREQUAL "yes")
    message(FATAL_ERROR "the stand-in fails as asked")
endif()
file(APPEND $ENV{STAND_IN_LOG} "configured\n")
add_library(nlopt src/api/nlopt.c)
install(TARGETS nlopt ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES src/api/nlopt.h DESTINATION include)
set(asked)
foreach(name BUILD_SHARED_LIBS NLOPT_CXX NLOPT_FORTRAN NLOPT_PYTHON NLOPT_OCTAVE NLOPT_MATLAB
             NLOPT_GUILE NLOPT_SWIG NLOPT_TESTS CMAKE_BUILD_TYPE CMAKE_C_FLAGS_RELEASE CMAKE_C_FLAGS)
    string(APPEND asked "${name}=${${name}}\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/asked.txt "${asked}")
install(FILES ${CMAKE_BINARY_DIR}/asked.txt DESTINATION share)
CMAKE
(cd "$work/pkg" && dpkg-source -b nlopt-9.8 >/dev/null 2>&1)
[ -f "$work/pkg/nlopt_9.8.dsc" ] || { echo "FAIL: the test's package was not made" >&2 && exit 1; }

# A compiler whose --version the test sets, and a toolchain file with a flag of its own.
mkdir "$work/bin"
cat >"$work/bin/cc" <<SH
#!/bin/sh
if [ "\$*" = --version ]; then cat "$work/cc-version"; exit 0; fi
exec gcc "\$@"
SH
chmod +x "$work/bin/cc"
echo "stand-in cc 1" >"$work/cc-version"
printf 'set(CMAKE_C_COMPILER %s)\nset(CMAKE_C_FLAGS_INIT -DFROM_TOOLCHAIN)\n' "$work/bin/cc" \
    >"$work/toolchain.cmake"

tree=$work/tree
# build MODE [ARG...]: the script's standard output and error in $work/out and $work/err;
# FAILS=yes makes the stand-in's build fail, CACHE names another cache of sources.
build() {
    local mode=$1
    shift
    : >"$work/apt.log"
    MODE=$mode ANTENA_CACHE=${CACHE:-$work/cache} APT_LOG=$work/apt.log PKG=$work/pkg \
        SOURCE_NAME=nlopt VERSION=9.8 STAND_IN_LOG=$work/configured STAND_IN_FAILS=${FAILS:-no} \
        PATH="$stand_in:$PATH" bash "$script" "$@" >"$work/out" 2>"$work/err"
}
configured() { wc -l <"$work/configured" 2>/dev/null || echo 0; }
asked() { grep -qxF -- "$2" "$1/share/asked.txt" || fail "$3: not asked $2: $(cat "$1/share/asked.txt")"; }

first=
if ! build good "$tree" "$work/toolchain.cmake" -ffp-contract=off; then
    fail "the first build failed: $(cat "$work/err")"
else
    first=$(cat "$work/out")
    [[ $first == "$tree/nlopt/9.8-"* ]] || fail "it printed '$first', not a folder under $tree/nlopt"
    if [ ! -f "$first/lib/libnlopt.a" ] || [ ! -f "$first/include/nlopt.h" ]; then
        fail "no static library and header in $first"
    fi
    cmp -s "$first/include/nlopt.h" "$pkg/src/api/nlopt.h" || fail "the header is not the package's"
    grep -qx 'libnlopt-dev' "$work/apt.log.query" ||
        fail "it asked dpkg-query about $(cat "$work/apt.log.query")"
    grep -q 'source --download-only nlopt=9.8' "$work/apt.log" ||
        fail "it did not ask apt for the installed version's source: $(cat "$work/apt.log")"
    for option in BUILD_SHARED_LIBS NLOPT_CXX NLOPT_FORTRAN NLOPT_PYTHON NLOPT_OCTAVE \
        NLOPT_MATLAB NLOPT_GUILE NLOPT_SWIG NLOPT_TESTS; do
        asked "$first" "$option=OFF" "first build"
    done
    asked "$first" "CMAKE_BUILD_TYPE=Release" "first build"
    asked "$first" "CMAKE_C_FLAGS_RELEASE=-O2" "first build"
    # The toolchain file's own flags, then the ones given.
    asked "$first" "CMAKE_C_FLAGS=-ffp-contract=off -DFROM_TOOLCHAIN" "first build"
    leftovers=$(find "$tree/nlopt" -mindepth 1 -maxdepth 1 ! -path "$first")
    [ -z "$leftovers" ] || fail "left behind: $leftovers"
fi
[ "$(configured)" -eq 1 ] || fail "configured $(configured) times for one build"

# Again: the same folder, neither built nor fetched (apt would fail now).
if ! build update-fails "$tree" "$work/toolchain.cmake" -ffp-contract=off ||
   [ "$(cat "$work/out")" != "$first" ]; then
    fail "the kept build was not taken: $(cat "$work/out") $(cat "$work/err")"
fi
[ "$(configured)" -eq 1 ] || fail "built again with nothing changed"
[ ! -s "$work/apt.log" ] || fail "apt was asked again: $(cat "$work/apt.log")"

# Other flags, or another toolchain file: another build beside the first.
build update-fails "$tree" "$work/toolchain.cmake" -ffp-contract=off -DOTHER ||
    fail "the build with other flags failed: $(cat "$work/err")"
other=$(cat "$work/out")
if [ -z "$other" ] || [ "$other" = "$first" ]; then fail "other flags gave the folder '$other'"; fi
[ -n "$other" ] && asked "$other" "CMAKE_C_FLAGS=-ffp-contract=off -DOTHER -DFROM_TOOLCHAIN" "other flags"
[ "$(configured)" -eq 2 ] || fail "other flags: configured $(configured) times in all, not 2"
echo "# another toolchain" >>"$work/toolchain.cmake"
build update-fails "$tree" "$work/toolchain.cmake" -ffp-contract=off ||
    fail "the build with another toolchain file failed: $(cat "$work/err")"
changed=$(cat "$work/out")
if [ -z "$changed" ] || [ "$changed" = "$first" ] || [ "$changed" = "$other" ]; then
    fail "another toolchain file gave the folder '$changed'"
fi
[ "$(configured)" -eq 3 ] || fail "another toolchain: configured $(configured) times in all, not 3"

# The same compiler answering otherwise: built again, in the same place.
echo "stand-in cc 2" >"$work/cc-version"
build update-fails "$tree" "$work/toolchain.cmake" -ffp-contract=off ||
    fail "the build with a changed compiler failed: $(cat "$work/err")"
[ "$(cat "$work/out")" = "$changed" ] || fail "a changed compiler gave '$(cat "$work/out")'"
grep -q 'has changed since NLopt was built' "$work/err" || fail "it said $(cat "$work/err")"
[ "$(configured)" -eq 4 ] || fail "a changed compiler: configured $(configured) times, not 4"
[ "$(tail -n +2 "$changed/compiler")" = "stand-in cc 2" ] ||
    fail "the build notes the compiler as $(cat "$changed/compiler")"

# Failures: status, message, nothing printed and nothing new kept.
before=$(find "$tree/nlopt" -mindepth 1 -maxdepth 1 | sort)
# what|mode|FAILS|CACHE (a cache of its own: the kept source would answer otherwise)|toolchain|message
cases=(
    "a failing build|update-fails|yes||$work/toolchain.cmake|did not build"
    "no toolchain file|update-fails|||$work/none.cmake|no toolchain file"
    "no libnlopt-dev|not-installed||$work/cache-empty|$work/toolchain.cmake|libnlopt-dev is not installed"
)
for c in "${cases[@]}"; do
    IFS='|' read -r what mode fails cache toolchain message <<<"$c"
    status=0
    FAILS=$fails CACHE=$cache build "$mode" "$tree" "$toolchain" -DFAILING || status=$?
    [ "$status" -ne 0 ] || fail "$what: taken, printing $(cat "$work/out")"
    grep -qF "$message" "$work/err" || fail "$what: it said $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$what: it printed $(cat "$work/out")"
    [ "$(find "$tree/nlopt" -mindepth 1 -maxdepth 1 | sort)" = "$before" ] ||
        fail "$what: kept $(find "$tree/nlopt" -mindepth 1 -maxdepth 1)"
done

[ "$problems" -eq 0 ] || exit 1
echo "nlopt_build.sh: Debian's source built static with the toolchain's flags, kept, built again when they change"
