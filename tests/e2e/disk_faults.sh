#!/usr/bin/env bash
# The real program on disks that refuse a save, in a real terminal: a full
# tmpfs and a file-size limit (error 61), a read-only bind mount and a file
# without write bits (error 75), and a missing BBS directory for the batch
# file wizard (error 76).
# Each run must show that error below the screen and keep the session (the
# sysop then quits without saving), with the old files byte for byte as they
# were (a backup of them aside) and no temporary file left.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.sh"
source "$(dirname "$0")/lib/game.sh"
binary=$(realpath "$1")
e2e_begin disk
mounted=()
unmount_all() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true; done
}
# The mounts go before the scratch directory that holds them.
trap 'stop_server; unmount_all; e2e_cleanup' EXIT

# Player editor in and out, then quit and save: SaveAll writes locked.dat
# and player.dat.
save_keys=("Player Editor|p" "Arrow keys move|q" "Quit|q" "Save changes?|y")

# The refused step's screen is kept; a key goes back to the menu, where Q
# and N leave without saving.

# Fails unless the screen showed error $1 with the session kept, the run
# then ended normally, and the files in $2 match the copy in $3 byte for
# byte, with no temporary file beside them.
expect_error() {
  local number=$1 game=$2 copy=$3 what=$4
  [ "$status" = 0 ] || fail "$what: exit status $status: $stderr"
  grep -q "Error $number " "$dir/setback.txt" || fail "$what: the screen showed: $(cat "$dir/setback.txt")"
  rm -f "$dir/setback.txt"
  # The save keeps each file in velkbak before it tries to replace it.
  diff -r -x velkbak "$copy" "$game" >/dev/null || fail "$what: the files changed"
  [ -z "$(find "$game" -name '*.velktmp.*')" ] || fail "$what: a temporary file was left"
  echo "ok: $what -> Error $number on the screen, the session kept"
}

# A file without write bits.
make_game "$dir/nowrite"
chmod a-w "$dir/nowrite/locked.dat"
cp -a "$dir/nowrite" "$dir/nowrite.copy"
run_editor "$dir/nowrite" "${save_keys[@]}" "${setback_keys[@]}"
expect_error 75 "$dir/nowrite" "$dir/nowrite.copy" "locked.dat without write bits"

# The batch file wizard pointed at a BBS directory that does not exist.
make_game "$dir/nobbs"
cp -a "$dir/nobbs" "$dir/nobbs.copy"
run_editor "$dir/nobbs" "Batch File Wizard|u" "Continue?|y" "path to your BBS|$dir/no such dir/bbs"$'\r' \
  "name of your dropfile|DORINFO1.DEF"$'\r' "Write VELK2.BAT anyway?|y" "Nothing is lost|do:saw_setback" "Nothing is lost|x" \
  "Quit|q"
expect_error 76 "$dir/nobbs" "$dir/nobbs.copy" "batch file into a missing directory"
[ ! -e "$dir/no such dir" ] || fail "the missing directory was made"

# A file-size limit (ulimit -f 0) on the editor alone: the save fails with
# error 61 instead of the editor being killed by SIGXFSZ mid-save, and at
# the end the terminal is given back: the shell's terminal settings as
# before, the alternate screen left. Standard error goes through a pipe,
# which the limit does not cover.
make_game "$dir/limit"
cp -a "$dir/limit" "$dir/limit.copy"
rm -f "$dir/stderr.txt" "$dir/status.txt"
start_session "cd '$dir/limit' && stty -g >'$dir/stty.before' && (ulimit -f 0; exec '$binary') 2> >(cat >'$dir/stderr.txt');
  echo \$? >'$dir/status.txt'; stty -g >'$dir/stty.after'; sleep 30"
for keys in "${save_keys[@]}"; do
  wait_for "${keys%%|*}"
  tmux_ send-keys -l "${keys#*|}"
done
wait_for "Nothing is lost"
saw_setback
tmux_ send-keys -l xqn
for _ in $(seq 1 300); do
  [ -s "$dir/stty.after" ] && break
  sleep 0.1
done
status=$(cat "$dir/status.txt" 2>/dev/null || true)
stderr=$(cat "$dir/stderr.txt" 2>/dev/null || true)
expect_error 61 "$dir/limit" "$dir/limit.copy" "a file-size limit of 0 blocks"
cmp -s "$dir/stty.before" "$dir/stty.after" || fail "terminal settings not restored after the file-size limit"
[ "$(tmux_ display -p -t e2e '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"
stop_server

# The rest needs mounting.
mkdir -p "$dir/disk" "$dir/ro-source" "$dir/ro"
if ! mount -t tmpfs -o size=512k tmpfs "$dir/disk" 2>/dev/null; then
  e2e_skip "mounting is not permitted here (full disk and read-only mount not tested)"
fi
mounted+=("$dir/disk")

# A full disk.
make_game "$dir/disk/game"
cp -a "$dir/disk/game" "$dir/full.copy"
dd if=/dev/zero of="$dir/disk/filler" bs=4k 2>/dev/null || true
run_editor "$dir/disk/game" "${save_keys[@]}" "${setback_keys[@]}"
expect_error 61 "$dir/disk/game" "$dir/full.copy" "a full tmpfs"

# A read-only bind mount.
make_game "$dir/ro-source"
cp -a "$dir/ro-source" "$dir/ro.copy"
mount --bind "$dir/ro-source" "$dir/ro" || fail "bind mount"
mounted+=("$dir/ro")
mount -o remount,bind,ro "$dir/ro" || fail "remount read-only"
run_editor "$dir/ro" "${save_keys[@]}" "${setback_keys[@]}"
expect_error 75 "$dir/ro" "$dir/ro.copy" "a read-only bind mount"
echo "disk faults ok"
