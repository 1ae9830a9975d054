#!/usr/bin/env bash
# The terminal matrix: velkedit in tmux under each terminal type it takes,
# at 80x25 and 80x24, in a UTF-8 locale, the C locale and a Latin-1 one.
# Each run: the main menu where a terminal of that height has it; a
# player's alias holding e acute, one half, a line and a face, sent in the
# terminal's own character set (UTF-8; Latin-1 bytes; code page 437 bytes
# for a BBS client type in any locale, or with --charset cp437; the
# line-drawing set; "?"); a typed e acute stored as code page 437 byte
# 0x82; the terminal given back. BBS client types get nothing but cursor
# position and moves, colours and erase; a BBS type the terminal database
# lacks runs on the built-in description and says so on standard error.
# TERM unset, dumb or unknown is refused.
set -euo pipefail
source "$(dirname "$0")/lib/tmux.sh"
binary=$(realpath "$1")
source_dir=$(realpath "$2")
e2e_begin terminal_matrix

# A Latin-1 locale of our own (none exists by default).
latin1=en_US.ISO-8859-1
mkdir "$dir/locales"
if ! localedef -i en_US -f ISO-8859-1 "$dir/locales/$latin1" >"$dir/localedef.log" 2>&1; then
  e2e_skip_part "the Latin-1 runs: localedef cannot make $latin1: $(tail -n 1 "$dir/localedef.log")"
  latin1=
fi

# The pane's shell waits until the script listens to the pane, runs the
# editor, then shows how it left the terminal.
cat >"$dir/run.sh" <<EOF
while [ ! -e "$dir/go" ]; do sleep 0.05; done
cd "$dir/game"
env "\$@" "$binary" \$VELK_ARGS 2>"$dir/stderr"
echo "velkedit exit \$?"
stty -a | tr ' ' '\n' | grep -x -e '-\?icanon' -e '-\?echo' | tr '\n' ' '
echo
exec sleep 600
EOF

has_bytes() { LC_ALL=C grep -qaF -- "$1" "$dir/raw"; }

