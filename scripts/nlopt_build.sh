#!/usr/bin/env bash
# NLopt, the optimiser's library, for a target Debian has no libnlopt-dev for (Windows, the
# web page, aarch64 on an x86-64 machine): Debian's source package of the installed
# libnlopt-dev's version (scripts/debian_source.sh fetches and checks it), built without a
# change by its own CMake build with a cross toolchain into a static library. Only the C
# library, as Debian's libnlopt0 is built: no C++ algorithms, bindings, Fortran or tests.
#
#   scripts/nlopt_build.sh TREE TOOLCHAIN [C_FLAG...]
#       prints the folder NLopt is installed in (include/nlopt.h, lib/libnlopt.a), under
#       TREE/nlopt; TOOLCHAIN is a CMake toolchain file, the C_FLAGs go to every file
#
# Sourced (setup.sh does), it defines nlopt_build and nlopt_source. A build is kept for its
# version, toolchain file, flags and this script, and taken again as long as the compiler
# answers --version as it did; it is only ever put in place whole.
source "$(dirname "${BASH_SOURCE[0]}")/debian_source.sh"

# nlopt_source: the folder of NLopt's checked source, fetched once.
nlopt_source() {
    debian_source nlopt libnlopt-dev src/api/nlopt.h
}

# nlopt_build TREE TOOLCHAIN [C_FLAG...]: prints the folder; builds it first when missing.
nlopt_build() (
    set -euo pipefail
    if [ $# -lt 2 ]; then
        echo "usage: nlopt_build TREE TOOLCHAIN [C_FLAG...]" >&2
        return 2
    fi
    local tree=$1 toolchain=$2
    shift 2
    local flags="$*"
    if [ ! -f "$toolchain" ]; then
        echo "nlopt build: no toolchain file $toolchain" >&2
        return 1
    fi
    toolchain=$(realpath "$toolchain")
    local source version key base prefix
    source=$(nlopt_source)
    version=$(basename "$source")
    # What the build depends on besides the compiler, whose answer is checked below.
    key=$({ echo "$version $flags"; cat "$toolchain" "${BASH_SOURCE[0]}"; } | sha256sum |
        cut -c1-12)
    mkdir -p "$tree/nlopt"
    base=$(cd "$tree/nlopt" && pwd)
    prefix=$base/$version-$key
    if [ -f "$prefix/lib/libnlopt.a" ] && [ -f "$prefix/compiler" ]; then
        local compiler
        compiler=$(head -n 1 "$prefix/compiler")
        if [ "$(tail -n +2 "$prefix/compiler")" = "$("$compiler" --version 2>&1)" ]; then
            echo "$prefix"
            return 0
        fi
        echo "nlopt build: $compiler has changed since NLopt was built; building again" >&2
        rm -rf "$prefix"
    fi

    local work
    work=$(mktemp -d "$base/build.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    local log=$work/build.log
    echo "nlopt build: NLopt $version with $(basename "$toolchain") into $prefix" >&2
    # -O2 as Debian builds it, the library's defaults otherwise; the flags given through
    # CFLAGS, so that the toolchain file's own hold too.
    if ! CFLAGS="$flags" cmake -S "$source" -B "$work/build" -G Ninja \
             -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
             -DCMAKE_C_FLAGS_RELEASE=-O2 \
             -DCMAKE_INSTALL_PREFIX="$work/prefix" -DCMAKE_INSTALL_LIBDIR=lib \
             -DBUILD_SHARED_LIBS=OFF -DNLOPT_CXX=OFF -DNLOPT_FORTRAN=OFF -DNLOPT_PYTHON=OFF \
             -DNLOPT_OCTAVE=OFF -DNLOPT_MATLAB=OFF -DNLOPT_GUILE=OFF -DNLOPT_SWIG=OFF \
             -DNLOPT_TESTS=OFF >"$log" 2>&1 ||
       ! cmake --build "$work/build" -j "${ANTENA_JOBS:-4}" >>"$log" 2>&1 ||
       ! cmake --install "$work/build" >>"$log" 2>&1 ||
       [ ! -f "$work/prefix/lib/libnlopt.a" ] || [ ! -f "$work/prefix/include/nlopt.h" ]; then
        cat "$log" >&2
        echo "nlopt build: NLopt did not build with $toolchain" >&2
        return 1
    fi
    local compiler
    compiler=$(sed -n 's/^set(CMAKE_C_COMPILER "\(.*\)")$/\1/p' \
        "$work"/build/CMakeFiles/*/CMakeCCompiler.cmake)
    { echo "$compiler" && "$compiler" --version 2>&1; } >"$work/prefix/compiler"
    cp "$log" "$work/prefix/build.log"
    # Whole or not at all; another run that got there first leaves its copy in place.
    mv -T "$work/prefix" "$prefix" 2>/dev/null || [ -f "$prefix/lib/libnlopt.a" ]
    echo "$prefix"
)

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    nlopt_build "$@"
fi
