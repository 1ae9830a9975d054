#!/usr/bin/env bash
# A game node under DOSBox (headless) holds player.dat open through one DOS
# handle and writes in place through it, 30 times about 110 ms apart, while
# the editor saves twice (play-as without a drop file, so the editor goes
# on) and once more at the quit. DOSBox keeps one host handle per DOS
# handle, so after each save the node writes into the file replaced. Every
# write must reach the live file: the counter the node writes ends at 30.
# As root the node runs as a second user (the door account, nobody).
set -euo pipefail
source "$(dirname "$0")/lib/tmux.sh"
binary=$(realpath "$1")
command -v dosbox >/dev/null || { echo "SKIP: dosbox is not installed (scripts/install-deps.sh installs it)"; exit 0; }
e2e_begin dosnode "$(mktemp -d /tmp/vnXXXXX)"

game="$dir/game"
home="$dir/home"
mkdir -p "$game" "$home"
{
  crlf " 2 " "Ann Real" "Ann" "Stick" "Rags"
  for i in 1 2 3 4; do crlf " $i "; done
  crlf " 1000 "    # BankPebbles: the node counts its last two digits up
  for i in $(seq 6 17); do crlf " $i "; done
  crlf "Bob Real" "Bob" "Club" "Hide"
  for _ in $(seq 1 17); do crlf " 0 "; done
} >"$game/player.dat"
crlf "$(date +%m-%d-%Y)" >"$game/time.dat"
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

as_node=()
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$dir"   # the node reaches the game through it
  chown -R 65534:65534 "$game" "$home"
  as_node=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
counter() { sed -n 10p "$game/player.dat" | tr -d ' \r'; }

start_session "cd '$game' && '$binary'"
wait_for "Player Editor"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$home" timeout 60 "${as_node[@]}" dosbox \
  -c "mount c $game" -c "c:" -c "NODE.COM" -c exit </dev/null >/dev/null 2>&1 &
node=$!
for _ in $(seq 1 200); do [ "$(counter)" -ge 1003 ] 2>/dev/null && break; sleep 0.05; done
[ "$(counter)" -ge 1003 ] || fail "the node did not write (counter $(counter))"

# Play-as saves; without a drop file the editor says so and goes on. A
# report of what was merged comes first when there is one.
save_by_play_as() {
  tmux_ send-keys -t e2e P
  wait_for "Are you sure you want to play as"
  tmux_ send-keys -t e2e y
  for _ in $(seq 1 200); do
    if screen_ | grep -qF "Press any key to continue..."; then tmux_ send-keys -t e2e x; fi
    screen_ | grep -qF "No dorinfo1.def or door.sys found." && break
    sleep 0.05
  done
  screen_ | grep -qF "No dorinfo1.def or door.sys found." || fail "play-as did not come back"
  tmux_ send-keys -t e2e x
  for _ in $(seq 1 100); do screen_ | grep -qF "No dorinfo1.def" || break; sleep 0.05; done
}

tmux_ send-keys -t e2e p
wait_for "Play VELK as this person"
save_by_play_as
sleep 0.7
save_by_play_as
after_second=$(counter)
wait "$node" || fail "dosbox failed"
[ "$(find "$game" -maxdepth 1 -iname player.dat | wc -l)" = 1 ] || fail "DOS made a second player file"
tmux_ send-keys -t e2e q
wait_for "Completely Reset VELK"
tmux_ send-keys -t e2e q
wait_for "Save changes?"
tmux_ send-keys -t e2e y
for _ in $(seq 1 200); do
  tmux_ has-session -t e2e 2>/dev/null || break
  if screen_ | grep -qF "Press any key to continue..."; then tmux_ send-keys -t e2e x; fi
  sleep 0.05
done

final=$(counter)
missing=$((1030 - final))
echo "[ figures  ] DOSBox node, in place through one handle: writes 30, missing $missing, asked 0, reported 0" \
  "(after the second save the live file had $((after_second - 1000)))"
[ "$final" = 1030 ] || fail "the live file has $((final - 1000)) of the node's 30 writes"
grep -qF "Bob Real" "$game/player.dat" || fail "the other player is gone"
echo "dos node ok"
