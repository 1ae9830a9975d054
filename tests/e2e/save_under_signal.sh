#!/usr/bin/env bash
# A stop signal during a save: the save completes or never began, each file
# old or new, never half, never saved twice. Runs save_under_signal.py, which
# drives the real program in a pseudo-terminal under strace (see there).
set -euo pipefail
command -v python3 >/dev/null || { echo "FAIL: python3 is needed"; exit 1; }
PYTHONDONTWRITEBYTECODE=1 exec timeout 100 python3 "$2/tests/e2e/save_under_signal.py" "$1" "$2"
