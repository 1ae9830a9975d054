#!/usr/bin/env bash
# --help and --version answer without the screen or any file; anything else
# is a usage error with status 2. None of them touches the current directory.
set -euo pipefail
binary=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "FAIL: $*"; exit 1; }

out=$("$binary" --help </dev/null) || fail "--help exit status $?"
grep -q "Usage: velkedit" <<<"$out" || fail "--help prints no usage"
grep -q "velkedit(1)" <<<"$out" || fail "--help does not name the manual"

out=$("$binary" --version </dev/null) || fail "--version exit status $?"
[[ $out =~ ^velkedit\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed: $out"

for args in "--bogus" "extra" "--help extra"; do
  set +e
  # shellcheck disable=SC2086
  "$binary" $args </dev/null >stdout.txt 2>stderr.txt
  status=$?
  set -e
  [ $status -eq 2 ] || fail "'$args' exited with $status"
  [ ! -s stdout.txt ] || fail "'$args' wrote to standard output"
  grep -q "Usage: velkedit" stderr.txt || fail "'$args' printed no usage on standard error"
  rm stdout.txt stderr.txt
done
[ -z "$(ls -A)" ] || fail "the directory was touched: $(ls -A)"
echo "command line ok"
