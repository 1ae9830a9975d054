#!/usr/bin/env bash
# The manual passes mandoc's lint at every level, style included (a date
# such as 2026-12-22, text lines of at most 80 bytes), and no line of its
# source, requests included, is longer than 80 characters.
set -euo pipefail
page=$1/doc/velkedit.1
command -v mandoc >/dev/null || { echo "FAIL: mandoc is needed (scripts/install-deps.sh installs it)"; exit 1; }
if ! out=$(mandoc -Tlint "$page" 2>&1) || [ -n "$out" ]; then
  echo "$out"
  echo "FAIL: mandoc -Tlint $page"
  exit 1
fi
long=$(LC_ALL=C.UTF-8 awk 'length > 80 { print FILENAME ":" FNR ": " length " characters" }' "$page")
[ -z "$long" ] || { echo "$long"; echo "FAIL: lines over 80 characters"; exit 1; }
echo "manual ok"
