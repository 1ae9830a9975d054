#!/usr/bin/env bash
# The commands for scripts, run as a script runs them: exit status, standard
# output and error, and the files of the game directory afterwards.
set -euo pipefail
export LANG=C.UTF-8
binary=$(realpath "$1")
source_dir=$(realpath "$2")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
game=$dir/game
cp -r "$source_dir/examples/demo-game" "$game"
cp "$game/player.dat" "$dir/player.dat.before"
cd "$dir"   # the commands reach the game through -C

# run CMD...: status in $status, standard output in out.txt, error in err.txt
run() {
  set +e
  "$binary" "$@" >out.txt 2>err.txt
  status=$?
  set -e
}
listing() { (cd "$game" && ls -lA --time-style=+%s.%N | sed 1d); }

# Export: JSON by default, CSV on request; nothing in the game directory changes.
before=$(listing)
run -C "$game" export players
[ $status -eq 0 ] && [ ! -s err.txt ] || fail "export players: status $status: $(cat err.txt)"
grep -q '"RealName": "Marta Quillfeather"' out.txt || fail "export players printed: $(head -5 out.txt)"
cp out.txt players.json
run export players --format csv -C "$game"
[ $status -eq 0 ] || fail "export players --format csv: status $status"
head -1 out.txt | grep -q '^RealName,Alias,WeaponName,ArmourName,1,Experience,' || fail "csv header: $(head -1 out.txt)"
cp out.txt players.csv
for what in monsters settings; do
  run -C "$game" export $what --format=json
  [ $status -eq 0 ] && [ -s out.txt ] || fail "export $what: status $status"
done
# The bulletin: the top two by strength, as the options ask, in CR LF lines.
run -C "$game" export players --format text --top 2 --by strength
[ $status -eq 0 ] && [ ! -s err.txt ] || fail "bulletin: status $status: $(cat err.txt)"
[ "$(wc -l <out.txt)" -eq 6 ] && [ "$(grep -c $'\r$' out.txt)" -eq 6 ] || fail "bulletin lines: $(cat -A out.txt)"
grep -q $'^     1  Nightjar  *44\r$' out.txt && grep -q $'^     2  Thornwick  *18\r$' out.txt ||
  fail "bulletin rows: $(cat -A out.txt)"
run -C "$game" export players --format ansi
[ $status -eq 0 ] && grep -q $'\e\\[0;1;31mDead' out.txt || fail "ansi bulletin: status $status: $(cat -A out.txt)"
[ "$(listing)" = "$before" ] || fail "the export changed the game directory"

# Import what was exported: player.dat comes back byte for byte, from a JSON
# file, a CSV file (by its name) and standard input.
for source in players.json players.csv; do
  printf ' 0 \r\n' >"$game/player.dat"
  run -C "$game" import players "$source"
  [ $status -eq 0 ] || fail "import $source: status $status: $(cat err.txt)"
  grep -q "6 players written to player.dat" out.txt || fail "import $source printed: $(cat out.txt)"
  cmp -s "$game/player.dat" player.dat.before || fail "import $source did not give back player.dat"
done
printf ' 0 \r\n' >"$game/player.dat"
set +e
"$binary" -C "$game" import players - --format csv <players.csv >out.txt 2>err.txt
status=$?
set -e
[ $status -eq 0 ] || fail "import from standard input: status $status: $(cat err.txt)"
cmp -s "$game/player.dat" player.dat.before || fail "import from standard input did not give back player.dat"

