#!/usr/bin/env bash
# With DOSBox hidden (/dev/null bound over it in a mount namespace of this
# script's own), the runs that need it report themselves skipped (exit 77,
# with the reason) instead of failing or passing untested; and the test
# command's summary names such skips and, with CI=true, fails on one that
# .ci/run does not allow.
set -euo pipefail
binary=$(realpath "$1")
source_dir=$(realpath "$2")
dosbox=$(command -v dosbox) || { echo "SKIPPED: dosbox is not installed, so there is none to hide"; exit 77; }
if ! unshare --mount --propagation private true 2>/dev/null; then
  echo "SKIPPED: no mount namespace (unshare --mount needs root)"
  exit 77
fi
fail() {
  echo "FAIL: $*"
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

unshare --mount --propagation private bash -c '
  mount --bind /dev/null "$1" || exit 3
  shift
  for run in batch_in_dos held_in_dos dos_node; do
    status=0
    bash "$2/tests/e2e/$run.sh" "$1" "$2" >"$3/$run.out" 2>&1 || status=$?
    echo "$status" >"$3/$run.status"
  done' hide "$dosbox" "$binary" "$source_dir" "$work" || fail "could not hide dosbox"
for run in batch_in_dos held_in_dos dos_node; do
  [ "$(cat "$work/$run.status")" = 77 ] || fail "$run without DOSBox ended $(cat "$work/$run.status"): $(cat "$work/$run.out")"
  grep -qF "SKIPPED: dosbox is not installed" "$work/$run.out" || fail "$run gave no reason: $(cat "$work/$run.out")"
done
command -v dosbox >/dev/null || fail "dosbox is hidden outside the namespace too"

# The summary, on ctest's JUnit record of a run with such skips.
cat >"$work/ctest.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="velk" tests="4" failures="1" disabled="0" skipped="2">
  <testcase name="e2e_dos_node" classname="e2e_dos_node" time="0.1" status="notrun">
    <skipped message="SKIP_RETURN_CODE=77"/>
    <system-out>SKIPPED: dosbox is not installed (scripts/install-deps.sh installs it)</system-out>
  </testcase>
  <testcase name="DeletePlayer.Memory" classname="DeletePlayer.Memory" time="0.1" status="notrun">
    <skipped message="Skipped"/>
    <system-out>tests/roster/delete_player_test.cpp:424: Skipped
the sanitizer's quarantine keeps freed blocks resident
[  SKIPPED ] DeletePlayer.Memory (0 ms)</system-out>
  </testcase>
  <testcase name="e2e_held_open" classname="e2e_held_open" time="0.1" status="run">
    <system-out>SKIPPED (part): the node as another user needs root (run as sysop); the node runs as this user
held ok</system-out>
  </testcase>
  <testcase name="e2e_terminal" classname="e2e_terminal" time="0.1" status="fail">
    <failure message="Failed"/>
    <system-out>FAIL: something</system-out>
  </testcase>
</testsuite>
XML
summary=$source_dir/scripts/skip_summary.py
out=$(CI= python3 "$summary" "$work/ctest.xml") || fail "a skip failed the summary outside CI: $out"
for line in "3 skipped" "e2e_dos_node (skipped): dosbox is not installed" \
  "DeletePlayer.Memory (skipped): the sanitizer's quarantine" "e2e_held_open (part skipped): the node as another user"; do
  grep -qF "$line" <<<"$out" || fail "the summary lacks '$line': $out"
done
! grep -qF e2e_terminal <<<"$out" || fail "a failed test counted as skipped: $out"
status=0
out=$(CI=true VELK_CI_MAY_SKIP="the sanitizer's quarantine" python3 "$summary" "$work/ctest.xml") || status=$?
[ "$status" = 1 ] || fail "with CI=true a skip .ci/run does not name passed: $out"
grep -qF "e2e_dos_node (skipped): dosbox is not installed (scripts/install-deps.sh installs it)  <- not allowed" <<<"$out" ||
  fail "the summary does not mark the refused skip: $out"
! grep -qF "quarantine keeps freed blocks resident  <-" <<<"$out" || fail "an allowed skip was refused: $out"
allowed=$(printf '%s\n' "the sanitizer's quarantine" "dosbox is not installed" "the node as another user")
CI=true VELK_CI_MAY_SKIP=$allowed python3 "$summary" "$work/ctest.xml" >/dev/null || fail "allowed skips failed the run"
echo "ok: without DOSBox its runs are skipped with the reason; the summary names skips and CI refuses them"
