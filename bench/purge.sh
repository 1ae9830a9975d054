#!/usr/bin/env bash
# The message purge against a durable copy of the same file (cp, then an
# fsync of the copy), on the local disk and on tmpfs, in the same run: a
# messages.dat of about 100 MB, a third of it addressed to the alias that is
# purged. Each figure is the median of nine runs, the two taking turns, with
# the best runs beside it; the purge's peak resident memory is that of the
# whole process. The copy is the file the purge then works on.
set -euo pipefail
driver=$1
runs=9
disk=$(mktemp -d "${TMPDIR:-/var/tmp}/velk-purge-XXXXXX")
shm=$(mktemp -d /dev/shm/velk-purge-XXXXXX)
trap 'rm -rf "$disk" "$shm"' EXIT

generate() {
  python3 - "$1" <<'PY'
import sys
target = 100 * 1024 * 1024
aliases = [b"Gone", b"Thornwick", b"Nightjar"]
size = 0
i = 0
with open(sys.argv[1], "wb") as out:
    while size < target:
        alias = aliases[i % 3]
        text = [b"Line %d of a message, with a comma, and \"quotes\"" % j for j in range(i % 7 + 1)]
        block = b"\r\n".join([alias, b"Sender", b" %d " % len(text)] + text) + b"\r\n"
        if i % 11 == 0:
            block += b"fGone\r\n"
        out.write(block)
        size += len(block)
        i += 1
PY
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

measure() {
  local dir=$1 where=$2 cps=() purges=() rss=0 out start
  generate "$dir/original.dat"
  # The two alternate, so a change in the machine's load meets both alike.
  for _ in $(seq $runs); do
    rm -f "$dir/copy.dat" "$dir/messages.dat"
    rm -rf "$dir/velkbak"
    sync "$dir/original.dat"
    start=$(date +%s.%N)
    cp "$dir/original.dat" "$dir/copy.dat" && sync "$dir/copy.dat"
    cps+=("$(echo "$(date +%s.%N) - $start" | bc)")
    mv "$dir/copy.dat" "$dir/messages.dat"
    out=$("$driver" "$dir" Gone)
    purges+=("$(awk '/purge_seconds/ {print $2}' <<<"$out")")
    rss=$(awk -v r="$rss" '/peak_rss_kib/ { print ($2 > r ? $2 : r) }' <<<"$out")
  done
  local cp_s purge_s cp_min purge_min
  cp_s=$(printf '%s\n' "${cps[@]}" | median)
  purge_s=$(printf '%s\n' "${purges[@]}" | median)
  cp_min=$(printf '%s\n' "${cps[@]}" | sort -g | head -1)
  purge_min=$(printf '%s\n' "${purges[@]}" | sort -g | head -1)
  printf "%-5s %d bytes: durable cp %.3f s, purge %.3f s: %.2f x (best runs %.3f / %.3f s: %.2f x), peak RSS %d KiB, left %d bytes\n" \
    "$where" "$(stat -c %s "$dir/original.dat")" "$cp_s" "$purge_s" "$(echo "$purge_s / $cp_s" | bc -l)" \
    "$cp_min" "$purge_min" "$(echo "$purge_min / $cp_min" | bc -l)" "$rss" "$(stat -c %s "$dir/messages.dat")"
}

measure "$disk" "disk"
measure "$shm" "tmpfs"
