#!/usr/bin/env bash
# The session try.sh runs once the tree is built: the simulator on
# 127.0.0.1:PORT and the program, with private settings and data in a new
# temporary folder that point the link at it.
# Usage: scripts/try-session.sh <simulator> <program> <port>
#
# However the session ends (the program closes or fails; this script is
# interrupted, hung up or terminated; anything but kill -9), the program is
# ended first, as closing its window would end it, then the simulator, then
# the folder is removed: nothing goes on writing into a deleted library.
# A process that has not ended end_wait_seconds after its termination
# request is killed; a further Ctrl+C kills what is left at once. What a
# killed program leaves of its single-instance guard goes too.
# The program starts only once the simulator listens: with the port taken,
# it would connect to whatever holds it.
set -euo pipefail
simulator=$1 program=$2 port=$3
here=$(cd "$(dirname "$0")" && pwd)
# Ample for the program to stop a running test and store its ride.
end_wait_seconds=5

root=$(mktemp -d /tmp/zav-try-XXXXXX)
sim= app= program_pid= cut_short=

# True once the process of ours ends, within end_wait_seconds and unless
# the ending is cut short.
ends_in_time() {
  local tenths
  for ((tenths = end_wait_seconds * 10; tenths > 0; tenths--)); do
    kill -0 "$1" 2>/dev/null || return 0
    [ -z "$cut_short" ] || return 1
    sleep 0.1
  done
  return 1
}

# A process of ours that may still run: a termination request, then a
# bounded wait, then kill (a hung or stopped program never ends by itself).
end_process() {
  [ -n "$1" ] || return 0
  kill -TERM "$1" 2>/dev/null || true
  ends_in_time "$1" || kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

end_session() {
  # A hang-up comes more than once from one closed terminal, and the
  # program has been asked to end already; only Ctrl+C cuts the wait short.
  trap '' TERM HUP
  trap 'cut_short=1' INT
  end_process "$app"
  end_process "$sim"
  [ -z "$program_pid" ] || zav_remove_ipc_left_by "$root" "$program_pid"
  rm -rf "$root"
  [ -z "$cut_short" ] || exit 130
}
trap end_session EXIT
# Each signal ends the script, and so the session, by the EXIT trap.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

. "$here/isolated-env.sh"
zav_isolated_env "$root" "$port"
# A closed terminal's hang-up and Ctrl+C reach the whole session: the
# simulator outlives them, to hear the program's stop; the script ends it.
(trap '' HUP INT; exec "$simulator" --port "$port" --ready-file "$root/simulator-listening") &
sim=$!
until [ -e "$root/simulator-listening" ]; do
  if ! kill -0 "$sim" 2>/dev/null; then
    echo "try.sh: the simulator could not listen on 127.0.0.1:$port, so the program was" \
         "not started (is the port in use? PORT=<port> picks another)" >&2
    exit 1
  fi
  sleep 0.1
done
# Said where it cannot be missed: every file dialog (import, export,
# download, upload, save as) opens in the session's home, and what is saved
# there goes with it.
echo "Settings and data in $root, removed at exit with all in it: files saved there" \
     "(where every file dialog opens: import, export, download, upload, save as) are lost," \
     "so save what you keep elsewhere"
# In the background, so that this script hears its signals while the
# program runs: a foreground program would hold them back until it ended.
"$program" &
app=$! program_pid=$!
status=0
wait "$app" || status=$?
app=
exit "$status"
