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

name_row() { wait_row 5 "  Player's real name: $1"; }

start_session "cd '$dir' && '$binary' -C game"
wait_for "Velkmoor Editors and Configuration"
press F1
wait_row 2 "              Velkmoor Editors and Configuration Help"
press q
wait_row 7 "  P) Player Editor"

press p "Player maintenance has not been run today"
press x
name_row "Marta Quillfeather"
press End
name_row "Rhea Calloway"
press Home
name_row "Marta Quillfeather"
press NPage
name_row "Rhea Calloway"
press PPage
name_row "Marta Quillfeather"

tmux_ send-keys -t e2e / v o s s Enter
name_row "Selka Voss"
tmux_ send-keys -t e2e / z z z Enter
wait_row 23 "Not found"
press x
wait_row 23 ""
name_row "Selka Voss"
tmux_ send-keys -t e2e '#' 4 Enter
name_row "Ivo Penhallow"

press l
wait_row 2 "                    Velkmoor Player List"
wait_row 8 ">   4  Quietus              Ivo Penhallow                 700          Hidden"
tmux_ send-keys -t e2e Down Enter
name_row "The Bog Wight"

press F1
wait_row 2 "                   Velkmoor Player Editor Help"
press Space
name_row "The Bog Wight"

press q
wait_row 7 "  P) Player Editor"
press q "Save changes?"
press n
wait_ended
cmp -s "$dir/game/player.dat" "$source_dir/examples/demo-game/player.dat" || fail "player.dat changed"
echo "navigation ok"
