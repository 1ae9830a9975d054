#!/usr/bin/env bash
# Huge and hostile input under an address-space limit of 1 GiB: every case
# ends in a clear error or success, never an abort, with nothing changed on
# a refusal; a sparse player.dat of 4 GiB swapped in while the sysop edits
# costs the save, not the session.
set -euo pipefail
binary=$(realpath "$1")
source_dir=$(realpath "$2")
source "$source_dir/tests/e2e/lib/tmux.sh"
source "$source_dir/tests/e2e/lib/game.sh"
e2e_begin hostile_input
command -v tmux >/dev/null || { echo "SKIPPED: tmux is needed"; exit 77; }
limit=$((1024 * 1024))   # KiB: 1 GiB of address space
game=$dir/game

# run CMD...: under the limit, within 30 s; status in $status, standard
# error in $dir/err.txt.
run() {
  set +e
  (ulimit -v $limit; timeout "$(scaled 30)" "$binary" -C "$game" "$@" >"$dir/out.txt" 2>"$dir/err.txt")
  status=$?
  set -e
}
expect() {   # expect STATUS TEXT WHAT
  [ "$status" = "$1" ] || fail "$3: status $status, not $1: $(head -c 400 "$dir/err.txt")"
  grep -qF -- "$2" "$dir/err.txt" || fail "$3: standard error says: $(head -c 400 "$dir/err.txt")"
}

make_game "$game"
cp "$game/player.dat" "$dir/player.dat.before"

truncate -s 300M "$dir/big.json"
run import players "$dir/big.json"
expect 1 "larger than the 32 MiB an import file may be" "import of a 300 MB file"
set +e
(ulimit -v $limit; head -c 300M /dev/zero | tr '\0' '[' | timeout "$(scaled 30)" "$binary" -C "$game" import players - 2>"$dir/err.txt")
status=$?
set -e
expect 1 "more than 4 MiB of brackets and commas" "300 MB of brackets on standard input"
run import players /dev/zero
expect 1 "parse error at line 1, column 1" "import of /dev/zero"
run import players "$dir"
expect 1 "it is a directory, not a file" "import of a directory"
cmp -s "$game/player.dat" "$dir/player.dat.before" || fail "a refused import changed player.dat"

# A sparse player.dat of 4 GiB: every command refuses it by name and limit.
truncate -s 4G "$game/player.dat"
refused="Error 7 (Out of memory) in read (larger than its limit of 16 MiB): $(cd "$game" && pwd -P)/player.dat"
echo '[]' >"$dir/none.json"
for command in check "export players" "import players $dir/none.json"; do
  run $command
  if [ "$command" = check ]; then
    cp "$dir/out.txt" "$dir/err.txt"   # check reports on standard output
  fi
  expect 1 "$refused" "$command"
done
[ "$(stat -c %s "$game/player.dat")" = $((4 << 30)) ] || fail "a command changed the sparse player.dat"

# A roster just below its limit (908 aliases of 18,000 characters) under
# ever less memory: each command ends in success or a clear error, never an
# abort.
python3 - "$game/player.dat" <<'PY'
import sys
lines = [" 908 "]
for p in range(1, 909):
    lines += [f"Real Name {p}", "A" * 18000, "Weapon", "Armour"] + [f" {f} " for f in range(1, 18)]
open(sys.argv[1], "wb").write("".join(l + "\r\n" for l in lines).encode())
PY
cp "$game/player.dat" "$dir/large.dat"
"$binary" -C "$game" export players >"$dir/large.json"
for kib in $(seq 15000 5000 70000); do
  limit=$kib
  for command in check "export players" "export players --format csv" "import players $dir/large.json"; do
    run $command
    [ "$status" = 0 ] || [ "$status" = 1 ] || fail "$command under $kib KiB: status $status: $(head -c 300 "$dir/err.txt")"
    ! grep -q "terminate\|bad_alloc" "$dir/err.txt" || fail "$command under $kib KiB: $(head -c 300 "$dir/err.txt")"
    [ "$status" = 0 ] || [ "$command" = check ] || grep -q "Error 7 (Out of memory)\|out of memory while reading it" "$dir/err.txt" ||
      fail "$command under $kib KiB: $(head -c 300 "$dir/err.txt")"
    cmp -s "$game/player.dat" "$dir/large.dat" || fail "$command under $kib KiB changed player.dat"
  done
done
limit=$((1024 * 1024))

# The editor: the sysop changes Ann's alias, the door account swaps in a
# sparse player.dat, Q Y. The save asks about it, N keeps the edit; with the
# file put right, a second save writes it.
cp "$dir/player.dat.before" "$game/player.dat"
swap_in() {
  truncate -s 4G "$dir/sparse.dat"
  if [ "$(id -u)" = 0 ]; then
    chown 65534:65534 "$dir/sparse.dat"
    chmod 777 "$game" "$dir"
    setpriv --reuid=65534 --regid=65534 --clear-groups mv "$dir/sparse.dat" "$game/player.dat"
  else
    mv "$dir/sparse.dat" "$game/player.dat"
  fi
}
put_right() { cp "$dir/player.dat.before" "$game/player.dat.new" && mv "$game/player.dat.new" "$game/player.dat"; }
editor_env="ulimit -v $limit;" run_editor "$game" "Quit|p" "Player's alias|a" "Player's alias|Zed" "Player's alias|@Enter" \
  "Zed|q" "Quit|do:swap_in" "Quit|q" "Save changes?|y" "larger than its limit of 16 MiB.|do:put_right" \
  "Write yours over it?|n" \
  "Quit|q" "Save changes?|y"
[ "$status" = 0 ] || fail "the editor ended with status $status: $stderr"
grep -qa "^Zed"$'\r'"\$" "$game/player.dat" || fail "the alias typed before the refused save was not saved: $(head -3 "$game/player.dat")"
echo "hostile input ok"
