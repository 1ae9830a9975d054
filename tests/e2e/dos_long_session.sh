#!/usr/bin/env bash
# A session beside DOSBox nodes that hold player.dat open from the start
# through one DOS handle and write into it in place all along, while the
# editor saves again and again (play-as without a drop file, so the editor
# goes on), then quits with a save once the nodes are done. Each node counts
# the last two digits of its own player's BankPebbles up; after the quit
# every count must be in the live file, however many saves replaced the
# file the nodes hold. As root the nodes run as a second user (nobody).
#
# The figures are set by the environment (bench/README.md runs it longer):
# VELK_DOS_NODES (1-4, default 2), VELK_DOS_WRITES (1-99, default 60),
# VELK_DOS_TICKS (timer ticks of 55 ms between writes, default 9) and
# VELK_DOS_SAVE_EVERY (seconds between saves, default 2).
set -euo pipefail
source "$(dirname "$0")/lib/tmux.sh"
binary=$(realpath "$1")
command -v dosbox >/dev/null || { echo "SKIP: dosbox is not installed (scripts/install-deps.sh installs it)"; exit 77; }
nodes=${VELK_DOS_NODES:-2}
writes=${VELK_DOS_WRITES:-60}
ticks=${VELK_DOS_TICKS:-9}
every=${VELK_DOS_SAVE_EVERY:-2}
e2e_begin doslong "$(mktemp -d /tmp/vlXXXXX)"

game="$dir/game"
mkdir -p "$game"
{
  crlf " $nodes "
  for n in $(seq 1 "$nodes"); do
    crlf "P$n Real" "P$n" "Stick" "Rags"
    for i in 1 2 3 4; do crlf " $i "; done
    crlf " 1000 "   # BankPebbles: node n counts its last two digits up
    for i in $(seq 6 17); do crlf " $i "; done
  done
} >"$game/player.dat"
crlf "$(date +%m-%d-%Y)" >"$game/time.dat"
crlf "P1" "P2" " 1 " "hello" >"$game/messages.dat"
counter() { sed -n "$((10 + ($1 - 1) * 21))p" "$game/player.dat" | tr -d ' \r'; }

# The node of tests/e2e/dos_node.sh: open PLAYER.DAT (INT 21h 3D02h), then
# WRITES times: count the two ASCII digits at OFFSET up, seek to them
# (4200h), write them (40h), wait TICKS timer ticks; close, exit.
node_com() {
  python3 - "$1" "$writes" "$ticks" <<'PY'
import struct, sys
off, count, ticks = (int(a) for a in sys.argv[1:])
w = lambda v: struct.pack('<H', v)
code = (b'\xba' + w(0x156) + b'\xb8\x02\x3d\xcd\x21\x72\x47\x89\xc3\xbe' + w(count)
        + b'\xfe\x06' + w(0x162) + b'\x80\x3e' + w(0x162) + b'\x3a\x75\x09'
        + b'\xc6\x06' + w(0x162) + b'\x30\xfe\x06' + w(0x161)
        + b'\xb8\x00\x42\x31\xc9\xba' + w(off) + b'\xcd\x21'
        + b'\xb4\x40\xb9\x02\x00\xba' + w(0x161) + b'\xcd\x21'
        + b'\x1e\xb8\x40\x00\x8e\xd8\xa1\x6c\x00\x05' + w(ticks)
        + b'\x39\x06\x6c\x00\x75\xfa\x1f\x4e\x75\xc2'
        + b'\xb4\x3e\xcd\x21\xb8\x00\x4c\xcd\x21'
        + b'PLAYER.DAT\x00' + b'00')
assert len(code) == 0x163 - 0x100
sys.stdout.buffer.write(code)
PY
}
for n in $(seq 1 "$nodes"); do
  offset=$(( $(grep -bo ' 1000 ' "$game/player.dat" | sed -n "${n}p" | cut -d: -f1) + 3 ))
  node_com "$offset" >"$game/NODE$n.COM"
  mkdir -p "$dir/home$n"
done

as_node=()
if [ "$(id -u)" = 0 ]; then
  chmod 755 "$dir"
  chown -R 65534:65534 "$game" "$dir"/home*
  as_node=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

start_session "cd '$game' && '$binary'"
wait_for "Player Editor"
pids=()
for n in $(seq 1 "$nodes"); do
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$dir/home$n" \
    timeout $((writes * ticks / 9 + 120)) "${as_node[@]}" dosbox \
    -c "mount c $game" -c "c:" -c "NODE$n.COM" -c exit </dev/null >/dev/null 2>&1 &
  pids+=($!)
done
for n in $(seq 1 "$nodes"); do
  for _ in $(seq 1 400); do [ "$(counter "$n")" -ge 1001 ] 2>/dev/null && break; sleep 0.05; done
  [ "$(counter "$n")" -ge 1001 ] || fail "node $n did not write (counter $(counter "$n"))"
done

# Y to each question about a held file, a key after each report.
answer() {
  if screen_ | grep -qF "Save anyway? (y/N)"; then tmux_ send-keys -t e2e y; fi
  if screen_ | grep -qF "Press any key to continue..."; then tmux_ send-keys -t e2e x; fi
}
running() { for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && return 0; done; return 1; }

press p "Play VELK as this person"
saves=0
while running; do
  press P "Are you sure you want to play as"
  press y
  for _ in $(seq 1 400); do
    answer
    screen_ | grep -qF "No dorinfo1.def or door.sys found." && break
    sleep 0.05
  done
  screen_ | grep -qF "No dorinfo1.def or door.sys found." || fail "play-as did not come back"
  press x
  saves=$((saves + 1))
  for _ in $(seq 1 $((every * 20))); do running || break; sleep 0.05; done
done
for p in "${pids[@]}"; do wait "$p" || fail "dosbox failed"; done
press q "Completely Reset VELK"
press q "Save changes?"
press y
for _ in $(seq 1 400); do
  tmux_ has-session -t e2e 2>/dev/null || break
  answer
  sleep 0.05
done
tmux_ has-session -t e2e 2>/dev/null && fail "the editor did not end"

missing=0
for n in $(seq 1 "$nodes"); do missing=$((missing + 1000 + writes - $(counter "$n"))); done
echo "[ figures  ] $nodes DOSBox nodes holding player.dat all along, $saves saves:" \
  "writes $((nodes * writes)), missing $missing, asked $saves, reported 0"
[ "$missing" = 0 ] || fail "$missing of the nodes' writes are not in the live file"
echo "dos long session ok"
