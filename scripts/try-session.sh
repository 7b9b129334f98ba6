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
set -euo pipefail
simulator=$1 program=$2 port=$3
here=$(cd "$(dirname "$0")" && pwd)

root=$(mktemp -d /tmp/zav-try-XXXXXX)
sim= app=

# A process of ours that may still run: a termination request, then wait.
end_process() {
  [ -n "$1" ] || return 0
  kill -TERM "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

end_session() {
  # Once ending, a further signal would only cut the ending short.
  trap '' INT TERM HUP
  end_process "$app"
  end_process "$sim"
  rm -rf "$root"
}
trap end_session EXIT
# Each signal ends the script, and so the session, by the EXIT trap.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

"$simulator" --port "$port" &
sim=$!
. "$here/isolated-env.sh"
zav_isolated_env "$root" "$port"
echo "Settings and data in $root (removed at exit)"
# In the background, so that this script hears its signals while the
# program runs: a foreground program would hold them back until it ended.
"$program" &
app=$!
status=0
wait "$app" || status=$?
app=
exit "$status"
