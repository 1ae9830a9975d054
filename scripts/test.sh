#!/usr/bin/env bash
# Builds the program twice (plain with warnings as errors, and under
# AddressSanitizer + UndefinedBehaviorSanitizer), runs every test in both and
# each fuzz target for a bounded time. The plain build's tests include the
# end-to-end runs, the lint of the manual and lintian on the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELK_WERROR=ON -DVELK_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

# Each fuzz target for a bounded time (clang, with ASan and UBSan).
bash scripts/fuzz.sh "${VELK_FUZZ_SECONDS:-30}"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVELK_WERROR=ON -DVELK_SANITIZE=ON -DVELK_TESTS=ON >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs" -LE e2e)
