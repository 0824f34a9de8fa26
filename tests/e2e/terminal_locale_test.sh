#!/usr/bin/env bash
# The user's terminal and locale (tests/e2e/terminal_locale_test.py): escapes only where the
# terminal takes them, bytes only of the locale's set, every number in its cell.
set -euo pipefail
exec python3 "$2/tests/e2e/terminal_locale_test.py" "$1" "$2"
