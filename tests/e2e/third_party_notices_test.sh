#!/usr/bin/env bash
# The notices of the Windows zip name the NLopt the cross build compiles: the source version
# of the installed libnlopt-dev (which scripts/nlopt_build.sh fetches), and each licence of
# the parts linked in, with the Luksan algorithms' own terms. A new NLopt from Debian fails
# here until the notices are brought up to date. The web site ships no NLopt (its analysis
# module goes without the optimiser), so its notices must not claim one.
# usage: third_party_notices_test.sh ANTENA SOURCE_DIR
set -euo pipefail
top=$(realpath "$2")
version=$(dpkg-query -W -f '${source:Version}' libnlopt-dev 2>/dev/null) ||
    { echo "SKIP: libnlopt-dev is not installed" && exit 77; }
upstream=${version%-*}
upstream=${upstream#*:}
problems=0
if grep -qi nlopt "$top/web/THIRD-PARTY-NOTICES.txt"; then
    echo "FAIL: web/THIRD-PARTY-NOTICES.txt names NLopt, which the site does not ship" >&2
    problems=$((problems + 1))
fi
notices=$top/windows/package/THIRD-PARTY-NOTICES.txt
text=$(tr -d '\r' <"$notices" | tr -s ' \n' '  ')
for expected in "(nlopt $version; \`apt-get source nlopt\`)" "NLopt $upstream" \
    "under the MIT License" "GNU Lesser General Public License, version 2.1 or later" \
    "LGPL-2.1.txt" "Used by permission." "http://www.cs.cas.cz/~luksan/subroutines.html" \
    "Copyright (c) 1988 Dieter Kraft" "Neither the name of the Enthought"; do
    if ! grep -qF -- "$expected" <<<"$text"; then
        echo "FAIL: ${notices#"$top"/} does not say: $expected" >&2
        problems=$((problems + 1))
    fi
done
[ "$problems" -eq 0 ] || exit 1
echo "the zip's notices name NLopt $version and its licences; the site's none"
