#!/usr/bin/env bash
# The real terminal: velkedit in tmux at 80x25 (TERM tmux-256color) draws the
# main menu with its colours, drops the strings a terminal sends in reply,
# keeps Ctrl-J in a typed answer, decodes lower-case letters, UTF-8 input,
# arrows and Alt+F keys, shows CP437 bytes of a player's alias as glyphs
# (never as controls), asks for 80x24 when the window is smaller and quits
# from there, and gives the terminal back as it was when it ends - by
# quitting or by a hang-up - or when it is stopped.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.sh"
binary=$(realpath "$1")
source_dir=$(realpath "$2")
e2e_begin terminal

cp -r "$source_dir/examples/demo-game" "$dir/game"
# The second player's alias holds the bytes 0x01 (a smiling face), 0x1B
# (ESC, drawn as a left arrow) and 0xC4 (a horizontal line).
sed -i $'s/^Thornwick\r$/Th\x01rn\x1bwick\xc4\r/' "$dir/game/player.dat"
grep -qa $'Th\x01rn\x1bwick\xc4' "$dir/game/player.dat" || fail "could not prepare player.dat"
cp "$dir/game/player.dat" "$dir/player.dat.before"

# The pane's shell prints a line, runs the editor (with the environment
# given to start), then shows how it left the terminal.
cat >"$dir/run.sh" <<EOF
if [ "\${1:-}" = ignore-hup ]; then shift; trap '' HUP; fi
printf 'shell before the editor\n'
cd "$dir/game"
env "\$@" "$binary"
status=\$?
echo "\$status" >"$dir/status"
echo "velkedit exit \$status"
stty -a | tr ' ' '\n' | grep -x -e '-\?icanon' -e '-\?echo' | tr '\n' ' '
echo
exec sleep 600
EOF

