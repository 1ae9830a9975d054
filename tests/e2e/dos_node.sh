#!/usr/bin/env bash
# Two game nodes under DOSBox (headless), each holding a file open through
# one DOS handle, 30 writes about 110 ms apart: one writes in place into
# player.dat, one appends messages to messages.dat. Meanwhile the editor
# deletes a player and saves twice (play-as without a drop file, so the
# editor goes on; the first save purges messages.dat) and once more at the
# quit. DOSBox keeps one host handle per DOS handle, so after each save the
# nodes write into the files replaced. Every write must reach the live
# files: the counter the first node writes ends at 30, and the second
# node's 30 messages are each in messages.dat once, in order. As root the
# nodes run as a second user (the door account, nobody).
set -euo pipefail
source "$(dirname "$0")/lib/tmux.sh"
binary=$(realpath "$1")
have_program dosbox || e2e_skip "dosbox is not installed (scripts/install-deps.sh installs it)"
e2e_begin dosnode "$(mktemp -d /tmp/vnXXXXX)"

game="$dir/game"
home="$dir/home"
mkdir -p "$game" "$home/a"
{
  crlf " 2 " "Ann Real" "Ann" "Stick" "Rags"
  for i in 1 2 3 4; do crlf " $i "; done
  crlf " 1000 "    # BankPebbles: the node counts its last two digits up
  for i in $(seq 6 17); do crlf " $i "; done
  crlf "Bob Real" "Bob" "Club" "Hide"
  for _ in $(seq 1 17); do crlf " 0 "; done
} >"$game/player.dat"
crlf "$(date +%m-%d-%Y)" >"$game/time.dat"
crlf "Bob" "Ann" " 1 " "to Bob" "Ann" "Cid" " 1 " "to Ann" >"$game/messages.dat"
# Where the two digits stand: after the count line, four texts, four
# numbers and " 10" of the fifth.
offset=$(( $(head -c 2000 "$game/player.dat" | grep -bo ' 1000 ' | head -1 | cut -d: -f1) + 3 ))

# The node: open PLAYER.DAT for reading and writing (INT 21h 3D02h), then
# 30 times: count the two ASCII digits up, seek to them (4200h), write them
# (40h), wait two timer ticks; close (3Eh), exit (4C00h). Hand-assembled
# for offset 100h.
python3 - "$offset" >"$game/NODE.COM" <<'PY'
import struct, sys
off = int(sys.argv[1])
w = lambda v: struct.pack('<H', v)
code = (b'\xba' + w(0x156) + b'\xb8\x02\x3d\xcd\x21\x72\x47\x89\xc3\xbe\x1e\x00'
        + b'\xfe\x06' + w(0x162) + b'\x80\x3e' + w(0x162) + b'\x3a\x75\x09'
        + b'\xc6\x06' + w(0x162) + b'\x30\xfe\x06' + w(0x161)
        + b'\xb8\x00\x42\x31\xc9\xba' + w(off) + b'\xcd\x21'
        + b'\xb4\x40\xb9\x02\x00\xba' + w(0x161) + b'\xcd\x21'
        + b'\x1e\xb8\x40\x00\x8e\xd8\xa1\x6c\x00\x05\x02\x00'
        + b'\x39\x06\x6c\x00\x75\xfa\x1f\x4e\x75\xc2'
        + b'\xb4\x3e\xcd\x21\xb8\x00\x4c\xcd\x21'
        + b'PLAYER.DAT\x00' + b'00')
assert len(code) == 0x163 - 0x100
sys.stdout.buffer.write(code)
PY
# The appender: the same loop, but it seeks to the end (4202h) and writes a
# message of 21 bytes, "Ann", "Node", " 1 ", "#NN", counting NN up.
python3 - >"$game/APPEND.COM" <<'PY'
import struct, sys
w = lambda v: struct.pack('<H', v)
code = (b'\xba' + w(0x155) + b'\xb8\x02\x3d\xcd\x21\x72\x46\x89\xc3\xbe\x1e\x00'
        + b'\xfe\x06' + w(0x174) + b'\x80\x3e' + w(0x174) + b'\x3a\x75\x09'
        + b'\xc6\x06' + w(0x174) + b'\x30\xfe\x06' + w(0x173)
        + b'\xb8\x02\x42\x31\xc9\x31\xd2\xcd\x21'
        + b'\xb4\x40\xb9\x15\x00\xba' + w(0x162) + b'\xcd\x21'
        + b'\x1e\xb8\x40\x00\x8e\xd8\xa1\x6c\x00\x05\x02\x00'
        + b'\x39\x06\x6c\x00\x75\xfa\x1f\x4e\x75\xc3'
        + b'\xb4\x3e\xcd\x21\xb8\x00\x4c\xcd\x21'
        + b'MESSAGES.DAT\x00' + b'Ann\r\nNode\r\n 1 \r\n#00\r\n')
