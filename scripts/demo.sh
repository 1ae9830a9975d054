#!/usr/bin/env bash
# Builds velkedit and opens it on a scratch copy of the bundled demo game, so
# the copy in the repository stays clean. --keep reuses the last scratch copy.
# Run by root in a clone another user owns, it builds and runs the editor
# as that user (scripts/lib/owner.sh), so nothing it makes is root's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build
source scripts/lib/owner.sh
trap give_back EXIT
claim_folders build-demo
as_owner cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELK_TESTS=OFF >/dev/null
as_owner cmake --build build-demo -j"$(nproc)" --target velkedit
scratch=build-demo/demo-game
if [ "${1:-}" != "--keep" ] || [ ! -d "$scratch" ]; then
  rm -rf "$scratch"
  as_owner cp -a examples/demo-game "$scratch"
fi
cd "$scratch"
as_owner ../velkedit
