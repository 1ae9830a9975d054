#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian machine: as
# root directly, as another user through sudo; without either it names what
# is missing and how to install it.
set -euo pipefail
# "build" is enough to build, run and package the editor (file and dpkg-dev
# compute the package's dependencies); the default adds what the tests, the
# fuzzing and the benchmarks use.
packages=(cmake g++ make pkg-config libncurses-dev nlohmann-json3-dev libcli11-dev file dpkg-dev)
if [ "${1:-}" != build ]; then
  packages+=(libgtest-dev libgmock-dev libvterm-dev locales tmux strace procps python3 clang libclang-rt-14-dev
    libbenchmark-dev bc dosbox lintian mandoc time util-linux git)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them as root with: apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing ${missing[*]} through sudo" >&2
  as_root=(sudo --preserve-env=DEBIAN_FRONTEND)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q "${missing[@]}"
