#!/usr/bin/env bash
# Long work in a command says how far it has come on a terminal's standard
# error, and nothing when standard error is a file. Runs progress.py, which
# slows the reads of a restore under strace (see there).
set -euo pipefail
command -v python3 >/dev/null || { echo "FAIL: python3 is needed"; exit 1; }
command -v strace >/dev/null || { echo "SKIPPED: strace is needed to slow the work down"; exit 77; }
PYTHONDONTWRITEBYTECODE=1 exec timeout $((100 * ${VELK_TIME_FACTOR:-1})) python3 "$2/tests/e2e/progress.py" "$1" "$2"
