#!/usr/bin/env bash
# shellcheck disable=SC2034 # the package lists are for the scripts that source this one
# Shared by ./run and ./test: install what is missing, then configure and build one tree.
set -euo pipefail

packages=(cmake ninja-build g++ clang pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libsdl2-dev libasound2-dev tmux python3)
packages+=(clang-format-14 clang-tidy-14 libclang-rt-14-dev) # format, tidy and race checks
packages+=(nec2c) # the antenna simulator behind --analyze, and its tests
packages+=(valgrind clang-14 libclang-rt-14-dev) # the renderer under valgrind; libFuzzer targets
packages+=(libncurses-dev ncurses-bin) # bench/: the ncurses peer and its terminal description
# The Windows edition: the cross compiler, Wine to run it, GoogleTest's source to build with it.
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64 googletest tmux python3)
# The aarch64 cross build and its emulator; googletest brings the sources to cross-build.
arm64_packages=(g++-aarch64-linux-gnu qemu-user googletest)
# The web edition: its compiler, the browser its tests drive, and the font of its console.
web_packages=(emscripten chromium xfonts-terminus gzip)

# install_missing [more packages...]: those of the main build and any given.
install_missing() {
    local missing=()
    for p in "${packages[@]}" "$@"; do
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

# build_tree DIR [cmake options...]
build_tree() {
    local dir=$1
    shift
    mkdir -p "$dir"
    # Quiet when all is well; the whole log when something fails.
    if ! { [ -f "$dir/build.ninja" ] ||
           cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"; } \
           >"$dir/setup.log" 2>&1 ||
       ! cmake --build "$dir" -j 6 >>"$dir/setup.log" 2>&1; then
        cat "$dir/setup.log" >&2
        echo "build failed in $dir" >&2
        exit 1
    fi
}

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
