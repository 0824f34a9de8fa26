#!/usr/bin/env bash
# shellcheck disable=SC2034 # the option lists are for the scripts that source this one
# Sourced by ./test and the check scripts (after setup.sh): the options of the trees the
# checks build, in one place, and check_tree to configure and build one of them.

: "${top:?source scripts/setup.sh first}"

# Warnings are errors in every tree of the checks, and the tests are in (a tree ./run made
# has neither); a user's own tree builds without -Werror.
check_options=(-DANTENA_WERROR=ON -DBUILD_TESTING=ON)
# Address and undefined-behaviour sanitizers; the thread sanitizer.
address_options=(-DANTENA_SANITIZER=address)
thread_options=(-DANTENA_SANITIZER=thread)
# The machine is shared: builds and test runs take at most this many jobs.
jobs=${ANTENA_JOBS:-4}
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

# check_tree DIR [CMAKE_OPTION...] [-- TARGET...]: configures DIR with the checks' options
# (every time, so that a tree made otherwise gets them) and builds it, or the TARGETs. Quiet
# when all is well; the whole log and the tree's name when something fails.
check_tree() {
    local dir=$1 options=() targets=()
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1") && shift; done
    [ $# -gt 0 ] && shift && targets=("$@")
    mkdir -p "$dir"
    local build=(cmake --build "$dir" -j "$jobs")
    [ ${#targets[@]} -gt 0 ] && build+=(--target "${targets[@]}")
    if ! { cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${check_options[@]}" \
               "${options[@]}" && "${build[@]}"; } >"$dir/setup.log" 2>&1; then
        cat "$dir/setup.log" >&2
        echo "build failed in $dir (log: $dir/setup.log)" >&2
        exit 1
    fi
}