# TERM, locale, rows, the character set expected, the editor's arguments
runs="
xterm-256color C.UTF-8 25 utf-8
tmux-256color C.UTF-8 24 utf-8
screen-256color C.UTF-8 25 utf-8
linux C 25 ascii
vt100 C 24 ascii
ansi C.UTF-8 25 cp437
pcansi C 24 cp437
ansi C.UTF-8 24 utf-8 --charset=utf-8
syncterm $latin1 24 cp437
xterm-256color $latin1 25 latin-1
rxvt-unicode-256color $latin1 24 latin-1
tmux-256color C.UTF-8 25 cp437 --charset=cp437
"
while read -r term locale rows set args; do
  [ -n "$term" ] || continue
  [ -n "$locale" ] || { e2e_skip_part "TERM=$term in Latin-1"; continue; }
  what="TERM=$term LC_ALL=$locale 80x$rows $args"
  rm -rf "$dir/game" "$dir/go" "$dir/raw"
  cp -r "$source_dir/examples/demo-game" "$dir/game"
  # Player 1's alias: e acute, one half, a line, a face (in CP437).
  sed -i $'s/^Thornwick\r$/Th\x82rn\xabwick\xc4\x01\r/' "$dir/game/player.dat"
  start_session "VELK_ARGS=$args bash --norc --noprofile $dir/run.sh TERM=$term LC_ALL=$locale LOCPATH=$dir/locales"
  tmux_ resize-window -x 80 -y "$rows"
  tmux_ pipe-pane -o -t e2e "cat >>$dir/raw"
  touch "$dir/go"
  wait_for "Velkmoor Editors and Configuration"
  # On 24 rows the blank top row is the one left out.
  top=$((rows == 25 ? 2 : 1))
  [ "$(row "$top")" = "              Velkmoor Editors and Configuration" ] || fail "$what: title not on row $top"
  [ "$(row $((top + 12)))" = "  Q) Quit" ] || fail "$what: Quit not on row $((top + 12))"

  tmux_ send-keys p
  wait_for "Player maintenance has not been run today"
  tmux_ send-keys x
  wait_for "Player's alias:"
  sleep 0.2
  case $set in
    utf-8) wait_for "A) Player's alias:  Thérn½wick─☺" ;;
    latin-1)
      has_bytes $'Th\xe9rn\xbdwick' || fail "$what: the alias not in Latin-1"
      has_bytes $'\xc3\xa9' && fail "$what: UTF-8 sent in a Latin-1 locale" ;;
    ascii) wait_for "A) Player's alias:  Th?rn?wick" ;;
    cp437)
      has_bytes $'Th\x82rn\xabwick\xc4?' || fail "$what: the alias not in code page 437" ;;
  esac
  case $term in
    ansi | pcansi | syncterm)
      # Nothing but cursor position (H) and moves (A-D), colours (m),
      # erase line (K) and display (2J), and the DOS ANSI driver's cursor
      # position request (6n) frames are paced by: no other sequence, no
      # line-drawing switch.
      others=$(LC_ALL=C grep -aoE $'\e(\\[[0-9;]*[A-Za-z]|[^[])' "$dir/raw" | LC_ALL=C grep -avxE $'\e\\[([0-9]+(;[0-9]+)?H|H|[0-9]*[ABCD]|[0-9;]*m|K|2J|6n)' | sort -u | cat -v || true)
      [ -z "$others" ] || fail "$what: sequences a BBS client lacks: $others"
      LC_ALL=C grep -qa $'[\x0e\x0f]' "$dir/raw" && fail "$what: a character-set switch sent" ;;
  esac
  case $set in
    # A line from the line-drawing set, switched on and off around it.
    ascii | latin-1) has_bytes "q" && LC_ALL=C grep -qaE $'(\x0e|\e\\(0)q' "$dir/raw" || fail "$what: no line-drawing line" ;;
  esac

  # A typed e acute, in the terminal's set, is stored as CP437 0x82.
  tmux_ send-keys a
  wait_for "A) Player's alias:"
  sleep 0.2
  case $set in
    utf-8) tmux_ send-keys -l "é" ;;
    latin-1) tmux_ send-keys -H e9 ;;
    cp437) tmux_ send-keys -H 82 ;;
    ascii) tmux_ send-keys -H e9 65 ;;   # no such character: dropped alone
  esac
  tmux_ send-keys Enter q
  wait_for "  Q) Quit"
  tmux_ send-keys q
  wait_for "Save changes?"
  tmux_ send-keys y
  wait_for "velkedit exit 0"
  expected=$([ $set = ascii ] && printf 'e' || printf '\x82')
  LC_ALL=C grep -qax "$expected"$'\r' "$dir/game/player.dat" || fail "$what: the typed alias was not stored as expected"
  screen_ | grep -qx "icanon echo" || fail "$what: terminal modes not restored"
  [ "$(tmux_ display -p '#{alternate_on}')" = 0 ] || fail "$what: still on the alternate screen"
  if [ "$term" = syncterm ]; then
    grep -qx "velkedit: TERM=syncterm is not in the terminal database; the built-in ANSI description was used" \
      "$dir/stderr" || fail "$what: no note on standard error: $(cat "$dir/stderr")"
  else
    [ ! -s "$dir/stderr" ] || fail "$what: standard error: $(cat "$dir/stderr")"
  fi
  echo "ok: $what ($set)"
done <<<"$runs"

# Refused at once, TERM named (escaped) and a value suggested.
for term in unset dumb no-such-terminal $'x\e]0;t\a'; do
  set +e
  if [ "$term" = unset ]; then
    (unset TERM; "$binary" </dev/null >"$dir/out" 2>"$dir/err")
  else
    TERM=$term "$binary" </dev/null >"$dir/out" 2>"$dir/err"
  fi
  status=$?
  set -e
  shown=$(printf '%s' "$term" | cat -v)
  [ $status = 1 ] || fail "TERM $shown: status $status"
  [ ! -s "$dir/out" ] || fail "TERM $shown: wrote to standard output"
  grep -q "TERM" "$dir/err" && grep -q "TERM=xterm-256color" "$dir/err" || fail "TERM $shown: $(cat "$dir/err")"
  LC_ALL=C grep -qa $'\e' "$dir/err" && fail "TERM $shown: a raw escape on standard error"
  echo "ok: TERM $shown refused: $(cat "$dir/err")"
done
echo "terminal matrix ok"
