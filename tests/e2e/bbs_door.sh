#!/usr/bin/env bash
# The editor as a BBS starts a native door: see bbs_door.py.
set -euo pipefail
command -v python3 >/dev/null || { echo "SKIPPED: python3 is needed"; exit 77; }
command -v tic >/dev/null || { echo "SKIPPED: tic is needed"; exit 77; }
export PYTHONDONTWRITEBYTECODE=1
exec timeout 110 python3 "$2/tests/e2e/bbs_door.py" "$1" "$2"
