#!/usr/bin/env bash
# The Debian package: lintian finds nothing down to its informational tags
# (hardening, stripping, copyright, changelog, description); the package
# depends on the libraries the program links; unpacked, the program answers
# --version and the manual, README, changelog and copyright come along, all
# of the same version.
# Without dpkg-shlibdeps, packaging stops instead of making a package that
# depends on nothing.
set -euo pipefail
binary=$1
source_dir=$2
build=$(dirname "$binary")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v lintian >/dev/null || fail "lintian is needed (scripts/install-deps.sh installs it)"
# Only an optimised build has the checked libc calls lintian looks for: any
# other is no package to hand out, so there is nothing to judge.
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
case "$build_type" in
  Release | RelWithDebInfo | MinSizeRel) ;;
  *) echo "SKIPPED: a $build_type build is not built as a package is (no _FORTIFY_SOURCE for lintian to find)"; exit 77 ;;
esac

(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack"; }
deb=$(ls "$scratch"/out/velkedit_*.deb)

lintian --display-info --fail-on error,warning,info "$deb" >"$scratch/lintian.txt" 2>&1 ||
  { cat "$scratch/lintian.txt"; fail "lintian"; }
dpkg-deb -f "$deb" Depends | grep -q libtinfo6 || fail "no tinfo dependency: $(dpkg-deb -f "$deb" Depends)"

root="$scratch/root"
doc="$root/usr/share/doc/velkedit"
dpkg-deb -x "$deb" "$root"
zcat "$doc/README.md.gz" | cmp -s - "$source_dir/README.md" || fail "README"

# The changelog's latest entry and the manual's footer name the version
# being packaged.
version=$(dpkg-deb -f "$deb" Version)
zcat "$doc/changelog.gz" >"$scratch/changelog"
logged=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)
[ "$logged" = "$version" ] || fail "the changelog's latest version is $logged, the package's $version"
zcat "$root/usr/share/man/man1/velkedit.1.gz" >"$scratch/velkedit.1"
grep -q "^\.TH .* \"velkedit $version\"" "$scratch/velkedit.1" || fail "the manual does not name version $version"
[ "$("$root/usr/bin/velkedit" --version)" = "velkedit $version" ] || fail "--version: $("$root/usr/bin/velkedit" --version)"

# The copyright file carries the licence text of LICENSE, word for word.
sed -n '/^License:/,$p' "$doc/copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' >"$scratch/licence"
sed -n '/^Permission/,$p' "$source_dir/LICENSE" >"$scratch/LICENSE.text"
cmp -s "$scratch/LICENSE.text" "$scratch/licence" || fail "copyright: $(diff "$scratch/LICENSE.text" "$scratch/licence")"

# Only `file` where the tools are looked for: no dpkg-shlibdeps.
mkdir "$scratch/tools"
ln -s "$(command -v file)" "$scratch/tools/file"
hidden="/usr/bin;/bin;/usr/sbin;/sbin;/usr/local/bin;/usr/local/sbin"
if (cd "$build" && PATH="$scratch/tools:$PATH" cpack -G DEB -B "$scratch/bare" -D "CMAKE_IGNORE_PATH=$hidden" \
    >"$scratch/bare.log" 2>&1); then
  fail "cpack made a package without dpkg-shlibdeps"
fi
grep -q "dpkg-shlibdeps' is missing" "$scratch/bare.log" || fail "cpack without dpkg-shlibdeps said: $(cat "$scratch/bare.log")"
[ -z "$(find "$scratch/bare" -name '*.deb' 2>/dev/null)" ] || fail "a package was made without dpkg-shlibdeps"
echo "package ok: $(basename "$deb")"
