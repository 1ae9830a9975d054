#!/usr/bin/env bash
# Builds the benchmarks in Release and prints the figures: the record file
# and data file costs, the message purge against cp, the bytes the terminal
# receives per key and for keys held down over a slow line, time and peak
# memory on hostile input, and the change log's cost.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Root in another user's clone leaves nothing there root's (scripts/lib/owner.sh).
source scripts/lib/owner.sh
trap give_back EXIT
claim_folders build-bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELK_BENCH=ON -DVELK_WERROR=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target velk_bench purge_driver ansi_shortest velkedit

echo "== record and data files"
build-bench/bench/velk_bench --benchmark_min_time=0.2

echo "== message purge (100 MB)"
bash bench/purge.sh build-bench/bench/purge_driver
bash bench/purge_aliases.sh build-bench/bench/purge_driver

echo "== bytes to the terminal per key"
python3 bench/pty_bytes.py build-bench/velkedit examples/demo-game xterm-256color tmux-256color ansi:24

echo "== TERM=ansi against a search for the fewest bytes"
build-bench/bench/ansi_shortest examples/demo-game

echo "== held keys over a 960 B/s line"
python3 bench/held_keys.py build-bench/velkedit

echo "== start-up"
python3 bench/startup.py build-bench/velkedit

echo "== hostile input: import, start-up and save"
python3 bench/hostile_input.py build-bench/velkedit

echo "== the change log: a one-field save against a durable write, velkedit log"
python3 bench/change_log.py build-bench/velkedit
