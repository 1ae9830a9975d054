#!/usr/bin/env bash
# A game directory that another user can write, set up as that user would to
# get something from the editor: names that would retitle the terminal when
# an error report prints them, and, run as root with nobody (uid 65534) as
# the other user, their links at player.dat and dorinfo1.def, a dangling
# link, a planted work file, and a poller that tries to read the messages
# while a player is deleted. Every run must refuse what was planted, name
# it, and leave the files outside the directory exactly as they were.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.sh"
source "$(dirname "$0")/lib/game.sh"
binary=$(realpath "$1")
e2e_begin hostile
chmod 755 "$dir"   # the other user must reach the game directories
outside="$dir/outside"
mkdir -p "$outside"

# A game directory that the BBS's account writes.
make_hostile_game() {
  make_game "$1" "x; cmd #"
  chmod 777 "$1"
}

expect_error() {
  local number=$1 what=$2
  [ "$status" = 1 ] || fail "$what: exit status $status"
  grep -qF "Error $number " <<<"$stderr" || fail "$what: stderr is: $stderr"
  echo "ok: $what -> $(head -1 <<<"$stderr")"
}

# A refusal during the session: shown below the screen, the session kept;
# a key goes back to the menu, where Q and N leave without saving.
expect_setback() {
  local number=$1 what=$2
  [ "$status" = 0 ] || fail "$what: exit status $status: $stderr"
  grep -q "^Error $number " "$dir/setback.txt" || fail "$what: the screen showed: $(cat "$dir/setback.txt")"
  echo "ok: $what -> $(grep "^Error $number " "$dir/setback.txt" | head -1), the session kept"
  rm -f "$dir/setback.txt"
}

same_file() {
  [ "$(stat -c '%F %U %a' "$1")" = "$2" ] || fail "$1 is now $(stat -c '%F %U %a' "$1")"
  cmp -s "$1" "$3" || fail "$1 was changed"
}

# A directory name and a TERM that hold terminal controls: a title change
# (OSC 2 ... BEL) and a status query (ESC [ 5 n), which the terminal would
# answer into the shell's input. They reach the screen as glyphs and
# standard error escaped.
title=$'\e]2;OWNED\a'
game="$dir/game$title"$'\e[5n'
make_hostile_game "$game"
run_editor "$game" "Monster Name Editor|m" "${setback_keys[@]}"
expect_setback 53 "monster.dat missing in a directory named with controls"
[ "$(tmux_ display -p -t e2e '#{pane_title}')" != OWNED ] || fail "the error report retitled the terminal"
stop_server
# A directory at player.dat stops the start-up: the report on standard error.
mv "$game/player.dat" "$dir/player.dat.aside"
mkdir "$game/player.dat"
run_editor "$game"
expect_error 75 "a directory at player.dat in a directory named with controls"
! grep -q $'[\e\a]' "$dir/stderr.txt" || fail "raw controls on stderr: $(od -c "$dir/stderr.txt" | head)"
grep -qF 'game\x1b]2;OWNED\x07\x1b[5n/player.dat' <<<"$stderr" || fail "the name is not shown escaped: $stderr"
[ "$(tmux_ display -p -t e2e '#{pane_title}')" != OWNED ] || fail "the error report retitled the terminal"
rmdir "$game/player.dat"
mv "$dir/player.dat.aside" "$game/player.dat"
stop_server

editor_env="TERM=$(printf %q "$title")" run_editor "$game"
grep -qF 'TERM=\x1b]2;OWNED\x07 is not in the terminal database' <<<"$stderr" || fail "TERM line: $stderr"
[ "$(tmux_ display -p -t e2e '#{pane_title}')" != OWNED ] || fail "the TERM line retitled the terminal"
stop_server
echo "ok: names and TERM escaped on standard error"

if [ "$(id -u)" != 0 ]; then
  e2e_skip "the other user's links, work file and poller need root (run as $(id -un))"
fi
as_other() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
other_link() { ln -s "$1" "$2" && chown -h 65534:65534 "$2"; }

# Another user's link at player.dat, to a copy of it outside: start-up
# refuses to read through it; planted while the editor runs, the save
# refuses to read through it when it looks for changes on disk and asks;
# Y removes the link itself and writes the sysop's player.dat in its place,
# the file outside untouched.
game="$dir/link-player"
make_hostile_game "$game"
cp "$game/player.dat" "$outside/players"
chmod 644 "$outside/players"
cp -p "$outside/players" "$dir/players.copy"
plant_player_link() {
  rm "$game/player.dat"
  other_link "$outside/players" "$game/player.dat"
}
plant_player_link
run_editor "$game"
expect_error 75 "another user's link at player.dat, at start-up"
grep -qF "$game/player.dat" <<<"$stderr" || fail "the error does not name player.dat: $stderr"
stop_server
rm "$game/player.dat"
cp "$outside/players" "$game/player.dat"
run_editor "$game" "Player Editor|p" "Arrow keys move|do:plant_player_link" "Arrow keys move|q" "Quit|q" \
  "Save changes?|y" "a link owned by another user.|do:saw_setback" "Write yours over it?|y" \
  "yours written over it|x"
[ "$status" = 0 ] || fail "the save over another user's link ended with $status: $stderr"
grep -q "player.dat on disk cannot be read (Error 75): a link owned by another user." "$dir/setback.txt" ||
  fail "the question showed: $(cat "$dir/setback.txt")"
rm -f "$dir/setback.txt"
[ -f "$game/player.dat" ] && [ ! -L "$game/player.dat" ] || fail "player.dat is not a file of its own"
same_file "$outside/players" "regular file root 644" "$dir/players.copy"
echo "ok: another user's link at player.dat planted during the run is asked about, replaced, not written through"
stop_server

