#!/usr/bin/env bash
# The sysop as root beside the game's account (nobody, uid 65534, owns the
# game directory): whatever root's editor and commands write stays the
# account's to read and write, velkbak is shared, each run is its maker's,
# and the account can neither steer root's backups nor lead root's -C
# elsewhere with a link.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.sh"
source "$(dirname "$0")/lib/game.sh"
binary=$(realpath "$1")
e2e_begin beside
if [ "$(id -u)" != 0 ]; then
  echo "SKIPPED: root beside a second user needs root (run as $(id -un))"
  exit 77
fi
command -v setpriv >/dev/null || { echo "SKIPPED: setpriv is not installed"; exit 77; }
chmod 755 "$dir"
game="$dir/game"
make_game "$game"
chown -R 65534:65534 "$game"
chmod 755 "$game"
door() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
run() {
  status=0
  "$@" >"$dir/out.txt" 2>"$dir/err.txt" || status=$?
}
# No file or folder at the top of the game directory is root's.
all_the_accounts() {
  local what=$1 rooted
  rooted=$(find "$game" -mindepth 1 -maxdepth 1 ! -user 65534 -printf '%f %u:%g %m\n')
  [ -z "$rooted" ] || fail "$what left files the game's account does not own: $rooted"
  echo "ok: $what"
}
root_runs() { find "$game/velkbak" -mindepth 1 -maxdepth 1 -user 0 -name '2*' | wc -l; }
"$binary" -C "$game" export players >"$dir/players.json"
chmod 644 "$dir/players.json"
mode_before=$(stat -c %a "$game/player.dat")

# Root's commands and editor, one after another; after each, every file is
# the account's.
run "$binary" -C "$game" reset --yes
[ $status = 0 ] || fail "root's reset: $status $(cat "$dir/err.txt")"
[ "$(stat -c '%u:%g %a' "$game/player.dat")" = "65534:65534 $mode_before" ] ||
  fail "the reset's player.dat is $(stat -c '%U:%G %a' "$game/player.dat")"
[ "$(stat -c '%u:%g %a' "$game/velkbak")" = "65534:65534 755" ] || fail "velkbak is $(stat -c '%U:%G %a' "$game/velkbak")"
reset_run=$(ls "$game/velkbak" | tail -1)
[ "$(stat -c '%u %a' "$game/velkbak/$reset_run")" = "0 700" ] || fail "root's run is $(stat -c '%U %a' "$game/velkbak/$reset_run")"
all_the_accounts "root's reset --yes"
run "$binary" -C "$game" import players "$dir/players.json"
[ $status = 0 ] || fail "root's import: $status $(cat "$dir/err.txt")"
all_the_accounts "root's import"
run_editor "$game" "Locked Baud|l" "Enter locked baud|2400"$'\r' "2400|q" "Save changes?|y"
[ "$status" = 0 ] || fail "root's save ended with $status"
all_the_accounts "root's save in the editor"
run "$binary" -C "$game" restore "$reset_run" --yes
[ $status = 0 ] || fail "root's restore: $status $(cat "$dir/err.txt")"
for f in messages.dat fights.dat time.dat; do
  [ "$(stat -c %u:%g "$game/$f")" = 65534:65534 ] || fail "the restored $f is $(stat -c %U:%G "$game/$f")"
done
all_the_accounts "root's restore"
run_editor "$game" "Player Editor|r" "Continue?|y" "Press any key|x" "Player Editor|q"
[ "$status" = 0 ] || fail "root's complete reset ended with $status"
all_the_accounts "root's complete reset in the editor"

# The account's own editor and commands go on working beside root's runs.
editor_env="setpriv --reuid=65534 --regid=65534 --clear-groups" \
  run_editor "$game" "Locked Baud|l" "Enter locked baud|9600"$'\r' "9600|q" "Save changes?|y"
[ "$status" = 0 ] || fail "the account's save ended with $status: $stderr"
grep -q 9600 "$game/locked.dat" || fail "the account's save did not write locked.dat"
for command in "import players $dir/players.json" "reset --yes"; do
  # shellcheck disable=SC2086
  run door "$binary" -C "$game" $command
  [ $status = 0 ] || fail "the account's $command: $status $(cat "$dir/err.txt")"
  echo "ok: the account's $command"
done
run door "$binary" -C "$game" restore
[ $status = 0 ] && grep -qF "$reset_run " "$dir/out.txt" && grep -qF "(root's)" "$dir/out.txt" ||
  fail "the account's restore list: $status $(cat "$dir/out.txt" "$dir/err.txt")"
run door "$binary" -C "$game" restore "$reset_run" --yes
[ $status = 1 ] && grep -qF "was made by root, not by nobody; nothing restored" "$dir/err.txt" ||
  fail "the account restored root's run: $status $(cat "$dir/err.txt")"
echo "ok: the account's restore lists root's runs and refuses them"

# Planted, renamed and half-made runs.
for i in 0 1 2 3 4 5 6 7 8 9; do
  door mkdir "$game/velkbak/2099010$i-000000"
  printf 'velkbak run 2099010%s-000000\ntime 4070908800\nuser 0 root\nend\n' "$i" |
    door tee "$game/velkbak/2099010$i-000000/manifest" >/dev/null
