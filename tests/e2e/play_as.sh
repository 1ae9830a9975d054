#!/usr/bin/env bash
# Playing as a player in a real terminal: main menu P, player editor P, y.
# The editor saves, rewrites the drop file and replaces itself with the
# game; a stand-in velk.exe records where it runs, what it got and the state
# of the terminal it was handed.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.sh"
binary=$(realpath "$1")
e2e_begin play

game="$dir/Game Dir"
mkdir -p "$game"
# One player whose real name holds a tab and an escape byte.
name=$'Ann\tE\x1b'
{
  crlf " 1 " "$name" "Annie" "Stick" "Rags"
  for i in $(seq 1 17); do crlf " $i "; done
} >"$game/player.dat"
crlf "$(date +%m-%d-%Y)" >"$game/time.dat"   # no maintenance warning
printf 'from the BBS\r\n' >"$game/DorInfo1.DEF"
cat >"$game/velk.exe" <<'SH'
#!/bin/sh
pwd >ran-in.txt
echo $$ >pid.txt
stty -a >stty.txt 2>&1
for f in *; do
  case $f in DorInfo1.DEF) cp "$f" got-drop.bin ;; esac
done
echo "STAND-IN DONE"
read -r _
SH
chmod +x "$game/velk.exe"

start_session "cd '$game' && exec '$binary'"
pane_pid=$(tmux_ display -p -t e2e '#{pane_pid}')

wait_for "Player Editor"
[ "$(tmux_ display -p -t e2e "#{pane_width}x#{pane_height}")" = 80x25 ] || fail "pane is not 80x25"
press p "Play VELK as this person"
press P "Are you sure you want to play as"
press y "STAND-IN DONE"
# The game draws over the editor's last screen, left on the shell's screen.
[ "$(tmux_ display -p -t e2e '#{alternate_on}')" = 0 ] || fail "the game runs on the alternate screen"
screen_ | grep -qF "Velkmoor Player Editor" || fail "the editor's screen is gone when the game starts"
screen_ | grep -qF "Are you sure you want to play as" || fail "the play-as question is gone when the game starts"

[ "$(cat "$game/ran-in.txt")" = "$game" ] || fail "game ran in $(cat "$game/ran-in.txt")"
[ "$(cat "$game/pid.txt")" = "$pane_pid" ] || fail "the game did not replace the editor's process"
expected=$(crlf X "" "" COM0 "0 BAUD,N,8,1" " 1 " "$name" "" X " 1 " " 5 " " 30 " | od -An -c)
[ "$(od -An -c "$game/got-drop.bin")" = "$expected" ] || fail "drop file: $(od -c "$game/got-drop.bin")"
[ "$(wc -c <"$game/got-drop.bin")" -eq $((${#name} + 55)) ] || fail "drop file size"
[ ! -e "$game/dorinfo1.def" ] || fail "a second drop file was made"
for flag in icanon echo; do
  grep -Eq "(^| )-$flag( |$)" "$game/stty.txt" && fail "terminal not restored: -$flag"
  grep -Eq "(^| )$flag( |$)" "$game/stty.txt" || fail "stty shows no $flag: $(cat "$game/stty.txt")"
done
# The save came first: the editor rewrote the player file it had read.
grep -qF "$name" "$game/player.dat" || fail "player file lost the player"
stop_server

# A game that exists but cannot be started (its interpreter is missing):
# error 75 on standard error with the terminal given back, the drop file
# written and left.
printf '#!/nonexistent/interpreter\n' >"$game/velk.exe"
printf 'from the BBS\r\n' >"$game/DorInfo1.DEF"
# tmux does not always record a pane's exit status, so a wrapper shell keeps it.
start_session "cd '$game' && '$binary'; echo \$? >'$dir/status'; sleep 30"
wait_for "Player Editor"
[ "$(tmux_ display -p -t e2e "#{pane_width}x#{pane_height}")" = 80x25 ] || fail "pane is not 80x25"
press p "Play VELK as this person"
press p "Are you sure you want to play as"
press Y "velkedit: Error 75"
# The report stays on the screen under the editor's last one, not only on
# standard error.
screen_ | grep -qx "Error 75 *" || fail "the fatal report is not on the screen"
screen_ | grep -qF "Are you sure you want to play as" || fail "the editor's screen is gone after the fatal report"
for _ in $(seq 1 300); do
  [ -s "$dir/status" ] && break
  sleep 0.1
done
[ "$(cat "$dir/status" 2>/dev/null)" = 1 ] || fail "editor not ended with status 1 (status $(cat "$dir/status" 2>/dev/null))"
[ "$(od -An -c "$game/DorInfo1.DEF")" = "$expected" ] || fail "drop file not left written"
echo "play as ok"
