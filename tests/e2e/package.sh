#!/usr/bin/env bash
# The Debian package builds, installs into a scratch root, and the installed
# program answers --version; the man page and README come along.
set -euo pipefail
binary=$1
build=$(dirname "$binary")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
deb=$(ls "$scratch"/out/velkedit_*.deb)
dpkg-deb -f "$deb" Depends | grep -q libtinfo6 || { echo "no tinfo dependency"; exit 1; }
dpkg-deb -x "$deb" "$scratch/root"
"$scratch/root/usr/bin/velkedit" --version | grep -qx "velkedit [0-9.]*"
test -s "$scratch/root/usr/share/man/man1/velkedit.1.gz"
zcat "$scratch/root/usr/share/man/man1/velkedit.1.gz" | grep -q "^.SH EXIT STATUS"
test -s "$scratch/root/usr/share/doc/velkedit/README.md"
echo "package ok: $(basename "$deb")"
