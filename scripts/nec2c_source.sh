#!/usr/bin/env bash
# nec2c's source as Debian publishes it, for the builds that carry the simulator (the web
# page's module and the Windows zip's nec2c.exe): the version of the nec2c installed here,
# fetched once, checked and kept by scripts/debian_source.sh (which says what vouches for it).
#
#   scripts/nec2c_source.sh      prints the folder of the unpacked source
#
# Sourced (setup.sh does), it defines nec2c_source, which does the same. The cache is
# $ANTENA_CACHE/nec2c (default ${XDG_CACHE_HOME:-~/.cache}/antena/nec2c, without a home the
# repository's build/cache/nec2c); the unpacked source is there under the release and the
# version, and is only ever put there whole and checked.
source "$(dirname "${BASH_SOURCE[0]}")/debian_source.sh"

# nec2c_source: prints the folder; fetches and checks it first when the cache lacks it.
nec2c_source() {
    debian_source nec2c nec2c main.c
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    nec2c_source
fi
