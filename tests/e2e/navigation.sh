#!/usr/bin/env bash
# The keys that reach a player among many, as a real terminal sends them:
# Home, End, Page Up, Page Down and F1 arrive as their own keys, / and #
# ask below the screen, L lists the players, and the editor opens on the
# directory -C names.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.sh"
binary=$(realpath "$1")
source_dir=$(realpath "$2")
e2e_begin navigation
cp -r "$source_dir/examples/demo-game" "$dir/game"

# Waits until row $1 reads $2 (with trailing blanks removed).
wait_row() {
  for _ in $(seq 200); do
    [ "$(row "$1" | sed 's/ *$//')" = "$2" ] && return 0
    sleep 0.05
  done
  fail "row $1 is '$(row "$1")', expected '$2'"
}
name_row() { wait_row 5 "  Player's real name: $1"; }

start_session "cd '$dir' && '$binary' -C game"
wait_for "Velkmoor Editors and Configuration"
tmux_ send-keys -t e2e F1
wait_row 2 "              Velkmoor Editors and Configuration Help"
tmux_ send-keys -t e2e q
wait_row 7 "  P) Player Editor"

tmux_ send-keys -t e2e p
wait_for "Player maintenance has not been run today"
tmux_ send-keys -t e2e x
name_row "Marta Quillfeather"
tmux_ send-keys -t e2e End
name_row "Rhea Calloway"
tmux_ send-keys -t e2e Home
name_row "Marta Quillfeather"
tmux_ send-keys -t e2e NPage
name_row "Rhea Calloway"
tmux_ send-keys -t e2e PPage
name_row "Marta Quillfeather"

tmux_ send-keys -t e2e / v o s s Enter
name_row "Selka Voss"
tmux_ send-keys -t e2e / z z z Enter
wait_row 23 "Not found"
tmux_ send-keys -t e2e x
wait_row 23 ""
name_row "Selka Voss"
tmux_ send-keys -t e2e '#' 4 Enter
name_row "Ivo Penhallow"

tmux_ send-keys -t e2e l
wait_row 2 "                    Velkmoor Player List"
wait_row 8 ">   4  Quietus              Ivo Penhallow                 700          Hidden"
tmux_ send-keys -t e2e Down Enter
name_row "The Bog Wight"

tmux_ send-keys -t e2e F1
wait_row 2 "                   Velkmoor Player Editor Help"
tmux_ send-keys -t e2e Space
name_row "The Bog Wight"

tmux_ send-keys -t e2e q
wait_row 7 "  P) Player Editor"
tmux_ send-keys -t e2e q
wait_for "Save changes?"
tmux_ send-keys -t e2e n
for _ in $(seq 100); do
  tmux_ has-session -t e2e 2>/dev/null || break
  sleep 0.05
done
cmp -s "$dir/game/player.dat" "$source_dir/examples/demo-game/player.dat" || fail "player.dat changed"
echo "navigation ok"
