#!/usr/bin/env bash
# Escape safety of everything the editor shows: runs escape_safety.py, which
# drives the real program in a pseudo-terminal (see there).
set -euo pipefail
command -v python3 >/dev/null || { echo "FAIL: python3 is needed"; exit 1; }
PYTHONDONTWRITEBYTECODE=1 exec timeout $((60 * ${VELK_TIME_FACTOR:-1})) python3 "$2/tests/e2e/escape_safety.py" "$1" "$2"
