#!/usr/bin/env bash
# The batch file the wizard writes runs in a real DOS shell (DOSBox, headless):
# it copies the BBS's drop file into the game directory, starts the game there
# and changes back to the BBS directory. Once with the BBS path typed as a
# host path, once typed in DOS form. Directory names are kept to 8 characters
# so that DOS sees them as they are.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.sh"
binary=$(realpath "$1")
have_program dosbox || e2e_skip "dosbox is not installed (scripts/install-deps.sh installs it)"
e2e_begin dos "$(mktemp -d /tmp/vdXXXXX)"

# A stand-in game for DOS: a 41-byte program (run as a .COM image, since it
# has no EXE header) that writes "ran" into RAN.TXT in the current directory.
stand_in='\xb4\x3c\x31\xc9\xba\x1e\x01\xcd\x21\x89\xc3\xb4\x40\xb9\x03\x00\xba\x26\x01\xcd\x21\xb4\x3e\xcd\x21\xb8\x00\x4c\xcd\x21RAN.TXT\x00ran'

# Runs the wizard in `game` with the BBS path answer $2, then the batch file
# in DOSBox, with drive C: the host's root.
run_case() {
  local label=$1 answer=$2 game=$3 bbs=$4
  start_session "cd '$game' && '$binary'"
  wait_for "Use Batch File Wizard"
  tmux_ send-keys u
  wait_for "Continue? (Y/n)"
  tmux_ send-keys Enter
  wait_for "What is the path to your BBS software?"
  tmux_ send-keys -l "$answer"
  tmux_ send-keys Enter
  wait_for "What is the name of your dropfile?"
  tmux_ send-keys -l DORINFO1.DEF
  tmux_ send-keys Enter
  wait_for "Press any key to continue..."
  tmux_ send-keys x
  wait_for "Use Batch File Wizard"
  tmux_ send-keys q
  wait_ended
  [ -f "$bbs/velk2.bat" ] || fail "$label: no velk2.bat in $bbs"

  local dosbbs home
  dosbbs="C:$(tr / '\\' <<<"$bbs")"
  home="$dir/home-$label"
  mkdir -p "$home"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$home" timeout "$(scaled 30)" dosbox \
    -c "mount c /" -c "c:" \
    -c "command /c $dosbbs\\VELK2.BAT > $dosbbs\\OUT.TXT" \
    -c "cd > $dosbbs\\CWD.TXT" -c exit </dev/null >/dev/null 2>&1 || fail "$label: dosbox failed"
  local out
  out=$(find "$bbs" -maxdepth 1 -iname out.txt -exec cat {} \;)
  grep -q "1 File(s) copied" <<<"$out" || fail "$label: the copy did not run: $out"
  local copied
  copied=$(find "$game" -maxdepth 1 -iname dorinfo1.def)
  [ -n "$copied" ] || fail "$label: no drop file in the game directory"
  cmp -s "$copied" "$bbs/DORINFO1.DEF" || fail "$label: the drop file was not copied whole"
  [ "$(find "$game" -maxdepth 1 -iname ran.txt -exec cat {} \;)" = ran ] || fail "$label: the game did not run in its directory"
  local cwd
  cwd=$(find "$bbs" -maxdepth 1 -iname cwd.txt -exec cat {} \; | tr -d '\r\n')
  [ "${cwd^^}" = "${dosbbs^^}" ] || fail "$label: DOS was left in '$cwd', not the BBS directory"
  echo "$label ok"
}

for form in host dos; do
  game="$dir/g$form"
  bbs="$dir/b$form"
  mkdir -p "$game" "$bbs"
  printf "$stand_in" >"$game/velk.exe"
  printf 'from the BBS, %s\r\n' "$form" >"$bbs/DORINFO1.DEF"
  if [ "$form" = host ]; then
    answer=$bbs
  else
    answer="C:$(tr / '\\' <<<"${bbs^^}")"   # typed in upper case: found whatever the case
  fi
  run_case "$form" "$answer" "$game" "$bbs"
done
echo "batch file in DOS ok"
