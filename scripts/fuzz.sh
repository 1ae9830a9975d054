#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (address and undefined
# behaviour sanitizers) in their own build directory and runs each for a
# bounded time, several at once.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default 30); TARGET names such as record_reader (default
# every fuzz/*_fuzz.cpp). Each target starts from its seed corpus
# fuzz/corpus/<target>/ plus what earlier runs found in
# build-fuzz/corpus/<target>/, so longer or repeated runs go deeper
# (scripts/fuzz.sh 3600 for an hour each). An input that crashes, hangs
# (10 s), leaks or breaks a target's checks is kept in build-fuzz/findings/
# and the script exits 1; otherwise 0. FUZZ_BUILD_DIR and FUZZ_JOBS
# override the build directory and how many targets run at once, VELK_JOBS
# how many compilers build them (every core).
set -euo pipefail
cd "$(dirname "$0")/.."
# Root in another user's clone fuzzes as that user (scripts/lib/owner.sh).
source scripts/lib/owner.sh
claim_folders "${FUZZ_BUILD_DIR:-build-fuzz}"
become_owner scripts/fuzz.sh "$@"
rm -f "$owner_marker"

seconds=${1:-30}
shift || true
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2
  exit 2
fi
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name%_fuzz}")
  done
fi

if ! command -v clang++ >/dev/null; then
  echo "scripts/fuzz.sh needs clang++ and libclang-rt-14-dev (scripts/install-deps.sh installs them)" >&2
  exit 2
fi

build=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${FUZZ_JOBS:-$(nproc)}
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELK_FUZZ=ON -DVELK_TESTS=OFF >/dev/null
cmake --build "$build" -j"${VELK_JOBS:-$(nproc)}" --target "${targets[@]/%/_fuzz}" >/dev/null

mkdir -p "$build/findings" "$build/logs"

run_target() {
  local t=$1
  local extra=()
  # Keys are a few events long; long inputs only slow the decoder down.
  [ "$t" = key_decoder ] && extra+=(-max_len=256)
  mkdir -p "$build/corpus/$t"
  local rc=0
  "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t-" "${extra[@]}" \
    "$build/corpus/$t" "fuzz/corpus/$t" >"$build/logs/$t.log" 2>&1 || rc=$?
  echo "$rc" >"$build/logs/$t.rc"
}

echo "fuzzing ${#targets[@]} targets for ${seconds} s each, ${jobs} at a time"
running=0
for t in "${targets[@]}"; do
  if [ ! -d "fuzz/corpus/$t" ]; then
    echo "no seed corpus fuzz/corpus/$t" >&2
    exit 2
  fi
  run_target "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-16s %12s %10s  %s\n' target runs "execs/s" result
for t in "${targets[@]}"; do
  log="$build/logs/$t.log"
  rc=$(cat "$build/logs/$t.rc")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ "$rc" = 0 ]; then
    result="no findings"
  else
    result="FINDING (exit $rc), log $log"
    status=1
  fi
  printf '%-16s %12s %10s  %s\n' "$t" "${runs:-?}" "${rate:-?}" "$result"
done

if [ "$status" -ne 0 ]; then
  for t in "${targets[@]}"; do
    [ "$(cat "$build/logs/$t.rc")" = 0 ] && continue
    echo
    echo "=== $t"
    grep -E '^\*\*\* finding|ERROR:|SUMMARY:|Test unit written|^    #[0-9] ' "$build/logs/$t.log" | head -30 || true
    echo "reproduce: $build/fuzz/${t}_fuzz <the file named above>"
  done
fi
exit "$status"
