#!/usr/bin/env bash
# A node of the game holding player.dat and locked.dat open (a process of
# another user when run as root, as the door account's game would be): the
# main menu names it, the save asks before replacing a file it holds, and
# the commands refuse unless --force.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.sh"
source "$(dirname "$0")/lib/game.sh"
binary=$(realpath "$1")
e2e_begin held_open
game="$dir/game"
make_game "$game"
# A run in velkbak to restore: an import before the node comes keeps the
# player.dat it replaces.
"$binary" -C "$game" export players >"$dir/players.json"
"$binary" -C "$game" import players "$dir/players.json" >/dev/null 2>&1 || fail "the first import: $?"
run=$(ls "$game/velkbak")
holder=
stop_holder() {
  [ -z "$holder" ] || { kill "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true; }
  e2e_cleanup
}
trap stop_holder EXIT

as_node=()
if [ "$(id -u)" = 0 ]; then
  chmod 711 "$dir"
  chown 65534:65534 "$game" "$game"/*.dat   # the game's files; velkbak stays root's
  as_node=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  e2e_skip_part "the node as another user needs root (run as $(id -un)); the node runs as this user"
fi
(cd "$game" && exec "${as_node[@]}" bash -c 'exec 3<>player.dat 4<>locked.dat; exec sleep 120') &
holder=$!
for _ in $(seq 1 100); do
  [ "$(cat "/proc/$holder/comm" 2>/dev/null)" = sleep ] && [ -e "/proc/$holder/fd/4" ] && break
  sleep 0.05
done
[ "$(cat "/proc/$holder/comm")" = sleep ] || fail "the stand-in node did not start"
cp -a "$game" "$dir/before"

# The commands refuse, naming the node, and change nothing; --force goes on.
expect_refusal() {
  local what=$1 status=0
  shift
  "$binary" -C "$game" "$@" >/dev/null 2>"$dir/err.txt" </dev/null || status=$?
  [ "$status" = 1 ] || fail "$what: exit status $status"
  grep -qF "1 process has player.dat open: $holder sleep." "$dir/err.txt" || fail "$what: $(cat "$dir/err.txt")"
  diff -r -x velkbak "$game" "$dir/before" >/dev/null || fail "$what changed the game directory"
}
expect_refusal import import players "$dir/players.json"
expect_refusal reset reset --yes
expect_refusal restore restore "$run" --yes
"$binary" -C "$game" import players "$dir/players.json" --force >/dev/null 2>&1 || fail "import --force: $?"
echo "ok: import, reset --yes and restore --yes refuse while the node holds the files; --force imports"

# The node now holds the old player.dat, no longer the game's: only
# locked.dat is named as open from here on.
# The editor: the node on the main menu; N to the question goes back to
# the menu with the edit kept; Y saves. At the quit the node still holds the
# locked.dat the save replaced and the player.dat the import replaced: it is
# named, and Y quits all the same.
cp "$game/locked.dat" "$dir/locked.before"
row_of_node=$(printf '  %-8s%-17s%s' "$holder" sleep locked.dat)
# The screen's history keeps every text shown, so later keys are typed
# ahead; the check runs while the question waits, before any key answers it.
run_editor "$game" "$row_of_node|l" "Enter locked baud|2400"$'\r' "2400|q" "Save changes?|y" \
  "Save anyway? (y/N)|do:cmp -s '$game/locked.dat' '$dir/locked.before' || fail 'locked.dat written before the answer'" \
  "1 process has locked.dat open: $holder sleep.|n" "Player Editor|q" "Save changes?|y" "Save anyway?|y" \
  "Still writing into files this run replaced:|do:screen_ | grep -qF '1 process has player.dat open: $holder sleep.' || fail 'the quit does not name the node holding the old player.dat'" \
  "Quit anyway? (y/N: N goes back to the menu)|y"
[ "$status" = 0 ] || fail "the editor ended with $status"
grep -q '^ 2400 ' "$game/locked.dat" || fail "locked.dat not saved: $(od -c "$game/locked.dat")"
echo "ok: the main menu names the node; the save asks first"
