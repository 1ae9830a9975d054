#!/usr/bin/env bash
# Builds velkedit and opens it on a scratch copy of the bundled demo game, so
# the copy in the repository stays clean. --keep reuses the last scratch copy.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELK_TESTS=OFF >/dev/null
cmake --build build-demo -j"$(nproc)" --target velkedit
scratch=build-demo/demo-game
if [ "${1:-}" != "--keep" ] || [ ! -d "$scratch" ]; then
  rm -rf "$scratch"
  cp -a examples/demo-game "$scratch"
fi
cd "$scratch"
exec ../velkedit
