#!/usr/bin/env bash
# Seeded random sessions on a pseudo-terminal (tests/chaos/random_sessions.py): each ends when
# asked (by a signal too while the terminal takes nothing), restores the terminal's modes and
# never hangs. CHAOS_SESSIONS and CHAOS_SEED choose how many and which.
set -euo pipefail
exec python3 "$2/tests/chaos/random_sessions.py" "$1" --sessions "${CHAOS_SESSIONS:-30}" \
    --seed "${CHAOS_SEED:-1}" --stall-signals
