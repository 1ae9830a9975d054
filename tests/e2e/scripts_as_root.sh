#!/usr/bin/env bash
# The project's own scripts run by root in a clone another user owns: the
# demo builds and opens the editor, and afterwards every file in the clone
# is still that user's, whose own build in the same folder then works.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.sh"
source_dir=$(realpath "$2")
[ "$(id -u)" = 0 ] || e2e_skip "a clone owned by another user needs root (run as $(id -un))"
command -v setpriv >/dev/null || e2e_skip "setpriv is missing"
e2e_begin scripts_as_root
chmod 755 "$dir" # the clone's owner must reach it
clone=$dir/clone
mkdir "$clone"
# The source as it stands, without its build folders.
tar -C "$source_dir" --exclude=./.git --exclude='./build*' -cf - . | tar -C "$clone" -xf -
chown -R 65534:65534 "$clone"
as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)

start_session "bash '$clone/scripts/demo.sh'; echo demo exit \$?; sleep 60"
# The demo builds the editor first.
deadline=$((SECONDS + $(scaled 240)))
until screen_ | grep -qF "Velkmoor Editors and Configuration"; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the demo's editor did not open"
  sleep 0.2
done
press q "demo exit 0"

root_made=$(find "$clone" ! -uid 65534 | sed -n 1,5p)
[ -z "$root_made" ] || fail "still root's after the demo: $root_made"
[ -x "$clone/build-demo/velkedit" ] || fail "the demo built no editor"
# The user's own build in the folder root's run made.
"${as_user[@]}" env HOME=/tmp cmake -S "$clone" -B "$clone/build-demo" >"$dir/user-cmake.log" 2>&1 ||
  fail "the owner's own configure failed: $(tail -3 "$dir/user-cmake.log")"
"${as_user[@]}" env HOME=/tmp cmake --build "$clone/build-demo" --target velkedit >>"$dir/user-cmake.log" 2>&1 ||
  fail "the owner's own build failed: $(tail -3 "$dir/user-cmake.log")"
echo "ok: root's demo in another user's clone left every file the user's, and the user's build works"
