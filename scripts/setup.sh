#!/usr/bin/env bash
# shellcheck disable=SC2034 # the package lists are for the scripts that source this one
# Shared by ./run and ./test: install what is missing, then configure and build one tree.
set -euo pipefail

# What building and running the program needs (./run): the compiler and build tools, the
# audio device's headers, and nec2c, which --analyze runs (a recommendation of the program,
# as a package would have it, and small).
run_packages=(cmake ninja-build g++ pkg-config libsdl2-dev libasound2-dev nec2c)
run_packages+=(libnlopt-dev) # NLopt, the optimiser of the design (pkg-config nlopt)
# What the checks need besides (./test and scripts/check_*.sh).
packages=("${run_packages[@]}" clang libgtest-dev libgmock-dev libbenchmark-dev tmux python3)
packages+=(clang-format-14 clang-tidy-14 libclang-rt-14-dev) # format, tidy and race checks
packages+=(valgrind clang-14) # the renderer under valgrind; libFuzzer targets
# bench/: the ncurses peer and its terminal description; tests: tic and infocmp, whose
# descriptions the program's own reading of terminfo is checked against
packages+=(libncurses-dev ncurses-bin)
packages+=(locales bash-completion zsh fish) # tests: a Latin-1 locale made by localedef; completions
packages+=(dpkg-dev) # dpkg-source: nec2c's source package checked and unpacked (nec2c_source.sh)
packages+=(librsvg2-bin) # rsvg-convert: the plots rendered, as a viewer draws them (tests/e2e)
# The Debian package and its check: lintian, the man page's tools, the package tools.
package_packages=(lintian man-db mandoc dpkg-dev)
# The Windows edition: the cross compiler, Wine to run it, GoogleTest's source to build with it.
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64 googletest tmux python3)
# The aarch64 cross build and its emulator; googletest brings the sources to cross-build.
arm64_packages=(g++-aarch64-linux-gnu qemu-user googletest)
# The web edition: its compiler, the browser its tests drive, and the font of its console.
web_packages=(emscripten chromium xfonts-terminus gzip)
web_packages+=(poppler-utils fonts-dejavu-core) # the printed page read back as text, in the font it prints with

# install_packages PACKAGE...: those not yet installed.
install_packages() {
    local missing=()
    for p in "$@"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "installing: ${missing[*]}" >&2
    # Others may be installing on the same machine: wait for the lock rather than fail.
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 \
        install -y -qq "${missing[@]}" >&2
}

# install_missing [more packages...]: those of the checks and any given.
install_missing() {
    install_packages "${packages[@]}" "$@"
}

# build_tree DIR [cmake options...]: a tree of the checks, with warnings as errors and the
# tests. It is configured every time, so that a tree ./run made takes the checks' options.
build_tree() {
    local dir=$1
    shift
    mkdir -p "$dir"
    # Quiet when all is well; the whole log when something fails.
    if ! cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DANTENA_WERROR=ON \
             -DBUILD_TESTING=ON "$@" >"$dir/setup.log" 2>&1 ||
       ! cmake --build "$dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-6}" >>"$dir/setup.log" 2>&1; then
        cat "$dir/setup.log" >&2
        echo "build failed in $dir" >&2
        exit 1
    fi
}

# build_program DIR: the program and its drawing alone, as a user builds them (./run); a
# tree that is already there keeps its options. It says on standard error what it does, a
# line a step ("configuring DIR/ ...", then the build's progress once it has taken a
# second), and nothing at all when the program is already built. The whole output is in
# DIR/setup.log, and shown when something fails.
build_program() {
    local dir=$1
    mkdir -p "$dir"
    if [ ! -f "$dir/build.ninja" ]; then
        echo "configuring $(shown_directory "$dir") ..." >&2
        if ! cmake -S "$top" -B "$dir" -G Ninja -DBUILD_TESTING=OFF >"$dir/setup.log" 2>&1; then
            cat "$dir/setup.log" >&2
            echo "configuring failed in $dir" >&2
            exit 1
        fi
    fi
    # Ninja's own status line, "[finished/total] ", whatever the caller's NINJA_STATUS.
    if ! NINJA_STATUS='[%f/%t] ' cmake --build "$dir" --target antena antena_drawing 2>&1 |
        build_progress "building antena" "$dir/setup.log"; then
        cat "$dir/setup.log" >&2
        echo "build failed in $dir" >&2
        exit 1
    fi
}

# shown_directory DIR: DIR as the user would type it from here, with a slash.
shown_directory() {
    local dir=${1%/}
    case $dir in "$PWD"/*) dir=${dir#"$PWD"/} ;; esac
    printf '%s/' "$dir"
}

# build_progress LABEL LOG: ninja's output, from standard input, appended to LOG; its
# "[N/M] " lines as "LABEL (N/M) ..." on standard error once the build has taken a second:
# on a terminal one line, rewritten at each step, otherwise a line a second at most and the
# last step's. A build done within the second says nothing.
build_progress() {
    local label=$1 log=$2 line count="" said="" now start last=0 tty=0
    [ -t 2 ] && tty=1
    start=${EPOCHREALTIME/[.,]/}
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$log"
        [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]] || continue
        count="${BASH_REMATCH[1]}/${BASH_REMATCH[2]}"
        now=${EPOCHREALTIME/[.,]/}
        [ $((now - start)) -ge 1000000 ] || continue
        if [ "$tty" = 1 ]; then
            printf '\r%s (%s) ...' "$label" "$count" >&2
            said=$count
        elif [ $((now - last)) -ge 1000000 ]; then
            printf '%s (%s) ...\n' "$label" "$count" >&2
            said=$count last=$now
        fi
    done
    [ -n "$said" ] || return 0
    if [ "$tty" = 1 ]; then
        printf '\n' >&2
    elif [ "$said" != "$count" ]; then
        printf '%s (%s) ...\n' "$label" "$count" >&2
    fi
}

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# nec2c_source: the folder of nec2c's Debian source, fetched and checked once, for the web
# page's and the Windows zip's simulator.
source "$top/scripts/nec2c_source.sh"
