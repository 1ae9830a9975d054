#!/usr/bin/env bash
# A stop signal during a save: the save completes or never began, each file
# old or new, never half, never saved twice. Runs save_under_signal.py, which
# drives the real program in a pseudo-terminal under strace (see there).
#
# Before it writes, the save reads /proc for the processes holding the
# game's files open, so the count of each kind of call depends on what else
# runs on the machine. In a PID namespace of its own (and a /proc showing
# it) the script sees only its own few processes, and every run of it makes
# the same calls.
set -euo pipefail
command -v python3 >/dev/null || { echo "FAIL: python3 is needed"; exit 1; }
run=(timeout $((100 * ${VELK_TIME_FACTOR:-1})) python3 "$2/tests/e2e/save_under_signal.py" "$1" "$2")
export PYTHONDONTWRITEBYTECODE=1
for own in "unshare --pid --fork --mount-proc" "unshare --user --map-root-user --pid --fork --mount-proc"; do
  if $own true 2>/dev/null; then
    exec $own "${run[@]}"
  fi
done
echo "SKIPPED: no PID namespace of its own (unshare) for call counts that do not change with the machine"
exit 77
