#!/usr/bin/env bash
# Backups and `velkedit restore` with the real program: a save and a complete
# reset keep the files they replace or delete in velkbak/<run>/; restore lists
# the runs, changes nothing when declined, and puts a run's files back.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.sh"
source "$(dirname "$0")/lib/game.sh"
binary=$(realpath "$1")
e2e_begin backup
game="$dir/game"
mkdir "$game"
{
  crlf " 1 " "Ann Real" "Ann" "Stick" "Rags"
  for i in $(seq 1 17); do crlf " $i "; done
} >"$game/player.dat"
crlf " 2400 " " 0 " >"$game/locked.dat"
crlf "Ann" "Bob" " 1 " "hello" >"$game/messages.dat"
cp -a "$game" "$dir/original"

run_editor "$game" "Locked Baud|l" "Enter locked baud|19200"$'\r' "19200|q" "Save changes?|y"
[ "$status" = 0 ] || fail "the save run ended with $status"
run_editor "$game" "Player Editor|r" "Continue?|y" "Press any key|x" "Player Editor|q"
[ "$status" = 0 ] || fail "the reset run ended with $status"
mapfile -t runs < <(ls "$game/velkbak")
[ ${#runs[@]} -eq 2 ] || fail "expected two runs, found: ${runs[*]}"
save_run=${runs[0]} reset_run=${runs[1]}
cmp -s "$game/velkbak/$save_run/locked.dat" "$dir/original/locked.dat" || fail "the save did not keep locked.dat"
for f in player.dat messages.dat; do
  cmp -s "$game/velkbak/$reset_run/$f" "$dir/original/$f" || fail "the reset did not keep $f"
done
[ ! -e "$game/messages.dat" ] || fail "the reset left messages.dat"

list=$("$binary" -C "$game" restore) || fail "restore (list) exit status $?"
[ "$list" = "$save_run locked.dat
$reset_run messages.dat player.dat" ] || fail "restore listed: $list"

set +e
printf 'n\n' | "$binary" restore "$reset_run" -C "$game" >/dev/null 2>"$dir/err.txt"
status=$?
set -e
[ $status -eq 1 ] || fail "a declined restore exited with $status"
grep -qF "(y/N)" "$dir/err.txt" || fail "restore did not ask: $(cat "$dir/err.txt")"
[ ! -e "$game/messages.dat" ] || fail "a declined restore put messages.dat back"

"$binary" -C "$game" restore "$reset_run" --yes >"$dir/out.txt" || fail "restore --yes exit status $?"
for f in player.dat messages.dat; do
  cmp -s "$game/$f" "$dir/original/$f" || fail "restore did not put $f back"
done
[ "$(ls "$game/velkbak" | wc -l)" = 3 ] || fail "the restore kept the files it replaced nowhere"

# The reset for scripts keeps what it deletes too.
"$binary" -C "$game" reset --yes >/dev/null || fail "reset --yes exit status $?"
last=$(ls "$game/velkbak" | tail -1)
cmp -s "$game/velkbak/$last/messages.dat" "$dir/original/messages.dat" || fail "reset --yes did not keep messages.dat"
[ -z "$(find "$game" -name '*.velktmp.*')" ] || fail "a temporary file was left"
echo "backup and restore ok"
