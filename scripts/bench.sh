#!/usr/bin/env bash
# Builds the benchmarks in Release and prints the figures: the record file
# and data file costs, the message purge against cp, and the bytes the
# terminal receives per key, and time and peak memory on hostile input.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELK_BENCH=ON -DVELK_WERROR=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target velk_bench purge_driver velkedit

echo "== record and data files"
build-bench/bench/velk_bench --benchmark_min_time=0.2

echo "== message purge (100 MB)"
bash bench/purge.sh build-bench/bench/purge_driver

echo "== bytes to the terminal per key"
python3 bench/pty_bytes.py build-bench/velkedit examples/demo-game xterm-256color tmux-256color ansi:24

echo "== start-up"
python3 bench/startup.py build-bench/velkedit

echo "== hostile input: import, start-up and save"
python3 bench/hostile_input.py build-bench/velkedit
