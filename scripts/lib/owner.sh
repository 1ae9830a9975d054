# Sourced by the scripts that make folders in the clone (test.sh, demo.sh,
# fuzz.sh, bench.sh). Run by root in a clone that another user owns, they
# build as that user, so the user's own build in the same folders works
# afterwards; give_back hands the owner whatever a root step made there all
# the same (the tests' logs, the benchmarks' build).
#
#   as_owner COMMAND...   COMMAND as the clone's owner (as is, when that is
#                         who runs the script)
#   claim_folders DIR...  gives the owner DIR and all below it (a folder an
#                         earlier root run left root's)
#   give_back             every file root made in the clone since the script
#                         began becomes the owner's
#   become_owner ARGS...  for a script that needs no root at all: runs it
#                         again (bash ARGS...) as the owner in its place

clone_root=$(pwd)
owner_uid=$(stat -c %u "$clone_root")
owner_drops() { [ "$(id -u)" = 0 ] && [ "$owner_uid" != 0 ]; }
owner_gid=$(stat -c %g "$clone_root")
owner_home=$(getent passwd "$owner_uid" | cut -d: -f6) || true
[ -n "$owner_home" ] && [ -d "$owner_home" ] || owner_home=/tmp
owner_marker=$(mktemp)

as_owner() {
  if owner_drops; then
    # HOME would stay root's, where the owner may write nothing.
    HOME="$owner_home" setpriv --reuid="$owner_uid" --regid="$owner_gid" --clear-groups -- "$@"
  else
    "$@"
  fi
}

claim_folders() {
  owner_drops || return 0
  local d
  for d in "$@"; do
    [ -e "$d" ] && chown -R -h "$owner_uid:$owner_gid" "$d"
  done
  return 0
}

give_back() {
  if owner_drops; then
    find "$clone_root" -xdev -user 0 -cnewer "$owner_marker" -exec chown -h "$owner_uid:$owner_gid" {} + 2>/dev/null || true
  fi
  rm -f "$owner_marker"
}

become_owner() {
  owner_drops || return 0
  rm -f "$owner_marker"
  HOME="$owner_home" exec setpriv --reuid="$owner_uid" --regid="$owner_gid" --clear-groups -- bash "$@"
}