# The import keeps the player.dat it replaces in velkbak, as the editor's save does.
rm -rf "$game/velkbak"
sed '0,/"Experience": 1520/s//"Experience": 1521/' players.json >changed.json
run -C "$game" import players changed.json
[ $status -eq 0 ] || fail "import changed.json: status $status: $(cat err.txt)"
kept=("$game"/velkbak/*/player.dat)
[ ${#kept[@]} -eq 1 ] && cmp -s "${kept[0]}" player.dat.before || fail "the import kept: $(ls -R "$game/velkbak")"
cp player.dat.before "$game/player.dat"
rm -rf "$game/velkbak"

# A bad file changes nothing and says where it is wrong.
sed '0,/"Experience": 1520/s//"Experience": 1520.5/' players.json >bad.json
run -C "$game" import players bad.json
[ $status -eq 1 ] || fail "a bad import: status $status"
grep -qF "bad.json: player 1, Experience: is not a whole number" err.txt || fail "a bad import said: $(cat err.txt)"
grep -qF "nothing was changed" err.txt || fail "a bad import did not say that nothing changed"
cmp -s "$game/player.dat" player.dat.before || fail "a bad import changed player.dat"
[ "$(ls -A "$game" | grep -c velktmp || true)" -eq 0 ] || fail "a temporary file was left: $(ls -A "$game")"

# A file-size limit (ulimit -f 0) fails the import's write with error 61
# instead of killing it mid-write. Standard error goes through a pipe, which
# the limit does not cover.
status=0
err=$( (ulimit -f 0; exec "$binary" -C "$game" import players players.json 2>&1 >/dev/null) ) || status=$?
[ $status -eq 1 ] && grep -qF "Error 61" <<<"$err" || fail "import under a file-size limit: status $status: $err"
cmp -s "$game/player.dat" player.dat.before || fail "the import under a file-size limit changed player.dat"
[ "$(ls -A "$game" | grep -c velktmp || true)" -eq 0 ] || fail "a temporary file was left: $(ls -A "$game")"

# Check: none in the demo game; a player file cut short is reported with its line.
run -C "$game" check
[ $status -eq 0 ] && [ "$(cat out.txt)" = "No problems found." ] || fail "check of the demo: $status: $(cat out.txt)"
head -c -200 player.dat.before >"$game/player.dat"
run -C "$game" check
[ $status -eq 1 ] || fail "check of a cut player.dat: status $status"
grep -qE '^player\.dat:[0-9]+: the file ends before all 6 players its count promises are read \(Error 62\)$' out.txt ||
  fail "check said: $(cat out.txt)"
cp player.dat.before "$game/player.dat"

# Reset: refused without --yes, nothing deleted; done with it. Its run is
# the only one kept.
rm -rf "$game/velkbak"
before=$(listing)
run -C "$game" reset
[ $status -eq 2 ] && grep -q -- "--yes" err.txt || fail "reset without --yes: status $status: $(cat err.txt)"
[ "$(listing)" = "$before" ] || fail "reset without --yes touched the game directory"
run -C "$game" reset --yes
[ $status -eq 0 ] || fail "reset --yes: status $status: $(cat err.txt)"
grep -qx "deleted messages.dat" out.txt || fail "reset --yes printed: $(cat out.txt)"
[ "$(od -An -c "$game/player.dat" | tr -d ' \n')" = '0\r\n' ] || fail "player.dat after the reset: $(od -c "$game/player.dat")"
[ ! -e "$game/messages.dat" ] && [ ! -e "$game/fights.dat" ] || fail "the reset left a game file"
[ -e "$game/monster.dat" ] && [ -e "$game/locked.dat" ] || fail "the reset deleted a file it must keep"
for name in player.dat messages.dat fights.dat time.dat; do
  cmp -s "$game"/velkbak/*/"$name" "$source_dir/examples/demo-game/$name" || fail "the reset did not keep $name"
done

# Failures: a missing directory, a missing file, a bad argument.
run -C "$dir/nowhere" check
[ $status -eq 2 ] && grep -q "nowhere" err.txt || fail "-C to a missing directory: status $status"
rm "$game/player.dat"
run -C "$game" export players
[ $status -eq 1 ] && grep -q "Error 53 (File not found)" err.txt || fail "export without player.dat: $status: $(cat err.txt)"
# The file is named where the user finds it, not relative to -C.
grep -qF "$(realpath "$game")/player.dat" err.txt || fail "export without player.dat names: $(cat err.txt)"
run export weapons
[ $status -eq 2 ] && [ "$(cat err.txt)" = "velkedit: export: weapons cannot be exported: say players, monsters or settings
Try 'velkedit --help'." ] || fail "export weapons: status $status: $(cat err.txt)"

run --help
for word in "export players|monsters|settings" "import players FILE" "check" "reset --yes" "-C DIR"; do
  grep -qF -- "$word" out.txt || fail "--help does not name: $word"
done
echo "commands ok"
