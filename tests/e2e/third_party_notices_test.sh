#!/usr/bin/env bash
# The notices of the Windows zip and of the web site name the NLopt the cross builds compile:
# the source version of the installed libnlopt-dev (which scripts/nlopt_build.sh fetches),
# and each licence of the parts linked in, with the Luksan algorithms' own terms. A new
# NLopt from Debian fails here until the notices are brought up to date.
# usage: third_party_notices_test.sh ANTENA SOURCE_DIR
set -euo pipefail
top=$(realpath "$2")
version=$(dpkg-query -W -f '${source:Version}' libnlopt-dev 2>/dev/null) ||
    { echo "SKIP: libnlopt-dev is not installed" && exit 77; }
upstream=${version%-*}
upstream=${upstream#*:}
problems=0
for notices in "$top/windows/package/THIRD-PARTY-NOTICES.txt" "$top/web/THIRD-PARTY-NOTICES.txt"; do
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
done
[ "$problems" -eq 0 ] || exit 1
echo "the notices name NLopt $version and its licences"
