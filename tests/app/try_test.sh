#!/usr/bin/env bash
# try.sh itself, in a copy of the scripts whose build step is a stand-in:
# however it ends (terminated, interrupted, hung up, its process group hung
# up as a closed terminal does, or the program closing), the program ends
# first, then the simulator, then the temporary folder goes, and no process
# of the session is left. A program that does not end when asked is killed
# after a bounded wait, at once on a second Ctrl+C. A port already in use
# stops the session before any program starts. Stand-ins for the program
# and the simulator note the order; the real program (offscreen) and
# ergo-sim show that nothing is left of a real session.
# A hung program that try.sh kills leaves no segment of the session, while
# a real instance beside it and another session's leftovers keep theirs.
# Usage: try_test.sh <build dir> <source dir>
set -euo pipefail
# The segments this test leaves on purpose go with a private IPC namespace
# where one can be made.
if [ -z "${ZAV_TRY_TEST_IPC:-}" ] && unshare -i true 2>/dev/null; then
  ZAV_TRY_TEST_IPC=1 exec unshare -i "$0" "$@"
fi
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd)
# Job control puts try.sh in a process group of its own, where an
# interrupt is not ignored as it is for a plain background command.
set -m

work=$(mktemp -d /tmp/zav-try-test-XXXXXX)
pids=() left_ipc=()
cleanup() {
  for pid in "${pids[@]}" $(cat "$work"/*/*.pid 2>/dev/null); do
    kill -KILL "$pid" 2>/dev/null || true
  done
  for ipc in "${left_ipc[@]}"; do ipcrm "${ipc%% *}" "${ipc#* }" 2>/dev/null || true; done
  for root in $(cat "$work"/*/root 2>/dev/null); do
    case $root in /tmp/zav-try-*) rm -rf "$root" ;; esac
  done
  rm -rf "$work"
}
trap cleanup EXIT
passed=0 failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# The tree try.sh runs in: its scripts as they are, but no install or build.
tree=$work/tree
mkdir -p "$tree"
cp -r "$source/try.sh" "$source/scripts" "$tree/"
printf '#!/bin/sh\nexit 0\n' > "$tree/scripts/setup.sh"

# Stand-ins note in $ZAV_TRY_LOG what they saw when they were ended.
standins=$work/standins
mkdir -p "$standins/tests/support" "$standins/app"
cat > "$standins/tests/support/ergo-sim" <<'SIM'
#!/usr/bin/env bash
echo $$ > "$ZAV_TRY_LOG/simulator.pid"
ended() {
  local root program
  root=$(cat "$ZAV_TRY_LOG/root" 2>/dev/null || true)
  program=$(cat "$ZAV_TRY_LOG/program.pid" 2>/dev/null || true)
  echo "simulator ended: folder $([ -n "$root" ] && [ -d "$root" ] && echo kept || echo gone)," \
       "program $([ -n "$program" ] && kill -0 "$program" 2>/dev/null && echo running || echo ended)" \
    >> "$ZAV_TRY_LOG/order"
  exit 0
}
trap ended TERM
while [ $# -gt 0 ]; do [ "$1" != --ready-file ] || touch "$2"; shift; done
while :; do sleep 0.1; done
SIM
cat > "$standins/app/zav-ergo" <<'APP'
#!/usr/bin/env bash
echo $$ > "$ZAV_TRY_LOG/program.pid"
echo "$HOME" > "$ZAV_TRY_LOG/root"
if [ -n "${ZAV_TRY_DEAF:-}" ]; then
  # Hung: deaf to every request to end.
  trap '' TERM INT HUP
  while :; do sleep 0.1; done
fi
ended() {
  trap '' TERM INT HUP # one ending, however many requests
  sleep 0.5 # as the program stores what it holds when closed
  local sim; sim=$(cat "$ZAV_TRY_LOG/simulator.pid")
  echo "program ended: folder $([ -d "$HOME" ] && echo kept || echo gone)," \
       "simulator $(kill -0 "$sim" 2>/dev/null && echo running || echo ended)" >> "$ZAV_TRY_LOG/order"
  exit "$1"
}
trap 'ended 0' TERM INT HUP
while [ ! -e "$ZAV_TRY_LOG/quit" ]; do sleep 0.1; done
ended 3
APP
chmod +x "$standins/tests/support/ergo-sim" "$standins/app/zav-ergo"

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1; shift
  for _ in $(seq "$tenths"); do "$@" && return 0; sleep 0.1; done
  return 1
}
alive() { kill -0 "$1" 2>/dev/null; }
ended() { ! alive "$1"; }
# True once the job has ended; its exit status is then in $status.
reaped() {
  alive "$1" && return 1
  status=0
  wait "$1" || status=$?
}

