# Sourced after lib/tmux.sh by the scripts that run the editor on a game
# directory of their own and look at how it ended.
#
#   make_game DIR [NAME]   a game: players Ann and Bob (real name NAME, which
#                          the arrow keys reach), today's time.dat (no
#                          maintenance warning), locked.dat, fights.dat and
#                          a message to Bob
#   run_editor DIR [TEXT|KEYS]...
#                          runs $binary in DIR (any bytes in its name) and for
#                          each pair waits for TEXT, then types KEYS; for
#                          TEXT|@NAME presses the key tmux calls NAME, for
#                          TEXT|do:COMMAND runs the shell command while the
#                          editor waits. $editor_env, when set, goes before
#                          the command (TERM=...). Sets $status and $stderr;
#                          the editor's standard error is then shown in the
#                          pane, which stays open until the next session.
#   setback_keys           run_editor's steps past a refusal shown below the
#                          screen: its screen kept in $dir/setback.txt, a key
#                          back to the menu, then Q and N (no save)

make_game() {
  mkdir -p "$1"
  {
    crlf " 2 " "Ann Real" "Ann" "Stick" "Rags"
    for i in $(seq 1 17); do crlf " $i "; done
    crlf "${2:-Bob Real}" "Bob" "Club" "Hide"
    for _ in $(seq 1 17); do crlf " 0 "; done
  } >"$1/player.dat"
  crlf "$(date +%m-%d-%Y)" >"$1/time.dat"
  crlf " 19200 " " 1 " >"$1/locked.dat"
  crlf " 15           -1 " >"$1/fights.dat"
  crlf "Bob" "Ann" " 1 " "to Bob" "Ann" "Cid" " 1 " "to Ann" >"$1/messages.dat"
}

run_editor() {
  local game=$1 keys typed
  shift
  rm -f "$dir/stderr.txt" "$dir/status.txt"
  cat >"$dir/run.sh" <<RUN
cd $(printf %q "$game") || exit
${editor_env:-} $(printf %q "$binary") 2>'$dir/stderr.txt'
echo \$? >'$dir/status.txt'
cat '$dir/stderr.txt'
sleep 60
RUN
  start_session "bash '$dir/run.sh'"
  for keys in "$@"; do
    wait_for "${keys%%|*}"
    typed=${keys#*|}
    if [ "${typed:0:1}" = @ ]; then
      tmux_ send-keys -t e2e "${typed:1}"
    elif [ "${typed:0:3}" = do: ]; then
      eval "${typed:3}"
    else
      tmux_ send-keys -t e2e -l "$typed"
    fi
  done
  wait_until '[ -s "$dir/status.txt" ]' "the editor did not end"
  status=$(cat "$dir/status.txt")
  stderr=$(cat "$dir/stderr.txt")
}

saw_setback() { screen_ >"$dir/setback.txt"; }
# shellcheck disable=SC2034 # read by the scripts that source this
setback_keys=("Nothing is lost|do:saw_setback" "Nothing is lost|x" "Quit|q" "Save changes?|n")
