#!/usr/bin/env bash
# Installs what is missing, builds the program twice (plain with warnings as
# errors, and under AddressSanitizer + UndefinedBehaviorSanitizer), runs
# every test in both and each fuzz target for a bounded time (beside the
# sanitizer stage). The plain build's tests include the end-to-end runs,
# the lint of the manual and lintian on the Debian package. Every stage
# runs even when one before it failed; the summary at the end names each
# stage's result and every test skipped, with its reason.
#
# Run by root in a clone another user owns, it builds as that user and
# gives back what its root steps made (scripts/lib/owner.sh); the tests run
# as root, since some of them need a second user.
#
# VELK_TIME_FACTOR stretches the limits of the end-to-end runs and of ctest;
# by default it is measured here from the machine's load. VELK_FUZZ_SECONDS
# is each fuzz target's time (30); VELK_JOBS how many compilers and tests run
# at once (every core).
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1
source scripts/lib/owner.sh
trap give_back EXIT

jobs=${VELK_JOBS:-$(nproc)}
export VELK_JOBS=$jobs
cores=$(nproc)
if [ -z "${VELK_TIME_FACTOR:-}" ]; then
  # 1 on an idle machine, one more for each machine's worth of waiting work.
  load=$(cut -d' ' -f1 /proc/loadavg)
  VELK_TIME_FACTOR=$((1 + (${load%.*} + cores - 1) / cores))
fi
export VELK_TIME_FACTOR
limit=$((300 * VELK_TIME_FACTOR))
echo "time factor $VELK_TIME_FACTOR (load $(cut -d' ' -f1-3 /proc/loadavg) on $cores cores): ctest limit $limit s a test"

claim_folders build build-asan build-fuzz
results=()
failed=0
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "=== $name"
  if "$@"; then
    results+=("passed  $name ($((SECONDS - start)) s)")
  else
    results+=("FAILED  $name ($((SECONDS - start)) s)")
    failed=1
  fi
}

# BUILD_DIR BUILD_TYPE SANITIZE CTEST_ARGS...: configures and builds as the
# owner, tests as the caller, results in BUILD_DIR/ctest.xml.
build_and_test() {
  local build=$1 type=$2 sanitize=$3
  shift 3
  rm -f "$build/ctest.xml"
  as_owner cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="$type" -DVELK_SANITIZE="$sanitize" -DVELK_WERROR=ON \
    -DVELK_TESTS=ON >/dev/null &&
    as_owner cmake --build "$build" -j"$jobs" &&
    (cd "$build" && ctest --output-on-failure -j"$jobs" --timeout "$limit" --output-junit "$PWD/ctest.xml" "$@")
}

stage "plain build and tests" build_and_test build RelWithDebInfo OFF

# The fuzzing uses a few cores for a fixed time: beside the sanitizer build.
mkdir -p build-fuzz && claim_folders build-fuzz
fuzz_start=$SECONDS
bash scripts/fuzz.sh "${VELK_FUZZ_SECONDS:-30}" >build-fuzz/test-sh.log 2>&1 &
fuzz=$!

sanitized() (
  export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
  build_and_test build-asan Debug ON -LE e2e
)
stage "sanitizer build and tests" sanitized

echo "=== fuzzing (${VELK_FUZZ_SECONDS:-30} s a target)"
wait "$fuzz"
fuzz_status=$?
cat build-fuzz/test-sh.log
if [ "$fuzz_status" = 0 ]; then
  results+=("passed  fuzzing (ended $((SECONDS - fuzz_start)) s after it began)")
else
  results+=("FAILED  fuzzing (ended $((SECONDS - fuzz_start)) s after it began)")
  failed=1
fi

echo
echo "=== summary"
printf '%s\n' "${results[@]}"
python3 scripts/skip_summary.py build/ctest.xml build-asan/ctest.xml || failed=1
exit "$failed"