start() {
  start_session "bash --norc --noprofile $dir/run.sh $*"
  wait_for "Velkmoor Editors and Configuration"
}
expect_row() {
  local got
  got=$(row "$1")
  [ "$got" = "$2" ] || fail "row $1 is '$got', expected '$2'"
}
expect_restored() {
  wait_for "velkedit exit $1"
  screen_ | grep -qx "shell before the editor" || fail "the shell's screen did not come back"
  screen_ | grep -qx "icanon echo" || fail "terminal modes not restored: $(screen_ | grep -e icanon)"
  [ "$(tmux_ display -p '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"
  [ "$(tmux_ display -p '#{cursor_flag}')" = 1 ] || fail "cursor left hidden"
}

start
[ "$(tmux_ display -p '#{alternate_on}')" = 1 ] || fail "the editor does not use the alternate screen"
expect_row 2 "              Velkmoor Editors and Configuration"
expect_row 7 "  P) Player Editor"
expect_row 8 "  C) Configure Game Settings"
expect_row 9 "  L) Locked Baud:  19200"
expect_row 10 "  F) Fossil Enabled: No"
expect_row 14 "  Q) Quit"
# The title in light magenta, the letters in light cyan, the labels in cyan.
tmux_ capture-pane -p -e -S 1 -E 1 | grep -q $'\e\\[95mVelkmoor' || fail "title not light magenta"
tmux_ capture-pane -p -e -S 6 -E 6 | grep -q $'\e\\[96mP\e\\[37m) \e\\[36mPlayer' || fail "menu line colours"

# Replies a terminal sends are not keys, however many: an OSC ended by ST
# (its letters would open the complete reset), five ended by BEL (each
# would flip FOSSIL), a DCS (its m would open the monster editor).
osc_st="1b 5d 31 31 3b 72 67 62 3a 30 30 30 30 2f 30 30 30 30 2f 30 30 30 30 1b 5c"
osc_bel="1b 5d 31 31 3b 66 66 66 66 07"
dcs="1b 50 31 24 72 6d 1b 5c"
tmux_ send-keys -H $osc_st $osc_bel $osc_bel $osc_bel $osc_bel $osc_bel $dcs
sleep 0.5
expect_row 2 "              Velkmoor Editors and Configuration"
expect_row 10 "  F) Fossil Enabled: No"
expect_row 14 "  Q) Quit"

# Ctrl-J is part of a typed answer: 24, Ctrl-J, f, Enter sets the rate 24
# and leaves FOSSIL alone.
tmux_ send-keys l
wait_for "Enter locked baud rate:"
tmux_ send-keys -l "24"
tmux_ send-keys C-j f Enter
wait_for "  L) Locked Baud:  24"
expect_row 10 "  F) Fossil Enabled: No"

# A lower-case l opens the locked baud prompt; a smiling face typed in UTF-8
# is echoed as itself (CP437 byte 1), Left takes it back, Esc clears the
# line, Enter ends it.
tmux_ send-keys l
wait_for "Enter locked baud rate:"
tmux_ send-keys -l "☺"
wait_for "Enter locked baud rate: ☺"
tmux_ send-keys Left
wait_until '! screen_ | grep -qF "rate: ☺"' "Left did not erase"
# A lone Esc (no sequence follows) clears the line.
tmux_ send-keys -l "99"
wait_for "Enter locked baud rate: 99"
tmux_ send-keys Escape
wait_until '! screen_ | grep -qF "rate: 99"' "Esc did not clear the line"
tmux_ send-keys -l "2400"
tmux_ send-keys Enter
wait_for "  L) Locked Baud:  2400"

# The player editor: the alias shows its control bytes as glyphs; Alt+F6
# and Alt+F4 read as Right and Left and browse.
tmux_ send-keys p
wait_for "Player maintenance has not been run today"
tmux_ send-keys x
wait_for "Velkmoor Player Editor"
screen_ | grep -qF "A) Player's alias:  Th☺rn←wick─" || fail "alias glyphs not shown"
tmux_ send-keys M-F6
wait_for "Player's real name: Odo Brannigan"
tmux_ send-keys M-F4
wait_for "A) Player's alias:  Th☺rn←wick─"

# Too small a window gets a notice naming 80x24 and Q. Q there asks the
# quit question in the notice (the locked baud rate changed), which C
# cancels: back to the main menu, shown once the window grows.
tmux_ resize-window -x 70 -y 20
wait_for "Please make the terminal at least 80x24 (it is 70x20)."
wait_for "Q quits, asking about unsaved changes first."
tmux_ send-keys x q
wait_for "Save changes? (Yes, No, Cancel)"
tmux_ send-keys c
wait_for "Q quits"
tmux_ resize-window -x 80 -y 25
wait_for "  Q) Quit"

# Quit without saving: the shell's screen and modes come back.
tmux_ send-keys q
wait_for "Save changes?"
tmux_ send-keys n
expect_restored 0
cmp -s "$dir/game/player.dat" "$dir/player.dat.before" || fail "player.dat changed without saving"

# A hang-up ends the editor without saving and still restores the terminal.
start
tmux_ send-keys l
wait_for "Enter locked baud rate:"
pane_pid=$(tmux_ display -p '#{pane_pid}')
editor_pid=$(pgrep -P "$pane_pid" | head -n1)
[ -n "$editor_pid" ] || fail "editor process not found"
kill -HUP "$editor_pid"
expect_restored 129
cmp -s "$dir/game/player.dat" "$dir/player.dat.before" || fail "player.dat changed on hang-up"
# With SIGHUP ignored, the terminal going away shows as the end of the
# input: the editor ends (status 129) at once instead of spinning.
rm -f "$dir/status"
start ignore-hup
tmux_ send-keys l
wait_for "Enter locked baud rate:"
editor_pid=$(pgrep -P "$(tmux_ display -p '#{pane_pid}')" | head -n1)
[ -n "$editor_pid" ] || fail "editor process not found"
ignored=$(awk '/^SigIgn:/ {print $2}' "/proc/$editor_pid/status")
(( (16#$ignored & 1) == 1 )) || fail "the editor took over an ignored SIGHUP"
stop_server
for _ in $(seq 50); do
  kill -0 "$editor_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$editor_pid" 2>/dev/null; then
  kill -KILL "$editor_pid"
  fail "the editor kept running after its terminal went away"
fi
for _ in $(seq 20); do [ -s "$dir/status" ] && break; sleep 0.1; done
[ "$(cat "$dir/status" 2>/dev/null)" = 129 ] || fail "exit status after losing the terminal: $(cat "$dir/status" 2>/dev/null)"
cmp -s "$dir/game/player.dat" "$dir/player.dat.before" || fail "player.dat changed when the terminal went away"

# A stop signal gives the terminal back to a job-control shell; fg brings
# the editor back, drawn again.
start_session "bash --norc --noprofile -i"
tmux_ send-keys "cd '$dir/game' && '$binary'" Enter
wait_for "Velkmoor Editors and Configuration"
editor_pid=$(pgrep -x -P "$(tmux_ display -p '#{pane_pid}')" velkedit)
[ -n "$editor_pid" ] || fail "editor process not found"
kill -TSTP "$editor_pid"
wait_for "Stopped"
[ "$(tmux_ display -p '#{alternate_on}')" = 0 ] || fail "stopped on the alternate screen"
tmux_ send-keys "stty -a | tr ' ' '\\n' | grep -x -e -icanon -e icanon | sed s/^/mode:/" Enter
wait_for "mode:icanon"
tmux_ send-keys clear Enter fg Enter
wait_for "  Q) Quit"
[ "$(tmux_ display -p '#{alternate_on}')" = 1 ] || fail "back without the alternate screen"
tmux_ send-keys q
for _ in $(seq 100); do kill -0 "$editor_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$editor_pid" 2>/dev/null && fail "the editor did not end after fg and Q"

# Without a UTF-8 locale: ASCII as it is, the line and the arrow from the
# terminal's line-drawing set (tmux shows it between SO and SI), "?" for the
# face.
start LC_ALL=C
tmux_ send-keys p
wait_for "Player maintenance has not been run today"
tmux_ send-keys x
wait_for "Velkmoor Player Editor"
tmux_ capture-pane -p -e -S 5 -E 5 | grep -qF $'Th?rn\x0e,\x0fwick\x0eq' ||
  fail "alias without UTF-8: $(tmux_ capture-pane -p -e -S 5 -E 5 | cat -v)"
tmux_ send-keys q
wait_for "  Q) Quit"
tmux_ send-keys q
wait_for "Save changes?"
tmux_ send-keys n
expect_restored 0
echo "terminal ok"