assert len(code) == 0x177 - 0x100
sys.stdout.buffer.write(code)
PY

as_node=()
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$dir"   # the node reaches the game through it
  mkdir -p "$home/a"
  chown -R 65534:65534 "$game" "$home"
  as_node=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
counter() { sed -n 10p "$game/player.dat" | tr -d ' \r'; }

start_session "cd '$game' && '$binary'"
wait_for "Player Editor"
# Runs a .COM of the game directory in a DOSBox of its own.
run_node() {
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$2" timeout "$(scaled 60)" "${as_node[@]}" dosbox \
    -c "mount c $game" -c "c:" -c "$1" -c exit </dev/null >/dev/null 2>&1
}
run_node NODE.COM "$home" &
node=$!
run_node APPEND.COM "$home/a" &
appender=$!
for _ in $(seq 1 200); do [ "$(counter)" -ge 1003 ] 2>/dev/null && break; sleep 0.05; done
[ "$(counter)" -ge 1003 ] || fail "the node did not write (counter $(counter))"

# The question before a save that replaces a file a node holds open: yes,
# once for each file, each answer waited for.
answer_held() {
  local line
  screen_ | grep -qF "Save anyway? (y/N)" || return 0
  line=$(screen_ | grep -F " open: " | head -n 1)
  press y
  for _ in $(seq 1 100); do screen_ | grep -qF "$line" || return 0; sleep 0.02; done
  fail "the question stayed on the screen: $line"
}

# Play-as saves; without a drop file the editor says so and goes on. A
# report of what was merged comes first when there is one.
save_by_play_as() {
  press P "Are you sure you want to play as"
  press y
  for _ in $(seq 1 200); do
    answer_held
    if screen_ | grep -qF "Press any key to continue..."; then tmux_ send-keys -t e2e x; fi
    screen_ | grep -qF "No dorinfo1.def or door.sys found." && break
    sleep 0.05
  done
  screen_ | grep -qF "No dorinfo1.def or door.sys found." || fail "play-as did not come back"
  press x
  for _ in $(seq 1 100); do screen_ | grep -qF "No dorinfo1.def" || break; sleep 0.05; done
}

press p "Play VELK as this person"
press Right "Bob Real"
press '!' "Are you sure you want to delete"
press y "Ann Real"
save_by_play_as
sleep 0.7
save_by_play_as
after_second=$(counter)
wait "$node" || fail "dosbox failed (node)"
wait "$appender" || fail "dosbox failed (appender)"
[ "$(find "$game" -maxdepth 1 -iname player.dat | wc -l)" = 1 ] || fail "DOS made a second player file"
press q "Completely Reset VELK"
press q "Save changes?"
press y
for _ in $(seq 1 200); do
  tmux_ has-session -t e2e 2>/dev/null || break
  answer_held
  if screen_ | grep -qF "Press any key to continue..."; then tmux_ send-keys -t e2e x; fi
  sleep 0.05
done

final=$(counter)
missing=$((1030 - final))
echo "[ figures  ] DOSBox node, in place through one handle: writes 30, missing $missing, asked 0, reported 0" \
  "(after the second save the live file had $((after_second - 1000)))"
[ "$final" = 1030 ] || fail "the live file has $((final - 1000)) of the node's 30 writes"
grep -qF "Bob Real" "$game/player.dat" && fail "the player deleted is back"
messages=$(tr -d '\r' <"$game/messages.dat")
got=$(grep '^#' <<<"$messages" | tr '\n' ' ')
want=$(for i in $(seq -w 1 30); do printf '#%s ' "$i"; done)
echo "[ figures  ] DOSBox node appending to messages.dat: writes 30, missing" \
  "$((30 - $(grep -c '^#' <<<"$messages"))), asked 0, reported 0"
[ "$got" = "$want" ] || fail "the node's messages in messages.dat: $got"
grep -qx "to Bob" <<<"$messages" && fail "the deleted player's message is left"
grep -qx "to Ann" <<<"$messages" || fail "Ann's message is gone"
echo "dos node ok"
