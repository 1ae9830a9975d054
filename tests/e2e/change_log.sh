#!/usr/bin/env bash
# Who the change log names, with real user ids: root run through sudo is
# logged with its caller, and another user who sets SUDO_USER is not
# believed. Also the log of the doors' account stays that account's.
set -euo pipefail
export LANG=C.UTF-8
binary=$(realpath "$1")
source_dir=$(realpath "$2")
fail() { echo "FAIL: $*"; exit 1; }
if [ "$(id -u)" != 0 ]; then
  echo "SKIPPED: a second user's run needs root (run as $(id -un))"
  exit 77
fi
command -v setpriv >/dev/null || { echo "SKIPPED: setpriv is missing"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"
game=$dir/game
cp -r "$source_dir/examples/demo-game" "$game"
"$binary" -C "$game" export players >"$dir/players.json"
chmod 644 "$dir/players.json"
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }

# Root, as sudo leaves it: the caller is named.
sed '0,/"BankPebbles": 250/s//"BankPebbles": 1000000/' "$dir/players.json" >"$dir/rich.json"
SUDO_USER=alice "$binary" -C "$game" import players "$dir/rich.json" >/dev/null
line=$("$binary" -C "$game" log --player thornwick)
case $line in
  *"  root(0, sudo alice)  import  player.dat  Marta Quillfeather (Thornwick)  Pebbles in bank: 250 -> 1000000") ;;
  *) fail "root through sudo logged: $line" ;;
esac

# The doors' account, in a game directory of its own, claiming to be alice:
# logged as itself, and the log it makes is its own.
chown -R 65534:65534 "$game"
rm "$game/velklog"
chmod 644 "$dir/players.json"
SUDO_USER=alice as_nobody "$binary" -C "$game" import players "$dir/players.json" >/dev/null
line=$(as_nobody "$binary" -C "$game" log --player thornwick)
case $line in
  *"  nobody(65534)  import  player.dat  Marta Quillfeather (Thornwick)  Pebbles in bank: 1000000 -> 250") ;;
  *) fail "another user with SUDO_USER set logged: $line" ;;
esac
[ "$(stat -c %u:%g "$game/velklog")" = 65534:65534 ] || fail "the log is owned by $(stat -c %u:%g "$game/velklog")"

# Root saving into that account's log keeps it that account's.
SUDO_USER=alice "$binary" -C "$game" import players "$dir/rich.json" >/dev/null
[ "$(stat -c %u:%g "$game/velklog")" = 65534:65534 ] || fail "root's save gave the log to $(stat -c %u:%g "$game/velklog")"
[ "$("$binary" -C "$game" log | wc -l)" = 2 ] || fail "the log holds: $("$binary" -C "$game" log)"

# And the account still adds to it after root did.
as_nobody "$binary" -C "$game" import players "$dir/players.json" >/dev/null
[ "$(as_nobody "$binary" -C "$game" log | wc -l)" = 3 ] || fail "the account's records after root's: $("$binary" -C "$game" log)"
echo "change log ok"
