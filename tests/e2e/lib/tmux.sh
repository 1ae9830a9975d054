# Sourced by the bash end-to-end scripts that drive the real program in tmux
# (see tests/e2e/README.md). Gives a UTF-8 locale whatever the caller has,
# a scratch directory, one private tmux server per script at 80x25 without a
# status line, and the helpers to wait for a text and to fail showing the
# screen.
#
#   e2e_begin NAME [DIR]   scratch directory in $dir (DIR, or a new one);
#                          cleaned up on exit by e2e_cleanup, which also ends
#                          every process the script started; a watchdog
#                          fails the script after $e2e_limit seconds
#   start_session COMMAND  a fresh session, the server's only one, whose
#                          only window runs COMMAND
#   stop_server            ends the session (its processes get a hang-up)
#   tmux_ ARGS...          a tmux command to the script's server
#   screen_                the visible screen as text
#   row N                  row N of the visible screen
#   wait_for TEXT          until the screen (with its scrollback) shows TEXT
#   wait_until COMMAND     until COMMAND succeeds (polled), or fails the run
#   press KEY [TEXT]       presses the key tmux calls KEY (q, Enter, F1 ...),
#                          then waits for TEXT when given
#   wait_row N TEXT        until row N reads TEXT (trailing blanks aside)
#   wait_ended             until the session has ended (the program in it
#                          gone), or fails the run
#   scaled SECONDS         SECONDS times the machine's time factor
#   fail MESSAGE           prints it and the screen, exits 1
#   e2e_skip REASON        prints the reason and exits 77 (skipped): nothing
#                          more can be judged here
#   e2e_skip_part REASON   prints the reason of a part left out and goes on
#   have_program NAME      true when NAME is a program that can run (not
#                          merely a file of that name on the PATH)
#   crlf LINE...           the lines, each ended with CR LF
#
# VELK_TIME_FACTOR (default 1, set by scripts/test.sh from the machine's
# load) stretches every limit, so a busy machine slows a run without
# failing it.

export LANG=C.UTF-8
unset LC_ALL LC_CTYPE

scaled() {
  local factor=${VELK_TIME_FACTOR:-1}
  [[ "$factor" =~ ^[0-9]+$ ]] && [ "$factor" -ge 1 ] || factor=1
  echo $(($1 * factor))
}

e2e_begin() {
  e2e_name=$1
  dir=${2:-$(mktemp -d)}
  e2e_run=0
  e2e_socket="velk-e2e-$e2e_name-$$"
  e2e_server=
  printf 'set -g default-terminal tmux-256color\nset -g status off\nset -g exit-empty off\n' >"$dir/tmux.conf"
  trap e2e_cleanup EXIT
  trap e2e_timed_out USR1
  # Below the ctest limit (tests/CMakeLists.txt), so that the script itself
  # can show the screen and end what it started.
  e2e_limit=$(scaled "${VELK_E2E_LIMIT:-100}")
  e2e_watchdog $$ &
  e2e_watchdog_pid=$!
}

# After the limit, asks the script to fail (USR1); a script stuck in a
# command that does not return has that command ended 5 s later, so that its
# trap can run. Ends by itself once the script is gone.
e2e_watchdog() {
  local script=$1 end=$((SECONDS + e2e_limit))
  trap 'exit 0' TERM
  while [ "$SECONDS" -lt "$end" ]; do
    kill -0 "$script" 2>/dev/null || exit 0
    sleep 1 </dev/null >/dev/null 2>&1
  done
  kill -USR1 "$script" 2>/dev/null || exit 0
  sleep 5 </dev/null >/dev/null 2>&1
  kill -0 "$script" 2>/dev/null && kill_listed <<<"$(descendants "$script" | grep -v "^$BASHPID ")"
}

e2e_timed_out() {
  trap - USR1
  fail "no end after $e2e_limit s (VELK_TIME_FACTOR=${VELK_TIME_FACTOR:-1})"
}

