#!/usr/bin/env bash
# The manual names the export's player columns and the fields a bulletin
# ranks by as the program knows them: the CSV header's columns are the
# manual's, and --by takes exactly the manual's fields of them.
set -euo pipefail
export LANG=C.UTF-8
binary=$(realpath "$1")
source_dir=$(realpath "$2")
page=$source_dir/doc/velkedit.1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cp -r "$source_dir/examples/demo-game" "$dir/game"

# The names set in bold (.B, .BR, .RB) in the lines from /$1/ to /$2/ of the manual.
bold_names() {
  sed -n "/$1/,/$2/p" "$page" | sed -n 's/^\.B[R]\{0,1\} \([^ ]*\).*/\1/p; s/^\.RB ( \([^ ]*\).*/\1/p' | sort
}

"$binary" -C "$dir/game" export players --format csv >"$dir/players.csv" || fail "export players --format csv"
columns=$(head -1 "$dir/players.csv" | tr -d '\r' | tr , '\n' | sort)
documented=$(bold_names '^Players are an array' '^Texts are UTF-8')
[ -n "$documented" ] || fail "no player columns found in $page"
[ "$columns" = "$documented" ] ||
  fail "the CSV columns and the manual's differ:$(diff <(echo "$documented") <(echo "$columns") | sed 's/^/ /')"

ranked=$(bold_names '^\.BI \\-\\-by " field"' 'in any letter case')
[ -n "$ranked" ] || fail "no --by fields found in $page"
for column in $columns; do
  if "$binary" -C "$dir/game" export players --format text --by "$column" >/dev/null 2>"$dir/err.txt"; then
    grep -qx "$column" <<<"$ranked" || fail "--by $column works but the manual does not name it"
  else
    grep -qx "$column" <<<"$ranked" && fail "--by $column, named in the manual, fails: $(cat "$dir/err.txt")"
  fi
done
echo "manual player fields ok"
