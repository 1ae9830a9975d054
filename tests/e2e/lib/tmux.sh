# Sourced by the bash end-to-end scripts that drive the real program in tmux
# (see tests/e2e/README.md). Gives a UTF-8 locale whatever the caller has,
# a scratch directory, a private tmux server per run at 80x25 without a
# status line, and the helpers to wait for a text and to fail showing the
# screen.
#
#   e2e_begin NAME [DIR]   scratch directory in $dir (DIR, or a new one);
#                          cleaned up on exit by e2e_cleanup
#   start_session COMMAND  a fresh server whose only window runs COMMAND
#   tmux_ ARGS...          a tmux command to the current server
#   screen_                the visible screen as text
#   row N                  row N of the visible screen
#   wait_for TEXT          until the screen (with its scrollback) shows TEXT
#   fail MESSAGE           prints it and the screen, exits 1
#   crlf LINE...           the lines, each ended with CR LF

export LANG=C.UTF-8
unset LC_ALL LC_CTYPE

e2e_begin() {
  e2e_name=$1
  dir=${2:-$(mktemp -d)}
  e2e_run=0
  e2e_socket="velk-e2e-$e2e_name-$$-0"
  printf 'set -g default-terminal tmux-256color\nset -g status off\n' >"$dir/tmux.conf"
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  stop_server
  rm -rf "$dir"
}

tmux_() { tmux -L "$e2e_socket" -f "$dir/tmux.conf" "$@"; }

stop_server() {
  tmux_ kill-server 2>/dev/null || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$e2e_socket"   # kill-server leaves it behind
}

# A new server for every run: one still shutting down would take a new
# session with it.
start_session() {
  stop_server
  e2e_run=$((e2e_run + 1))
  e2e_socket="velk-e2e-$e2e_name-$$-$e2e_run"
  tmux_ new-session -d -s e2e -x 80 -y 25 "$1"
}

screen_() { tmux_ capture-pane -p -t e2e; }
row() { screen_ | sed -n "${1}p"; }

# Up to 30 s, so that a loaded machine does not fail a run that is merely slow.
wait_for() {
  local text
  for _ in $(seq 600); do
    text=$(tmux_ capture-pane -p -J -S - -t e2e 2>/dev/null) || text=
    grep -qF -- "$1" <<<"$text" && return 0
    sleep 0.05
  done
  fail "the screen never showed: $1"
}

fail() {
  echo "FAIL: $*"
  echo "--- screen:"
  tmux_ capture-pane -p -S - -t e2e 2>/dev/null || true
  exit 1
}

crlf() { printf '%s\r\n' "$@"; }
