#!/usr/bin/env bash
# The real program against ergo-sim: the link LED turns green within a few
# seconds, and a termination request closes the window and exits with 0.
# Usage: smoke_test.sh <build dir> <source dir>   (runs itself under xvfb-run)
set -euo pipefail
build=$1 source=$2

if [ -z "${ZAV_SMOKE_INNER:-}" ]; then
  export ZAV_SMOKE_INNER=1
  # The test page needs about 1000 pixels of height, as the form was drawn for.
  exec timeout 60 xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

work=$(mktemp -d /tmp/zav-smoke-XXXXXX)
sim= app=
cleanup() {
  [ -n "$app" ] && kill -9 "$app" 2>/dev/null || true
  [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$build/tests/support/ergo-sim" --port 0 > "$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 50); do grep -q "listening on" "$work/sim.log" && break; sleep 0.1; done
port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/sim.log")
[ -n "$port" ] || { echo "ergo-sim did not start"; cat "$work/sim.log"; exit 1; }

. "$source/scripts/isolated-env.sh"
# A private temp folder also gives the single-instance segment its own key file.
mkdir -p "$work/tmp"
export TMPDIR="$work/tmp"
unset QT_QPA_PLATFORM
zav_isolated_env "$work/home" "$port"
"$build/app/zav-ergo" > "$work/app.log" 2>&1 &
app=$!

connected=
for _ in $(seq 100); do
  grep -q "client connected" "$work/sim.log" && { connected=1; break; }
  sleep 0.1
done
[ -n "$connected" ] || { echo "the program never connected"; cat "$work/app.log"; exit 1; }
sleep 1

# The LED sits at the left end of the status bar, at the bottom of the screen.
import -window root "$work/shot.png"
led=$(convert "$work/shot.png" -crop 40x24+0+976 -format %c histogram:info:- \
      | awk -F'[(),]' '{ if ($2 < 100 && $3 > 150 && $4 < 120) n += $1 } END { print n + 0 }')
echo "green LED pixels: $led"
[ "$led" -gt 20 ] || { echo "LED is not green"; exit 1; }

kill -TERM "$app"
status=0
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "the program did not exit"; exit 1; fi
wait "$app" || status=$?
app=
echo "exit code: $status"
[ "$status" -eq 0 ]
echo "1 passed, 0 failed"