# Starts a session of try.sh with the stand-ins, noting in $work/$1; sets
# $log and $try, and fails unless the session starts.
start_session() {
  log=$work/$1
  mkdir -p "$log"
  ZAV_TRY_LOG=$log BUILD_DIR=$standins PORT=12345 "$tree/try.sh" > "$log/out" 2>&1 &
  try=$!
  pids+=("$try")
  wait_for 100 test -s "$log/root" -a -s "$log/simulator.pid" && return
  fail "$1: the session did not start"; cat "$log/out"; return 1
}

# After try.sh ended with $2 (the case named $1): nothing of the session is left.
check_session_gone() {
  local root; root=$(cat "$log/root")
  ended "$(cat "$log/program.pid")" || fail "$1: the program is still running"
  ended "$(cat "$log/simulator.pid")" || fail "$1: the simulator is still running"
  [ ! -e "$root" ] || fail "$1: $root is still there"
  [ "$status" = "$2" ] || fail "$1: try.sh exited with $status, not $2"
}

# One session of try.sh with the stand-ins, ended by $1: a signal's name
# (sent to try.sh's process group when it starts with "group-", as a
# terminal sends it), or "exit" for the program closing by itself.
check_ending() {
  local ending=$1 expected=$2 before=$failed
  start_session "$ending" || return
  case $ending in
    exit) touch "$log/quit" ;;
    group-*) kill -"${ending#group-}" -- -"$try" ;;
    *) kill -"$ending" "$try" ;;
  esac
  if ! wait_for 150 reaped "$try"; then
    fail "$ending: try.sh did not end"; return
  fi
  check_session_gone "$ending" "$expected"
  local order; order=$(cat "$log/order" 2>/dev/null || true)
  [ "$order" = "program ended: folder kept, simulator running
simulator ended: folder kept, program ended" ] || fail "$ending: ended in this order: ${order:-nothing noted}"
  [ "$failed" -gt "$before" ] || passed=$((passed + 1))
}

check_ending TERM 143
check_ending INT 130
check_ending HUP 129
check_ending group-HUP 129
check_ending exit 3

# A program deaf to the request to end, and Ctrl+C to try.sh's process
# group $1 times: once, try.sh kills it after a bounded wait, then ends the
# simulator; twice (the second a second after the first), at once.
check_deaf_program() {
  local presses=$1 case="deaf program, Ctrl+C $1 times" before=$failed
  ZAV_TRY_DEAF=1 start_session "deaf-$presses" || return
  kill -INT -- -"$try"
  local tenths=150
  if [ "$presses" = 2 ]; then
    sleep 1
    kill -INT -- -"$try"
    tenths=10
  fi
  if ! wait_for "$tenths" reaped "$try"; then
    fail "$case: try.sh did not end within $tenths tenths of a second"; return
  fi
  check_session_gone "$case" 130
  [ "$presses" = 2 ] || grep -qx "simulator ended: folder kept, program ended" "$log/order" \
    || fail "$case: the simulator was not ended after the program and before the folder"
  [ "$failed" -gt "$before" ] || passed=$((passed + 1))
}

check_deaf_program 1
check_deaf_program 2

# A port another simulator holds: try.sh names it and fails at once,
# starting no program and leaving no folder. Its own simulator, the real
# one, notes the session's folder first.
check_busy_port() {
  local busy=$work/busy before=$failed port
  log=$work/busy-log
  mkdir -p "$busy/tests/support" "$busy/app" "$log"
  cat > "$busy/tests/support/ergo-sim" <<SIM
#!/usr/bin/env bash
echo "\$HOME" > "\$ZAV_TRY_LOG/root"
exec "$build/tests/support/ergo-sim" "\$@"
SIM
  chmod +x "$busy/tests/support/ergo-sim"
  ln -s "$standins/app/zav-ergo" "$busy/app/zav-ergo"
  "$build/tests/support/ergo-sim" --port 0 > "$log/holder" 2>&1 &
  pids+=("$!")
  wait_for 50 grep -q "listening on" "$log/holder" \
    || { fail "busy port: the simulator holding the port did not start"; return; }
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log/holder")
  ZAV_TRY_LOG=$log BUILD_DIR=$busy PORT=$port "$tree/try.sh" > "$log/out" 2>&1 &
  try=$!
  pids+=("$try")
  wait_for 50 reaped "$try" || { fail "busy port: try.sh did not end"; return; }
  [ "$status" != 0 ] || fail "busy port: try.sh exited with 0"
  grep -q "try.sh: .*127\.0\.0\.1:$port" "$log/out" || fail "busy port: try.sh did not name the port"
  [ ! -e "$log/program.pid" ] || fail "busy port: the program started"
  local root; root=$(cat "$log/root" 2>/dev/null || true)
  [ -n "$root" ] && [ ! -e "$root" ] || fail "busy port: the folder ${root:-(not named)} is still there"
  [ "$failed" -gt "$before" ] || { passed=$((passed + 1)); return; }
  cat "$log/out"
}