# "PID STARTTIME" of every process below $1, found in one listing.
descendants() {
  local listing pid ppid start queue=("$1") found=() p
  listing=$(ps -e -o pid=,ppid= 2>/dev/null) || return 0
  while [ ${#queue[@]} -gt 0 ]; do
    p=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r pid ppid; do
      [ "$ppid" = "$p" ] || continue
      queue+=("$pid")
      found+=("$pid")
    done <<<"$listing"
  done
  for pid in "${found[@]}"; do
    start=$(cut -d' ' -f22 "/proc/$pid/stat" 2>/dev/null) && echo "$pid $start"
  done
  return 0
}

# Kills each "PID STARTTIME" still the same process (a pid taken anew is
# left alone).
kill_listed() {
  local pid start now
  while read -r pid start; do
    [ -n "$pid" ] || continue
    [ "$pid" != "$BASHPID" ] || continue
    now=$(cut -d' ' -f22 "/proc/$pid/stat" 2>/dev/null) || continue
    [ "$now" = "$start" ] && kill -KILL "$pid" 2>/dev/null
  done
  return 0
}

e2e_cleanup() {
  local status=$?
  trap - USR1
  kill "$e2e_watchdog_pid" 2>/dev/null || true
  local left
  left=$(
    [ -z "$e2e_server" ] || descendants "$e2e_server"
    descendants $$
  )
  tmux_ kill-server 2>/dev/null || true
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$e2e_socket" # kill-server leaves it behind
  kill_listed <<<"$left"
  rm -rf "$dir"
  return "$status"
}

tmux_() { tmux -L "$e2e_socket" -f "$dir/tmux.conf" "$@"; }

stop_server() {
  tmux_ kill-session -t e2e 2>/dev/null || true
}

# One server for the whole script (it stays up without sessions); each run
# gets a session of its own.
start_session() {
  stop_server
  e2e_run=$((e2e_run + 1))
  tmux_ new-session -d -s e2e -x 80 -y 25 "$1"
  [ -z "$e2e_server" ] || return 0
  e2e_server=$(tmux_ display -p '#{pid}')
  e2e_guard
}

# A script killed outright (SIGKILL) runs no trap: a process of its own
# session, outside the script's tree, ends the server and what runs in it
# once the script is gone.
e2e_guard() {
  setsid -f bash -c "$(declare -f descendants kill_listed)"'
    while kill -0 "$1" 2>/dev/null; do sleep 0.5; done
    left=$(descendants "$2")
    tmux -L "$3" kill-server 2>/dev/null
    kill_listed <<<"$left"
    rm -f "$4"' e2e_guard $$ "$e2e_server" "$e2e_socket" "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$e2e_socket" \
    </dev/null >/dev/null 2>&1
}

screen_() { tmux_ capture-pane -p -t e2e; }
row() { screen_ | sed -n "${1}p"; }

# Polls every 50 ms up to 30 s (scaled), so that a loaded machine does not
# fail a run that is merely slow.
wait_until() {
  local deadline=$((SECONDS + $(scaled 30)))
  until eval "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "${2:-this never came: $1}"
    sleep 0.05
  done
}

wait_for() {
  local text deadline=$((SECONDS + $(scaled 30)))
  while :; do
    text=$(tmux_ capture-pane -p -J -S - -t e2e 2>/dev/null) || text=
    grep -qF -- "$1" <<<"$text" && return 0
    [ "$SECONDS" -lt "$deadline" ] || fail "the screen never showed: $1"
    sleep 0.05
  done
}

press() {
  tmux_ send-keys -t e2e "$1"
  [ $# -lt 2 ] || wait_for "$2"
}

wait_row() {
  local deadline=$((SECONDS + $(scaled 10)))
  until [ "$(row "$1" | sed 's/ *$//')" = "$2" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "row $1 is '$(row "$1")', expected '$2'"
    sleep 0.05
  done
}

wait_ended() { wait_until '! tmux_ has-session -t e2e 2>/dev/null' "the session did not end"; }

fail() {
  echo "FAIL: $*"
  echo "--- screen:"
  tmux_ capture-pane -p -S - -t e2e 2>/dev/null || true
  exit 1
}

e2e_skip() {
  echo "SKIPPED: $*"
  exit 77
}

# bash's "command -v" names a file it cannot run when it finds nothing else.
have_program() {
  local path
  path=$(command -v "$1") && [ -f "$path" ] && [ -x "$path" ]
}

e2e_skip_part() { echo "SKIPPED (part): $*"; }

crlf() { printf '%s\r\n' "$@"; }
