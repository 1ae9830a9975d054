#!/usr/bin/env bash
# Many editors logging at once: 25 imports started together, each setting a
# value of its own, must all find their records in the log afterwards, and
# none may leave a temporary file behind. Run as root, the same with root's
# and the doors' account's imports mixed in a game directory of that
# account: the log stays that account's, with its mode.
set -euo pipefail
export LANG=C.UTF-8
binary=$(realpath "$1")
source_dir=$(realpath "$2")
fail() { echo "FAIL: $*"; exit 1; }
dir=$(mktemp -d)
trap 'wait; rm -rf "$dir"' EXIT   # a failure may leave runs going
chmod 755 "$dir"
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }

# The roster of run $1: one value of its own (one of 25 players and fields)
# set to 1000000 + $1, so that runs at once merge without a conflict.
make_roster() {
  local fields=(Experience BankPebbles MaxOwies Strength Defence) c=$((($1 - 1) % 25))
  python3 -c 'import json, sys; r = json.load(open(sys.argv[1])); r[int(sys.argv[2])][sys.argv[3]] = int(sys.argv[4]); print(json.dumps(r))' \
    "$dir/players.json" $((c % 6)) "${fields[$((c / 6))]}" $((1000000 + $1)) >"$dir/roster$1.json"
  chmod 644 "$dir/roster$1.json"
}

# Runs 26 and 39 to 50 are the doors' account's.
by_nobody() { [ "$1" = 26 ] || [ "$1" -ge 39 ]; }

# Starts the runs named at once and waits for all of them. Each must
# succeed and write the log, merging what the others saved meanwhile: the
# backup folder's retention never touches a run another editor is making.
import_at_once() {
  local i pids=() status
  for i in "$@"; do
    if by_nobody "$i"; then
      as_nobody "$binary" -C "$game" import players "$dir/roster$i.json" >/dev/null 2>"$dir/err$i" &
    else
      "$binary" -C "$game" import players "$dir/roster$i.json" >/dev/null 2>"$dir/err$i" &
    fi
    pids+=($!)
  done
  for i in "$@"; do
    status=0
    wait "${pids[0]}" || status=$?
    pids=("${pids[@]:1}")
    if [ "$status" != 0 ] || grep -v "^velkedit import: without --base every field" "$dir/err$i" |
      grep -qv "^velkedit import: player.dat had changed on disk: merged with your changes"; then
      fail "run $i ended with status $status: $(cat "$dir/err$i")"
    fi
  done
}

# Every run has its record in the log, once, naming who ran it.
expect_records() {
  local log i user
  log=$("$binary" -C "$game" log) || fail "the log has lines that are no record"
  for i in $(seq "$1" "$2"); do
    user="root(0)"
    by_nobody "$i" && user="nobody(65534)"
    [ "$(grep -c "  $user  import  player.dat  .*: -\{0,1\}[0-9]* -> $((1000000 + i))$" <<<"$log")" = 1 ] ||
      fail "run $i as $user is not in the log once: $log"
  done
  ! ls -A "$game" | grep -q velktmp || fail "a temporary file was left: $(ls -A "$game")"
}

game=$dir/game
cp -r "$source_dir/examples/demo-game" "$game"
"$binary" -C "$game" export players >"$dir/players.json"
for i in $(seq 1 50); do make_roster "$i"; done

import_at_once $(seq 1 25)
expect_records 1 25
echo "ok: 25 imports at once, every record logged"

if [ "$(id -u)" != 0 ]; then
  echo "SKIPPED: root beside the doors' account needs root (run as $(id -un))"
  exit 77
fi
command -v setpriv >/dev/null || { echo "SKIPPED: setpriv is missing"; exit 77; }
game=$dir/doors
cp -r "$source_dir/examples/demo-game" "$game"
chown -R 65534:65534 "$game"
chmod 640 "$game/messages.dat"
import_at_once 26   # the account's own log, made by the account
chmod 640 "$game/velklog"
import_at_once $(seq 27 50)
expect_records 26 50
[ "$(stat -c %u:%g:%a "$game/velklog")" = 65534:65534:640 ] ||
  fail "the log is now $(stat -c %u:%g:%a "$game/velklog")"
echo "ok: 24 imports of root and the doors' account at once, the log still the account's"
