#!/usr/bin/env bash
# A node of the game under DOSBox: a DOS program holding PLAYER.DAT open
# through one DOS handle holds it on the host too, and the editor names
# DOSBox as its holder (as another user when run as root).
set -euo pipefail
source "$(dirname "$0")/lib/tmux.sh"
source "$(dirname "$0")/lib/game.sh"
binary=$(realpath "$1")
have_program dosbox || e2e_skip "dosbox is not installed (scripts/install-deps.sh installs it)"
e2e_begin held_dos
game="$dir/game"
make_game "$game"
mkdir "$dir/home"
# A 28-byte DOS program: opens PLAYER.DAT for reading and writing, then
# waits for a key that never comes (INT 16h).
printf '\xb8\x02\x3d\xba\x11\x01\xcd\x21\xb4\x00\xcd\x16\xb8\x00\x4c\xcd\x21PLAYER.DAT\x00' >"$game/HOLD.COM"

as_node=()
if [ "$(id -u)" = 0 ]; then
  chmod 711 "$dir"
  chown -R 65534:65534 "$game" "$dir/home"
  as_node=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  e2e_skip_part "DOSBox as another user needs root (run as $(id -un)); it runs as this user"
fi
node=
stop_node() {
  [ -z "$node" ] || { kill "$node" 2>/dev/null || true; wait "$node" 2>/dev/null || true; }
  e2e_cleanup
}
trap stop_node EXIT
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$dir/home" \
  "${as_node[@]}" dosbox -c "mount c $game" -c "c:" -c "HOLD.COM" </dev/null >/dev/null 2>&1 &
node=$!
for _ in $(seq 1 200); do
  ls -l "/proc/$node/fd" 2>/dev/null | grep -q "$game/player.dat" && break
  sleep 0.05
done
ls -l "/proc/$node/fd" | grep -q "$game/player.dat" || fail "DOSBox did not open player.dat"
[ "$(cat "/proc/$node/comm")" = dosbox ] || fail "the node runs as $(cat "/proc/$node/comm")"

status=0
"$binary" -C "$game" import players - <<<'[]' >/dev/null 2>"$dir/err.txt" || status=$?
[ "$status" = 1 ] || fail "import beside DOSBox: status $status"
grep -qF "1 process has player.dat open: $node dosbox." "$dir/err.txt" || fail "import: $(cat "$dir/err.txt")"

run_editor "$game" "$(printf '  %-8s%-17s%s' "$node" dosbox player.dat)|q"
[ "$status" = 0 ] || fail "the editor ended with $status"
echo "ok: DOSBox holding PLAYER.DAT is named by the import and on the main menu"
