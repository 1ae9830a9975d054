#!/usr/bin/env bash
# Generates a messages.dat of about 100 MB, a third of it addressed to the
# alias that is purged, and compares the purge with cp on the same file.
set -euo pipefail
driver=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 - "$dir/messages.dat" <<'PY'
import sys
target = 100 * 1024 * 1024
aliases = [b"Gone", b"Thornwick", b"Nightjar"]
chunk = []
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
bytes=$(stat -c %s "$dir/messages.dat")
sync
start=$(date +%s.%N)
cp "$dir/messages.dat" "$dir/copy.dat"
sync
cp_seconds=$(echo "$(date +%s.%N) - $start" | bc)
rm "$dir/copy.dat"
out=$("$driver" "$dir" Gone)
purge_seconds=$(awk '/purge_seconds/ {print $2}' <<<"$out")
rss=$(awk '/peak_rss_kib/ {print $2}' <<<"$out")
printf "file %d bytes, cp %.3f s, purge %.3f s (%.2f x cp), peak RSS %d KiB, left %d bytes\n" \
  "$bytes" "$cp_seconds" "$purge_seconds" "$(echo "$purge_seconds / $cp_seconds" | bc -l)" "$rss" \
  "$(stat -c %s "$dir/messages.dat")"
