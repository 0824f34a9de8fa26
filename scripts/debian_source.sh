#!/usr/bin/env bash
# A dependency's source as Debian publishes it, for the builds that compile it themselves (the
# web page, the Windows zip, the cross builds): the source of the version installed here, for
# this machine's Debian release, from the Debian mirror its apt already uses. It is fetched
# once with an apt configuration of its own (its own sources list, lists and cache, in a
# throw-away folder: nothing of the machine's apt changes), checked, unpacked, and kept in a
# cache that later runs take without fetching again.
#
# What vouches for the files: apt takes the release file only with a valid signature by
# Debian's archive keyring (named for this one source), and the Sources index only with the
# hash that file gives; apt-get source takes the .dsc and the tarballs only with the hashes of
# that index; dpkg-source then checks the tarballs against the .dsc's SHA-256 sums as it
# unpacks them. Nothing of the package is run: the builds compile its files.
#
#   scripts/debian_source.sh SOURCE INSTALLED FILE
#       prints the folder of the unpacked source package SOURCE, of the version of the
#       installed binary package INSTALLED; FILE (a path in the tree, such as main.c) shows
#       an unpacked tree is whole
#
# Sourced, it defines debian_source, which does the same. The cache is $ANTENA_CACHE/SOURCE
# (default ${XDG_CACHE_HOME:-~/.cache}/antena/SOURCE, without a home the repository's
# build/cache/SOURCE); the unpacked source is there under the release and the version, and is
# only ever put there whole and checked.

# debian_cache: the folder the fetched sources and the builds made of them are kept in.
debian_cache() {
    if [ -n "${ANTENA_CACHE:-}" ]; then
        echo "$ANTENA_CACHE"
    elif [ -n "${XDG_CACHE_HOME:-}" ]; then
        echo "$XDG_CACHE_HOME/antena"
    elif [ -n "${HOME:-}" ]; then
        echo "$HOME/.cache/antena"
    else # no home: the repository's build tree
        echo "$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/cache"
    fi
}

# debian_source SOURCE INSTALLED FILE: prints the folder; fetches and checks it first when
# the cache lacks it.
debian_source() (
    set -euo pipefail
    local package=$1 installed=$2 marker=$3
    local codename version base dir
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    if [ -z "$codename" ]; then
        echo "$package source: /etc/os-release names no Debian release" >&2
        return 1
    fi
    # The installed package's version: what the builds from source are compared with.
    if ! version=$(dpkg-query -W -f '${source:Version}' "$installed" 2>/dev/null) ||
       [ -z "$version" ]; then
        echo "$package source: $installed is not installed (sudo apt-get install $installed)" >&2
        return 1
    fi
    base=$(debian_cache)/$package/$codename
    dir=$base/${version//:/_}
    if [ -f "$dir/$marker" ]; then
        echo "$dir"
        return 0
    fi
    for tool in apt-get dpkg-source; do
        if ! command -v "$tool" >/dev/null; then
            echo "$package source: $tool is missing (sudo apt-get install dpkg-dev)" >&2
            return 1
        fi
    done

    # The mirror of this release's main component that apt already fetches packages from.
    local mirrors=()
    # shellcheck disable=SC2016 # apt's own $(FIELD) placeholders
    mapfile -t mirrors < <(
        apt-get indextargets --format '$(REPO_URI)' "Codename: $codename" 'Origin: Debian' \
            'Component: main' 'Created-By: Packages' 2>/dev/null
        apt-get indextargets --no-release-info --format '$(REPO_URI)' "Release: $codename" \
            'Component: main' 'Created-By: Packages' 2>/dev/null
    )
    if [ ${#mirrors[@]} -eq 0 ] || [ -z "${mirrors[0]}" ]; then
        echo "$package source: apt's sources name no Debian mirror for $codename main" >&2
        return 1
    fi
    local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
    if [ ! -f "$keyring" ]; then
        echo "$package source: $keyring is missing (debian-archive-keyring)" >&2
        return 1
    fi

    mkdir -p "$base"
    local work
    work=$(mktemp -d "$base/fetch.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/sources.list.d" "$work/lists/partial" "$work/cache/archives/partial" \
        "$work/download"
    echo "deb-src [signed-by=$keyring] ${mirrors[0]} $codename main" >"$work/sources.list"
    # The machine's apt.conf.d still applies (its proxy or mirror settings, if any); only the
    # sources and the places apt writes to are this fetch's own.
    local apt=(apt-get -q -o "Dir::Etc::SourceList=$work/sources.list"
        -o "Dir::Etc::SourceParts=$work/sources.list.d" -o "Dir::State::Lists=$work/lists"
        -o "Dir::Cache=$work/cache")
    local log=$work/fetch.log
    echo "$package source: fetching $package $version for $codename from ${mirrors[0]}" >&2
    if ! "${apt[@]}" update >"$log" 2>&1 ||
       ! (cd "$work/download" && "${apt[@]}" source --download-only "$package=$version") \
           >>"$log" 2>&1; then
        cat "$log" >&2
        echo "$package source: could not fetch $package $version's source" >&2
        return 1
    fi
    local dsc=("$work/download/${package}_"*.dsc)
    if [ ${#dsc[@]} -ne 1 ] || [ ! -f "${dsc[0]}" ] ||
       ! dpkg-source --require-strong-checksums -x "${dsc[0]}" "$work/source" >>"$log" 2>&1 ||
       [ ! -f "$work/source/$marker" ]; then
        cat "$log" >&2
        echo "$package source: the source package did not unpack as checked" >&2
        return 1
    fi
    # Whole or not at all; another run that got there first leaves its copy in place.
    mv -T "$work/source" "$dir" 2>/dev/null || [ -f "$dir/$marker" ]
    echo "$dir"
)

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    if [ $# -ne 3 ]; then
        echo "usage: $0 SOURCE INSTALLED FILE" >&2
        exit 2
    fi
    debian_source "$@"
fi
