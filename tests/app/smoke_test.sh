#!/usr/bin/env bash
# The real program against ergo-sim: the link LED turns green within a few
# seconds, a second start's notice ends on a termination request, and
# Ctrl+C followed by termination requests closes the window and exits with
# 0, releasing the single-instance segment.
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
  if [ -n "$app" ]; then
    kill -9 "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    # Killed, it leaves its single-instance segment, keyed by a file in $work.
    zav_remove_ipc_left_by "$work/home" "$app"
  fi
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

# A second start shows only its notice; a termination request ends it as
# closing the notice does, with code 0.
"$build/app/zav-ergo" > "$work/second.log" 2>&1 &
second=$!
notice=
for _ in $(seq 100); do
  xdotool search --all --pid "$second" --name "ZAV Ergometer Software" > /dev/null 2>&1 \
    && { notice=1; break; }
  sleep 0.1
done
[ -n "$notice" ] || { kill -9 "$second"; echo "the second start showed no notice"; exit 1; }
kill -TERM "$second"
for _ in $(seq 100); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$second" 2>/dev/null; then kill -9 "$second"; echo "the second start did not end"; exit 1; fi
status=0
wait "$second" || status=$?
[ "$status" -eq 0 ] || { echo "the second start ended with $status"; exit 1; }
kill -0 "$app" 2>/dev/null || { echo "the second start ended the first"; exit 1; }

# Ctrl+C, then termination requests for as long as it runs (try.sh sends
# one a few milliseconds after Ctrl+C), some of them while it shuts down:
# still one ending, with code 0, that releases the single-instance segment.
kill -INT "$app"
deadline=$((SECONDS + 10))
while kill -TERM "$app" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do :; done
if kill -0 "$app" 2>/dev/null; then echo "the program did not exit"; exit 1; fi
status=0
wait "$app" || status=$?
echo "exit code: $status"
[ "$status" -eq 0 ]
# Key 0 are the screen's own segments, which the X server lets go of later.
left=$(awk -v pid="$app" '$5 == pid && $1 != 0' /proc/sysvipc/shm)
app=
[ -z "$left" ] || { echo "the program left its segment: $left"; exit 1; }
if ls "$TMPDIR"/qipc_* > /dev/null 2>&1; then echo "the program left key files"; exit 1; fi
echo "1 passed, 0 failed"
