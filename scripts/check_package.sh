#!/usr/bin/env bash
# The Debian package as a user gets it: built from the tree (target package), lintian with
# no error, unpacked into a throw-away root, and the installed program, man page and bash
# completion used from there.
#   scripts/check_package.sh [BUILD_DIR]   (default build/)
set -euo pipefail
source "$(dirname "$0")/setup.sh"
source "$top/scripts/trees.sh"
install_missing "${package_packages[@]}"
dir=${1:-$top/build}
check_tree "$dir"
version=$(sed -n 's/^project(antena VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
deb="$dir/antena_${version}_$(dpkg --print-architecture).deb"
rm -f "$deb"
cmake --build "$dir" --target package >"$dir/package.log" 2>&1 || {
    cat "$dir/package.log" >&2
    exit 1
}
[ -f "$deb" ] || { echo "no $deb" >&2; exit 1; }

problems=0
fail() {
    echo "FAIL: $*" >&2
    problems=$((problems + 1))
}

echo "== lintian $(basename "$deb")"
lintian --fail-on error --display-info "$deb" || fail "lintian reports an error"

control=$(dpkg-deb -f "$deb" Depends Recommends)
grep -q '^Depends: .*libc6' <<<"$control" || fail "Depends not computed from the binary: $control"
grep -q '^Recommends: .*nec2c' <<<"$control" || fail "no Recommends: nec2c: $control"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
dpkg -x "$deb" "$root"
for f in usr/bin/antena usr/share/antena/antena1.cdr usr/share/man/man1/antena.1.gz \
         usr/share/bash-completion/completions/antena usr/share/zsh/vendor-completions/_antena \
         usr/share/fish/vendor_completions.d/antena.fish usr/share/doc/antena/copyright \
         usr/share/doc/antena/changelog.gz usr/share/doc/antena/README.md.gz \
         usr/share/doc/antena/examples/frequencies.txt \
         usr/share/doc/antena/examples/pattern-14.2.svg; do
    [ -e "$root/$f" ] || fail "the package has no /$f"
done
exe="$root/usr/bin/antena"

"$exe" --version | grep -q '^License MIT' || fail "--version names no licence"
# From a directory without the drawing: it must come from the installed share/antena.
mkdir "$work/elsewhere"
if out=$(cd "$work/elsewhere" && env -u NO_COLOR "$exe" 14.2 2>&1); then
    if ! grep -q 'Reflector' <<<"$out" || ! grep -q '10.563' <<<"$out"; then
        fail "antena 14.2 from another directory printed no drawing with its results: $out"
    fi
else
    fail "antena 14.2 from another directory failed: $out"
fi

# The documentation: the README as the tree has it, and examples that work as they are.
doc="$root/usr/share/doc/antena"
if [ -f "$doc/README.md.gz" ]; then
    gunzip -c "$doc/README.md.gz" | cmp -s - "$top/README.md" ||
        fail "README.md.gz is not the tree's README.md"
fi
if [ -f "$doc/examples/frequencies.txt" ]; then
    entries=$(wc -l <"$doc/examples/frequencies.txt")
    if rows=$(cd "$work/elsewhere" && "$exe" --csv - <"$doc/examples/frequencies.txt"); then
        [ "$(wc -l <<<"$rows")" -eq $((entries + 1)) ] ||
            fail "--csv of examples/frequencies.txt gave $(wc -l <<<"$rows") lines for $entries entries"
    else
        fail "antena --csv - < examples/frequencies.txt failed"
    fi
fi
# The example plot is what the installed program writes for 14.2 MHz, with nec2c.
if [ -f "$doc/examples/pattern-14.2.svg" ]; then
    if command -v nec2c >/dev/null; then
        (cd "$work/elsewhere" && "$exe" --analyze --pattern plot.svg 14.2 >/dev/null) ||
            fail "antena --analyze --pattern plot.svg 14.2 failed"
        cmp -s "$work/elsewhere/plot.svg" "$doc/examples/pattern-14.2.svg" ||
            fail "examples/pattern-14.2.svg is not what antena --analyze --pattern writes now"
    else
        echo "note: no nec2c here; the example plot is not compared" >&2
    fi
fi

page=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/antena.1.gz" 2>/dev/null) ||
    fail "man -l cannot show the installed page"
for section in NAME SYNOPSIS OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES; do
    grep -q "^$section" <<<"$page" || fail "the man page has no $section section"
done
lint=$(gunzip -c "$root/usr/share/man/man1/antena.1.gz" | mandoc -T lint 2>&1) ||
    fail "mandoc -T lint: $lint"

# The installed bash completion offers --pattern for --pa.
reply=$(bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    COMP_WORDS=(antena --pa); COMP_CWORD=1; COMP_LINE="antena --pa"; COMP_POINT=11
    _antena antena --pa antena
    echo "${COMPREPLY[*]}"' _ "$root/usr/share/bash-completion/completions/antena")
[ "$reply" = "--pattern" ] || fail "bash completes 'antena --pa' to '$reply', not --pattern"

[ "$problems" -eq 0 ] || exit 1
echo "package check: $(basename "$deb") installs and runs"