# Their dangling link at player.dat: start-up creates nothing through it.
rm "$game/player.dat"
other_link "$outside/created" "$game/player.dat"
run_editor "$game"
expect_error 75 "another user's dangling link at player.dat, at start-up"
[ ! -e "$outside/created" ] || fail "start-up created the file the link names"
stop_server

# Their link at dorinfo1.def, to a shell start-up file: playing as the
# player whose real name is a shell command writes nothing there.
game="$dir/link-drop"
make_hostile_game "$game"
printf 'echo profile\n' >"$outside/profile"
cp -p "$outside/profile" "$dir/profile.copy"
other_link "$outside/profile" "$game/dorinfo1.def"
printf '#!/bin/sh\necho GAME STARTED\nsleep 30\n' >"$game/velk.exe"
chmod 755 "$game/velk.exe"
# The save before it went through: the refusal leaves the sysop in the
# player editor.
run_editor "$game" "Player Editor|p" "Arrow keys move|@Right" "x; cmd #|p" "Are you sure you want to play as|y" \
  "Nothing is lost|do:saw_setback" "Nothing is lost|x" "Arrow keys move|q" "Quit|q" "Save changes?|n"
expect_setback 75 "another user's link at dorinfo1.def, on playing as"
same_file "$outside/profile" "regular file root 644" "$dir/profile.copy"
stop_server

# A planted work file: their link at me010101.dat to an outside file. The
# purge removes it and writes a fresh one.
game="$dir/work-link"
make_hostile_game "$game"
printf 'outside\r\n' >"$outside/work"
cp -p "$outside/work" "$dir/work.copy"
other_link "$outside/work" "$game/me010101.dat"
run_editor "$game" "Player Editor|p" "Arrow keys move|@Right" "x; cmd #|!" "Are you sure you want to delete|y" \
  "Ann Real|q" "Quit|q" "Save changes?|y"
[ "$status" = 0 ] || fail "the deletion with a planted work link ended with $status: $stderr"
same_file "$outside/work" "regular file root 644" "$dir/work.copy"
[ ! -e "$game/me010101.dat" ] && [ ! -L "$game/me010101.dat" ] || fail "the work file is left"
[ "$(cat "$game/messages.dat")" = "$(crlf "Ann" "Cid" " 1 " "to Ann")" ] || fail "messages.dat not purged"
stop_server
echo "ok: a planted work file link is removed, not written through"

# Their own work file beside their link at messages.dat: refused, and the
# file the link names keeps its owner.
game="$dir/work-file"
make_hostile_game "$game"
cp "$game/messages.dat" "$outside/messages"
cp -p "$outside/messages" "$dir/messages.copy"
rm "$game/messages.dat"
other_link "$outside/messages" "$game/messages.dat"
as_other sh -c "printf 'planted\r\n' >'$game/me010101.dat' && chmod 666 '$game/me010101.dat'"
run_editor "$game" "Player Editor|p" "Arrow keys move|@Right" "x; cmd #|!" "Are you sure you want to delete|y" \
  "Ann Real|q" "Quit|q" "Save changes?|y" "${setback_keys[@]}"
expect_setback 75 "another user's link at messages.dat beside their work file"
same_file "$outside/messages" "regular file root 644" "$dir/messages.copy"
stop_server

# Private messages: messages.dat readable by its owner only. While the
# purge of a large file runs, the other user opens the message file and the
# work file as fast as they can; they never read a byte.
game="$dir/private"
make_hostile_game "$game"
python3 - "$game/messages.dat" <<'PY'
import sys
block = b"".join(b"Ann\r\nSender\r\n 2 \r\nprivate line %d\r\nsecret\r\n" % i for i in range(1000))
with open(sys.argv[1], "wb") as out:
    for _ in range(1500):   # about 60 MB
        out.write(block)
PY
chmod 600 "$game/messages.dat"
mkdir -p "$dir/poll"
chown 65534:65534 "$dir/poll"
as_other /usr/bin/python3 - "$game" "$dir/poll" <<'PY' &
import os, sys
game, poll = sys.argv[1:]
names = [os.path.join(game, n) for n in ("messages.dat", "me010101.dat")]
tries = leaked = 0
with open(os.path.join(poll, "started"), "w"):
    pass
while not os.path.exists(os.path.join(poll, "stop")):
    for name in names:
        tries += 1
        try:
            fd = os.open(name, os.O_RDONLY | os.O_NONBLOCK)
        except OSError:
            continue
        leaked += len(os.read(fd, 65536))
        os.close(fd)
with open(os.path.join(poll, "result"), "w") as out:
    out.write("%d %d\n" % (tries, leaked))
PY
poller=$!
for _ in $(seq 100); do [ -e "$dir/poll/started" ] && break; sleep 0.05; done
run_editor "$game" "Player Editor|p" "Arrow keys move|@Right" "x; cmd #|!" "Are you sure you want to delete|y" \
  "Ann Real|q" "Quit|q" "Save changes?|y"
touch "$dir/poll/stop"
wait "$poller"
read -r tries leaked <"$dir/poll/result"
[ "$status" = 0 ] || fail "the purge ended with $status: $stderr"
[ "$leaked" = 0 ] || fail "the other user read $leaked bytes of private messages"
[ "$tries" -gt 1000 ] || fail "the poller tried only $tries opens"
[ "$(stat -c '%U %a' "$game/messages.dat")" = "root 600" ] || fail "messages.dat is now $(stat -c '%U %a' "$game/messages.dat")"
stop_server
echo "ok: $tries opens by another user during the purge of private messages read nothing"
echo "hostile directory ok"
