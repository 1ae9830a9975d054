#!/usr/bin/env bash
# The purge with 1, 10, 100 and 908 aliases deleted in one save, on tmpfs:
# a messages.dat of about 100 MB addressed to 908 players who stay, and to
# one who goes (a third of the messages), with text lines of many lengths. The other aliases deleted have no
# messages, so every run drops the same messages and writes the same file:
# what differs is only how many aliases each line is looked up among. The
# aliases deleted start with every capital letter in turn, as a roster's do,
# so no first letter tells a line apart from all of them. Each
# figure is the median of seven runs, the four sizes taking turns.
set -euo pipefail
driver=$1
runs=7
shm=$(mktemp -d /dev/shm/velk-purge-aliases-XXXXXX)
trap 'rm -rf "$shm"' EXIT

python3 - "$shm/original.dat" <<'PY'
import sys
target = 100 * 1024 * 1024
size = 0
i = 0
with open(sys.argv[1], "wb") as out:
    while size < target:
        alias = b"Bone Player 1" if i % 3 == 0 else b"Player %d" % (i % 908 + 1)
        # Lines of every length from 5 to 24: many as long as an alias.
        text = [b"Line " + b"x" * ((i + j) % 20) for j in range(i % 7 + 1)]
        block = b"\r\n".join([alias, b"Sender %d" % (i % 50), b" %d " % len(text)] + text) + b"\r\n"
        if i % 11 == 0:
            block += b"fBone Player 1\r\n"
        out.write(block)
        size += len(block)
        i += 1
PY

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
counts=(1 10 100 908)
declare -A times
for _ in $(seq $runs); do
  for n in "${counts[@]}"; do
    rm -rf "$shm/velkbak"
    cp "$shm/original.dat" "$shm/messages.dat"
    mapfile -t aliases < <(seq 1 "$n" | awk '{ printf "%c%s %d\n", 65 + $1 % 26, "one Player", $1 }')
    out=$("$driver" "$shm" "${aliases[@]}")
    times[$n]+="$(awk '/purge_seconds/ {print $2}' <<<"$out") "
  done
done
one=$(tr ' ' '\n' <<<"${times[1]}" | grep . | median)
for n in "${counts[@]}"; do
  m=$(tr ' ' '\n' <<<"${times[$n]}" | grep . | median)
  printf "tmpfs %d bytes, %3d aliases deleted: purge %.3f s, %.2f x one deleted, left %d bytes\n" \
    "$(stat -c %s "$shm/original.dat")" "$n" "$m" "$(echo "$m / $one" | bc -l)" "$(stat -c %s "$shm/messages.dat")"
done
