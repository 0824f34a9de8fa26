#!/usr/bin/env bash
# wine_antena.sh ARG...: the Windows build's antena.exe (the path in ANTENA_EXE) under Wine,
# as a Linux program would run: the text mode's CR LF line ends back to LF on both streams,
# and the program's exit status as its own (Wine hands it on). A start that Wine's loader
# gave up before the program ran is tried again (wine_started in scripts/wine_env.sh).
# Wine's environment (WINEPREFIX and the rest) is the caller's.
set -uo pipefail
source "$(dirname "$0")/../../scripts/wine_env.sh"
err=$(mktemp /tmp/antena-wine-err.XXXXXX)
trap 'rm -f "$err"' EXIT
wine_started "$ANTENA_EXE" "$@" 2>"$err" | sed 's/\r$//'
status=${PIPESTATUS[0]}
sed 's/\r$//' "$err" >&2
exit "$status"
