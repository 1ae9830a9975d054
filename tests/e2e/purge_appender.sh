#!/usr/bin/env bash
# The purge while the game appends to messages.dat: runs purge_appender.py,
# which drives the real program in a pseudo-terminal (see there).
set -euo pipefail
command -v python3 >/dev/null || { echo "FAIL: python3 is needed"; exit 1; }
PYTHONDONTWRITEBYTECODE=1 exec timeout $((100 * ${VELK_TIME_FACTOR:-1})) python3 "$2/tests/e2e/purge_appender.py" "$1"
