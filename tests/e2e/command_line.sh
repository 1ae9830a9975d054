#!/usr/bin/env bash
# --help and --version answer without the screen or any file; anything else
# is a usage error with status 2. None of them touches the current directory.
# -C DIR opens the editor on DIR, as if it had been started there.
set -euo pipefail
export LANG=C.UTF-8
unset LC_ALL LC_CTYPE
binary=$(realpath "$1")
dir=$(mktemp -d)
sock=velk-e2e-cmdline-$$
stop_server() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$sock"
}
trap 'stop_server; rm -rf "$dir"' EXIT
mkdir "$dir/cwd" "$dir/game"
cd "$dir/cwd"
fail() { echo "FAIL: $*"; exit 1; }

out=$("$binary" --help </dev/null) || fail "--help exit status $?"
grep -q "Usage: velkedit" <<<"$out" || fail "--help prints no usage"
grep -q "velkedit(1)" <<<"$out" || fail "--help does not name the manual"
grep -q -- "-C DIR" <<<"$out" || fail "--help does not list -C"

out=$("$binary" --version </dev/null) || fail "--version exit status $?"
[[ $out =~ ^velkedit\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed: $out"
out=$("$binary" -C "$dir/game" --version </dev/null) || fail "-C DIR --version exit status $?"
[[ $out =~ ^velkedit\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "-C DIR --version printed: $out"

for args in "--bogus" "extra" "--help extra" "--version extra" "-C" "-C $dir/missing"; do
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
printf 'set -g default-terminal tmux-256color\nset -g status off\n' >"$dir/tmux.conf"
tmux -L "$sock" -f "$dir/tmux.conf" new-session -d -s e2e -x 80 -y 25 \
  "'$binary' -C '$dir/game'; echo \$? >'$dir/status.txt'"
wait_for() {
  for _ in $(seq 1 300); do
    tmux -L "$sock" capture-pane -p -J -t e2e | grep -qF "$1" && return 0
    sleep 0.1
  done
  fail "screen never showed: $1"
}
wait_for "Locked Baud"
tmux -L "$sock" send-keys -t e2e l
wait_for "Enter locked baud rate"
tmux -L "$sock" send-keys -t e2e -l 19200
tmux -L "$sock" send-keys -t e2e Enter
wait_for "19200"
tmux -L "$sock" send-keys -t e2e q
wait_for "Save changes?"
tmux -L "$sock" send-keys -t e2e y
for _ in $(seq 1 100); do
  [ -s "$dir/status.txt" ] && break
  sleep 0.1
done
[ "$(cat "$dir/status.txt" 2>/dev/null)" = 0 ] || fail "the editor on -C DIR did not end with 0"
cmp -s <(printf ' 19200 \r\n 0 \r\n') "$dir/game/locked.dat" ||
  fail "locked.dat in DIR holds: $(od -An -c "$dir/game/locked.dat" 2>&1)"
[ -z "$(ls -A)" ] || fail "the current directory was touched: $(ls -A)"
echo "command line ok"