done
for i in $(seq 1 11); do
  run "$binary" -C "$game" import players "$dir/players.json"
  [ $status = 0 ] || fail "root's import $i: $status $(cat "$dir/err.txt")"
done
[ "$(root_runs)" = 10 ] || fail "root's runs beside planted ones: $(ls -l "$game/velkbak")"
[ "$(find "$game/velkbak" -maxdepth 1 -name '2099*' | wc -l)" = 10 ] || fail "root's retention deleted planted runs"
echo "ok: planted future-dated runs neither count nor go"
mapfile -t mine < <(find "$game/velkbak" -mindepth 1 -maxdepth 1 -user 0 -name '2*' -printf '%f\n' | sort)
r1=${mine[-2]} r2=${mine[-1]}
door mv "$game/velkbak/$r1" "$game/velkbak/swap"
door mv "$game/velkbak/$r2" "$game/velkbak/$r1"
door mv "$game/velkbak/swap" "$game/velkbak/$r2"
run "$binary" -C "$game" restore "$r2" --yes
[ $status = 1 ] && grep -qF "holds the manifest of run $r1: it was renamed" "$dir/err.txt" ||
  fail "a renamed run was restored: $status $(cat "$dir/err.txt")"
mkdir -m 700 "$game/velkbak/20200101-000000"
run "$binary" -C "$game" restore 20200101-000000 --yes
[ $status = 1 ] && grep -qF "has no manifest" "$dir/err.txt" || fail "a half-made run: $status $(cat "$dir/err.txt")"
echo "ok: renamed and half-made runs are refused, saying why"

# 25 imports at once: none fails, and at most ten of root's runs stay.
rm -rf "${game:?}/velkbak"
pids=()
for i in $(seq 1 25); do
  "$binary" -C "$game" import players "$dir/players.json" >/dev/null 2>"$dir/import$i.txt" &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do wait "${pids[$i]}" || { failed=$((failed + 1)); cat "$dir/import$((i + 1)).txt"; }; done
[ $failed = 0 ] || fail "$failed of 25 imports at once failed"
[ "$(root_runs)" -le 10 ] || fail "25 imports kept $(root_runs) runs"
echo "ok: 25 imports at once, $(root_runs) runs kept"

# A velkbak an earlier editor left root's and closed, holding a run from
# before manifests: the account is told who can hand it over, root's next
# import does, and then the account keeps its runs; the old run stays root's.
rm -rf "${game:?}/velkbak"
mkdir -m 700 "$game/velkbak" "$game/velkbak/20200101-000000"
cp "$game/player.dat" "$game/velkbak/20200101-000000/"
cp "$game/player.dat" "$dir/game.player.before"
run door "$binary" -C "$game" import players "$dir/players.json"
[ $status = 1 ] && grep -qF "(velkbak belongs to root: run velkedit once as root to hand it to nobody)" "$dir/err.txt" ||
  fail "the account's import in a closed velkbak: $status $(cat "$dir/err.txt")"
run "$binary" -C "$game" import players "$dir/players.json"
[ $status = 0 ] || fail "root's import in a closed velkbak: $status $(cat "$dir/err.txt")"
[ "$(stat -c '%u:%g %a' "$game/velkbak")" = "65534:65534 755" ] ||
  fail "root's import left velkbak $(stat -c '%U:%G %a' "$game/velkbak")"
editor_env="setpriv --reuid=65534 --regid=65534 --clear-groups" \
  run_editor "$game" "Locked Baud|l" "Enter locked baud|4800"$'\r' "4800|q" "Save changes?|y"
[ "$status" = 0 ] || fail "the account's save after the hand-over ended with $status: $stderr"
run door "$binary" -C "$game" import players "$dir/players.json"
[ $status = 0 ] || fail "the account's import after the hand-over: $status $(cat "$dir/err.txt")"
[ "$(find "$game/velkbak" -mindepth 1 -maxdepth 1 -user 65534 -name '2*' | wc -l)" = 2 ] ||
  fail "the account's runs after the hand-over: $(ls -l "$game/velkbak")"
[ "$(stat -c '%u %a' "$game/velkbak/20200101-000000")" = "0 700" ] &&
  cmp -s "$game/velkbak/20200101-000000/player.dat" "$dir/game.player.before" ||
  fail "the hand-over changed the old run: $(ls -ln "$game/velkbak/20200101-000000")"
run "$binary" -C "$game" restore 20200101-000000 --yes
[ $status = 1 ] && grep -qF "has no manifest" "$dir/err.txt" || fail "the old run: $status $(cat "$dir/err.txt")"
echo "ok: root hands a closed velkbak over, the account keeps its runs, the old run stays"

# -C through the account's link to another directory.
other="$dir/other"
make_game "$other"
cp -a "$other" "$dir/other.before"
mkdir "$dir/bbs"
chown 65534:65534 "$dir/bbs"
door ln -s "$other" "$dir/bbs/velk"
run "$binary" -C "$dir/bbs/velk" reset --yes
[ $status = 1 ] && grep -qF "Error 75" "$dir/err.txt" && grep -qF "$dir/bbs/velk" "$dir/err.txt" ||
  fail "-C through the account's link: $status $(cat "$dir/err.txt")"
diff -r "$other" "$dir/other.before" >/dev/null || fail "-C through the account's link changed the other directory"
echo "ok: -C refuses the account's link: $(cat "$dir/err.txt")"
echo "beside the game's account ok"
