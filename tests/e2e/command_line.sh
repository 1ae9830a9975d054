#!/usr/bin/env bash
# --help and --version answer without the screen or any file; anything else
# is a usage error with status 2. None of them touches the current directory.
# -C DIR opens the editor on DIR, as if it had been started there.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.sh"
binary=$(realpath "$1")
e2e_begin cmdline
mkdir "$dir/cwd" "$dir/game"
cd "$dir/cwd"

out=$("$binary" --help </dev/null) || fail "--help exit status $?"
grep -q "Usage: velkedit" <<<"$out" || fail "--help prints no usage"
grep -q "velkedit(1)" <<<"$out" || fail "--help does not name the manual"
grep -q -- "-C DIR" <<<"$out" || fail "--help does not list -C"
grep -q "restore" <<<"$out" || fail "--help does not list restore"

out=$("$binary" --version </dev/null) || fail "--version exit status $?"
[[ $out =~ ^velkedit\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed: $out"

# --help and --version stand alone; -C needs a directory that can be entered.
for args in "--bogus" "extra" "--help extra" "--version extra" "-C $dir/game --version" "-C" \
  "restore one two" "restore --format csv" "-C $dir/missing"; do
  set +e
  # shellcheck disable=SC2086
  "$binary" $args </dev/null >"$dir/stdout.txt" 2>"$dir/stderr.txt"
  status=$?
  set -e
  [ $status -eq 2 ] || fail "'$args' exited with $status"
  [ ! -s "$dir/stdout.txt" ] || fail "'$args' wrote to standard output"
  grep -q "velkedit" "$dir/stderr.txt" || fail "'$args' printed nothing on standard error"
done
grep -q "missing" "$dir/stderr.txt" || fail "a missing -C directory is not named"
[ -z "$(ls -A)" ] || fail "the directory was touched: $(ls -A)"
[ -z "$(ls -A "$dir/game")" ] || fail "the game directory was touched: $(ls -A "$dir/game")"

# The editor on -C DIR: set a locked baud rate and save; the file lands in
# DIR, the current directory stays empty.
start_session "'$binary' -C '$dir/game'; echo \$? >'$dir/status.txt'"
wait_for "Locked Baud"
tmux_ send-keys l
wait_for "Enter locked baud rate"
tmux_ send-keys -l 19200
tmux_ send-keys Enter
wait_for "19200"
tmux_ send-keys q
wait_for "Save changes?"
tmux_ send-keys y
for _ in $(seq 100); do
  [ -s "$dir/status.txt" ] && break
  sleep 0.1
done
[ "$(cat "$dir/status.txt" 2>/dev/null)" = 0 ] || fail "the editor on -C DIR did not end with 0"
cmp -s <(printf ' 19200 \r\n 0 \r\n') "$dir/game/locked.dat" ||
  fail "locked.dat in DIR holds: $(od -An -c "$dir/game/locked.dat" 2>&1)"
[ -z "$(ls -A)" ] || fail "the current directory was touched: $(ls -A)"
echo "command line ok"