check_busy_port

# The System V segments the process $1 made and the semaphores it used last,
# as "-m id" and "-s id": what it leaves when killed.
ipc_of() {
  awk -v pid="$1" '$5 == pid { print "-m", $2 }' /proc/sysvipc/shm
  local id
  for id in $(awk 'NR > 1 { print $2 }' /proc/sysvipc/sem); do
    ipcs -s -i "$id" | awk -v pid="$1" -v id="$id" \
      'NF == 5 && $1 ~ /^[0-9]+$/ && $5 == pid { print "-s", id }'
  done
}
holds_segment() { [ -n "$(ipc_of "$1" | grep -- -m)" ]; }

# The real program in an environment of its own, as a real instance beside
# the session runs, noting its pid in $work/$1.pid.
start_instance() {
  (. "$source/scripts/isolated-env.sh"
   zav_isolated_env "$work/$1-home" "$2"
   QT_QPA_PLATFORM=offscreen exec "$build/app/zav-ergo") > "$work/$1.log" 2>&1 &
  echo $! > "$work/$1.pid"
  wait_for 100 holds_segment $! || fail "$1: the program took no segment"
}

# The real program and simulator through try.sh; the program is stopped
# (hung) first when $1 is "hung", so that try.sh kills it after its wait.
real=$work/real
mkdir -p "$real/tests/support" "$real/app"
ln -s "$build/tests/support/ergo-sim" "$real/tests/support/ergo-sim"
ln -s "$build/app/zav-ergo" "$real/app/zav-ergo"
check_real_session() {
  local case="real, $1" before=$failed root= program= children child
  log=$work/real-$1
  mkdir -p "$log"
  port=$((20000 + RANDOM % 20000))
  QT_QPA_PLATFORM=offscreen BUILD_DIR=$real PORT=$port "$tree/try.sh" > "$log/out" 2>&1 &
  try=$!
  pids+=("$try")
  if ! wait_for 150 grep -q "client connected" "$log/out"; then
    fail "$case: the program never connected to the simulator"; cat "$log/out"; return
  fi
  root=$(sed -n 's/^Settings and data in \([^,]*\), removed at exit.*/\1/p' "$log/out")
  echo "$root" > "$log/root"
  children=$(ps -o pid= --ppid "$try" | tr -d ' ')
  for child in $children; do
    echo "$child" > "$log/$child.pid"
    [ "$(ps -o comm= -p "$child")" != zav-ergo ] || program=$child
  done
  wait_for 50 holds_segment "$program" || fail "$case: the program took no segment"
  [ "$1" != hung ] || kill -STOP "$program"
  kill -TERM "$try"
  if ! wait_for 200 reaped "$try"; then fail "$case: try.sh did not end"; return; fi
  for child in $children; do ended "$child" || fail "$case: process $child is still running"; done
  [ -n "$root" ] && [ ! -e "$root" ] || fail "$case: the folder ${root:-(not named)} is still there"
  [ "$status" = 143 ] || fail "$case: try.sh exited with $status"
  local left; left=$(ipc_of "$program")
  [ -z "$left" ] || fail "$case: the program's segment and semaphore are left:" $left
  [ "$failed" -gt "$before" ] || passed=$((passed + 1))
}

check_real_session ended

# Beside the hung session: a real instance, and what another session's
# killed program left (its folder still there, as before its try.sh ends).
start_instance beside $((port + 1))
start_instance other $((port + 1))
other=$(cat "$work/other.pid")
kill -KILL "$other"
wait "$other" 2>/dev/null || true
mapfile -t left_ipc < <(ipc_of "$other")
check_real_session hung
beside=$(cat "$work/beside.pid")
before=$failed
[ "$(ipc_of "$beside" | wc -l)" = 2 ] || fail "real instance beside: its segment or semaphore went"
[ "$(ipc_of "$other" | wc -l)" = 2 ] || fail "another session: its leftovers went"
kill -TERM "$beside"
wait_for 100 reaped "$beside" || fail "real instance beside: it did not end"
[ -z "$(ipc_of "$beside")" ] || fail "real instance beside: it left its segment"
[ "$failed" -gt "$before" ] || passed=$((passed + 1))

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
