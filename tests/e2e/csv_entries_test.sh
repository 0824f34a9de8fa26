#!/usr/bin/env bash
# Entries with control bytes, quotes and commas in every CSV, read back with Python's CSV
# reader (tests/e2e/csv_entries_test.py).
set -euo pipefail
exec python3 "$2/tests/e2e/csv_entries_test.py" "$1" "$2"
