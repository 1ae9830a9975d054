#!/usr/bin/env bash
# The harness itself: a script that runs out of time, here stuck in a
# command that never returns, fails showing its last screen, and leaves
# neither its tmux server nor the editor running; nor does one killed
# outright (SIGKILL, as ctest ends a test past its limit).
set -euo pipefail
binary=$(realpath "$1")
lib=$(realpath "$2/tests/e2e/lib/tmux.sh")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$2/examples/demo-game" "$work/game"
cat >"$work/stuck.sh" <<STUCK
set -euo pipefail
source '$lib'
e2e_begin stuck
start_session "cd '$work/game' && '$binary'"
wait_for "Velkmoor Editors and Configuration"
tmux_ display -p '#{pid}' >'$work/server.pid'
pane=\$(tmux_ list-panes -F '#{pane_pid}')
{ echo "\$pane"; ps -o pid= --ppid "\$pane" || true; } >'$work/editor.pid'
echo "\$e2e_socket" >'$work/socket'
sleep 600
STUCK
rc=0
VELK_E2E_LIMIT=2 VELK_TIME_FACTOR=1 bash "$work/stuck.sh" >"$work/out.txt" 2>&1 || rc=$?
fail() {
  echo "FAIL: $*"
  cat "$work/out.txt"
  exit 1
}
[ "$rc" = 1 ] || fail "the stuck script ended with $rc"
grep -qF "FAIL: no end after 2 s" "$work/out.txt" || fail "no timeout message"
grep -qF "Velkmoor Editors and Configuration" "$work/out.txt" || fail "the last screen was not shown"
[ "$(wc -l <"$work/editor.pid")" -ge 1 ] || fail "no editor process was found"
all_ended() {
  local what pid
  for what in server editor; do
    for pid in $(cat "$work/$what.pid"); do
      for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
      ! kill -0 "$pid" 2>/dev/null || fail "$1: the $what ($pid) still runs"
    done
  done
  ! tmux -L "$(cat "$work/socket")" has-session 2>/dev/null || fail "$1: the tmux server still answers"
}
all_ended "out of time"

rm -f "$work/server.pid" "$work/editor.pid" "$work/socket" "$work/out.txt"
bash "$work/stuck.sh" >"$work/out.txt" 2>&1 &
script=$!
for _ in $(seq 600); do [ -s "$work/socket" ] && break; sleep 0.05; done
[ -s "$work/socket" ] || fail "the second run did not start the editor"
kill -KILL "$script"
wait "$script" 2>/dev/null || true
all_ended "killed"
# Nor anything of the script's own (its watchdog).
for _ in $(seq 100); do pgrep -f "$work/stuck.sh" >/dev/null || break; sleep 0.05; done
! pgrep -f "$work/stuck.sh" >/dev/null || fail "killed: left running: $(pgrep -a -f "$work/stuck.sh")"
echo "ok: a run out of time shows its screen; it and a killed run end their server and editor"
