#!/usr/bin/env bash
# The whole program as a user drives it: the real binary under Xvfb against
# ergo-sim on loopback, with isolated settings and a seeded library, clicked
# from outside with xdotool.
#  1. every page opens (landing, the seven header pages, analysis); a PNG of
#     each is kept in <build>/whole-program-shots and must differ from the last;
#     a selected activity row keeps its highlight and its text reads on it
#     (contrast ratio at least 4.5:1);
#  2. a ride: athlete, workout, START, 20 s, PAUSE 5 s, resume, STOP, Yes; the
#     stored row and the ride read back from its file are checked;
#  3. a termination request, and a hang-up, during a test each end the
#     program with code 0 within 5 s, after the stop reached the device and
#     the ride was stored;
#  4. tests started from the head unit: one while the workout editor is open
#     (the edit is stored, the ride keeps the workout it started with), one
#     while the activities page shows (it rides the edited workout, polled).
#  5. the library tables by keyboard, with pictures of the
#     library dialogs, a file dialog and every settings tab;
#  6. after a restart, the ride of step 2 (stopped before its workout's end)
#     opened on the analysis page: "Total Ride" is the time ridden and the
#     mean power of the records ridden, and the step rows add up to it;
#  7. every page in a window of 1366 x 700 (a laptop screen less its panel
#     and title bar) and of 1280 x 680 (a 1280 x 720 screen, or 1920 x 1080
#     at 150 %, less its panel), a PNG of each kept as 24-small-<page>.png
#     and 25-smaller-<page>.png; the charts show the first workout and ride.
# Usage: whole_program_test.sh <build dir> <source dir>   (runs itself under xvfb-run)
set -euo pipefail
build=$1 source=$2

if [ -z "${ZAV_WHOLE_INNER:-}" ]; then
  export ZAV_WHOLE_INNER=1
  exec timeout 520 xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

work=$(mktemp -d /tmp/zav-whole-XXXXXX)
shots="$build/whole-program-shots"
rm -rf "$shots"; mkdir -p "$shots"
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
fail() { echo "FAIL: $*"; echo "--- app log (tail)"; tail -20 "$work/app.log" || true; exit 1; }

"$build/tests/support/ergo-sim" --port 0 > "$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 50); do grep -q "listening on" "$work/sim.log" && break; sleep 0.1; done
port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/sim.log")
[ -n "$port" ] || fail "ergo-sim did not start"

. "$source/scripts/isolated-env.sh"
mkdir -p "$work/tmp"
export TMPDIR="$work/tmp"
zav_isolated_env "$work/home" "$port"
library() { QT_QPA_PLATFORM=offscreen "$build/tests/app/zav-library-tool" "$@" 2>/dev/null; }
library seed | grep -q "library seeded" || fail "the library could not be seeded"

unset QT_QPA_PLATFORM
"$build/app/zav-ergo" > "$work/app.log" 2>&1 &
app=$!
for _ in $(seq 100); do grep -q "client connected" "$work/sim.log" && break; sleep 0.1; done
grep -q "client connected" "$work/sim.log" || fail "the program never connected"
sleep 2

# Where things are in the maximised 1600x1000 window.
header_y=63
header_x() { echo $((75 + 156 * $1)); }   # 0 athletes ... 6 log
first_row_y=234
landing_athletes="364 547"
start_button="1495 265" stop_button="1495 317" pause_button="1495 366"
editor_last_step="377 613" editor_copy_step="510 774" editor_apply="1068 774"

click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1.5}"; }
header() { click "$(header_x "$1")" "$header_y" "${2:-1.5}"; }

# The program started anew on the same library, once it has connected.
start_again() {
  local connections; connections=$(grep -c "client connected" "$work/sim.log")
  "$build/app/zav-ergo" >> "$work/app.log" 2>&1 &
  app=$!
  for _ in $(seq 100); do
    [ "$(grep -c "client connected" "$work/sim.log")" -gt "$connections" ] && break; sleep 0.1
  done
  sleep 2
}

# The contrast ratio of the text in an area of a screenshot to its
# background, and the background: the commonest colour is the background,
# the text the colour furthest from it in relative luminance that covers a
# few pixels at least. Prints "ratio r,g,b".
contrast_in() {
  convert "$1" -crop "$2" +repage -format %c histogram:info:- | awk '
    function linear(c) { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ^ 2.4 }
    {
      rgb = substr($0, index($0, "(") + 1); rgb = substr(rgb, 1, index(rgb, ")") - 1)
      gsub(/ /, "", rgb); split(rgb, c, ",")
      n++; pixels[n] = $1 + 0
      lum[n] = 0.2126 * linear(c[1]) + 0.7152 * linear(c[2]) + 0.0722 * linear(c[3])
      if (pixels[n] > most) { most = pixels[n]; background = lum[n]; shade = c[1] "," c[2] "," c[3] }
    }
    END {
      best = 1
      for (i = 1; i <= n; i++) {
        if (pixels[i] < 4) continue
        hi = lum[i] > background ? lum[i] : background
        lo = lum[i] > background ? background : lum[i]
        if ((hi + 0.05) / (lo + 0.05) > best) best = (hi + 0.05) / (lo + 0.05)
      }
      printf "%.2f %s\n", best, shade
    }'
}

previous=
shot() {
  local file="$shots/$1.png"
  import -window root "$file"
  if [ -n "$previous" ]; then
    local changed
    changed=$(compare -metric AE "$previous" "$file" null: 2>&1 || true)
    echo "$1: $changed pixels differ from the page before"
    # compare prints large counts as 1.59944e+06: awk reads both forms.
    awk -v n="$changed" 'BEGIN { exit !(n + 0 > 2000) }' || fail "$1 looks like the page before"
  fi
  previous=$file
}

# 1. Every page.
shot 01-landing
click $landing_athletes; shot 02-athletes
header 1; shot 03-workouts
header 2 2.5; shot 04-test
header 3; shot 05-activities
# The first ride selected, the mouse elsewhere; measured inside its start
# time cell, clear of the grid lines.
click 400 "$first_row_y"; xdotool mousemove 115 600; sleep 1
shot 05-activity-selected
read -r ratio shade <<< "$(contrast_in "$shots/05-activity-selected.png" "245x21+540+$((first_row_y - 10))")"
echo "selected activity row: text on rgb($shade) at $ratio:1"
[ "$shade" = "160,200,200" ] || fail "the selected activity row is rgb($shade), not rgb(160,200,200)"
awk -v r="$ratio" 'BEGIN { exit !(r >= 4.5) }' \
  || fail "the selected activity row's text reads at $ratio:1 on its highlight, below 4.5:1"
header 4; shot 06-file-transfer
header 5 2.5; shot 07-settings
header 6; shot 08-log
header 3
xdotool mousemove 400 "$first_row_y" click --repeat 2 --delay 120 1; sleep 2.5
shot 09-analysis

# 2. A ride with a pause, saved after the question.
header 0; click 387 "$first_row_y"
header 1; click 497 "$first_row_y"
header 2 2
click $start_button 0
grep -q "test start request" "$work/sim.log" || sleep 2
grep -q "test start request" "$work/sim.log" || fail "no start request reached the device"
sleep 20
click $pause_button 5
click $pause_button 3
shot 10-ride-resumed
click $stop_button 2.5
shot 11-save-question
xdotool key alt+y; sleep 3
shot 12-ride-stored
report=$(library report)
echo "$report"
ride=$(echo "$report" | grep "^ride 2 ") || fail "the ride was not stored"
echo "$ride" | grep -q "| Erika Mustermann | Ramp test | 00:00:2[0-9]$" \
  || fail "the stored row is not the ride: $ride"
newest=$(echo "$report" | grep "^newest:")
# Answers come ten a second, stamped by the test clock that ticks beside the
# poll. Where a busy machine swaps an answer and a tick, one tenth holds two
# answers and its neighbour none; swaps at random empty at most one tenth in
# four, while a slower poll (five a second) or lost seconds fall below it.
samples=$(echo "$newest" | sed -n 's/.*ridden samples \([0-9]*\) up to \([0-9.]*\) s.*/\1 \2/p')
read -r count until <<< "$samples"
gap=$(echo "$newest" | sed -n 's/.*longest gap \([0-9.]*\) s.*/\1/p')
echo "$newest" | grep -q "athlete Erika Mustermann" || fail "the file names another athlete"
echo "$newest" | grep -q "steps 4$" || fail "the file does not hold the workout's steps"
awk -v n="$count" -v t="$until" 'BEGIN { exit !(t >= 20 && n >= 7.5 * t) }' \
  || fail "the file holds $count samples up to $until s, not ten a second"
awk -v g="$gap" 'BEGIN { exit !(g <= 0.5) }' || fail "the file has a hole of $g s"

# 3. A termination request, then a hang-up (a closed terminal), during a
#    test: signal $1 ends the program with code 0 within 5 s, after the stop
#    reached the device and the ride was stored, the library's ride $2.
end_ride_by() {
  header 2 2
  local starts_before; starts_before=$(grep -c "test start request" "$work/sim.log")
  click $start_button 4
  [ "$(grep -c "test start request" "$work/sim.log")" -gt "$starts_before" ] \
    || fail "the test to end by $1 did not start"
  kill -"$1" "$app"
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "the program did not end within 5 s of $1"
  local status=0
  wait "$app" || status=$?
  app=
  [ "$status" -eq 0 ] || fail "exit code $status after $1"
  grep "test .* request" "$work/sim.log" | tail -1 | grep -q "test stop request" \
    || fail "the device saw no stop after the last start ($1)"
  library report | grep -q "^rides: $2$" || fail "the ride running at $1 was not stored"
}
end_ride_by TERM 3
start_again
click $landing_athletes; click 387 "$first_row_y"
header 1; click 497 "$first_row_y"
end_ride_by HUP 4
# 4. Tests the head unit starts while another page or a dialog shows. The
#    simulator takes head-unit keys on its standard input, so it runs anew
#    on a pipe; the program runs anew with head-unit control on.
kill "$sim" 2>/dev/null || true
wait "$sim" 2>/dev/null || true
mkfifo "$work/sim.in"
"$build/tests/support/ergo-sim" --port 0 --commands < "$work/sim.in" > "$work/sim.log" 2>&1 &
sim=$!
exec 3> "$work/sim.in"
for _ in $(seq 50); do grep -q "listening on" "$work/sim.log" && break; sleep 0.1; done
port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/sim.log")
[ -n "$port" ] || fail "ergo-sim did not start again"
conf="$XDG_CONFIG_HOME/ZAV GmbH/ZAV Ergometer Software.conf"
sed -i -e "s/^ip_port=.*/ip_port=$port/" -e 's/^ext_key_ctrl_enabled=.*/ext_key_ctrl_enabled=true/' "$conf"
grep -q "^ext_key_ctrl_enabled=true" "$conf" || fail "head-unit control could not be switched on"
key() { echo "key $1" >&3; sleep "${2:-1}"; }
starts() { grep -c "test start request" "$work/sim.log" || true; }
"$build/app/zav-ergo" > "$work/app.log" 2>&1 &
app=$!
for _ in $(seq 100); do grep -q "client connected" "$work/sim.log" && break; sleep 0.1; done
grep -q "client connected" "$work/sim.log" || fail "the program never connected again"
sleep 2
previous=

click $landing_athletes; click 387 "$first_row_y"
header 1; click 497 "$first_row_y"
xdotool mousemove 497 "$first_row_y" click --repeat 2 --delay 120 1; sleep 2
shot 13-editor-open
key 5 2
[ "$(starts)" -eq 1 ] || fail "key 5 did not start a test under the editor"
click $editor_last_step 0.5; click $editor_copy_step 1
shot 14-editor-step-copied
click $editor_apply 2
shot 15-test-under-edit
sleep 4
click $stop_button 2.5
xdotool key alt+y; sleep 3
shot 16-first-ride-stored
report=$(library report)
echo "$report"
echo "$report" | grep -q "^rides: 5$" || fail "the ride under the editor was not stored"
echo "$report" | grep "^newest:" | grep -q "steps 4$" \
  || fail "the ride under the editor names the edited workout"
workouts=$(library workouts)
echo "$workouts"
echo "$workouts" | grep -q "| Ramp test | steps 5 | 120 s$" || fail "the edit was not stored"

header 3 2
key 5 3
[ "$(starts)" -eq 2 ] || fail "key 5 did not start a test on the activities page"
shot 17-test-from-activities
sleep 6
key 4 2.5
xdotool key alt+y; sleep 3
report=$(library report)
echo "$report"
echo "$report" | grep -q "^rides: 6$" || fail "the ride from the activities page was not stored"
newest=$(echo "$report" | grep "^newest:")
echo "$newest" | grep -q "steps 5$" || fail "the second ride did not run the edited workout"
samples=$(echo "$newest" | sed -n 's/.*ridden samples \([0-9]*\) up to \([0-9.]*\) s.*/\1 \2/p')
read -r count until <<< "$samples"
awk -v n="$count" -v t="$until" 'BEGIN { exit !(t >= 5 && n >= 7.5 * t) }' \
  || fail "the second ride holds $count samples up to $until s, not ten a second"
kill -TERM "$app"
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the program did not end after the head-unit rides"
wait "$app" || fail "the program ended with an error after the head-unit rides"
app=
exec 3>&-

# 5. Library tables by keyboard, the window activated again after every
#    dialog and box as a window manager does: the athlete and workout a ride
#    names are the ones chosen, never the first rows. Pictures of the athlete
#    dialog, the workout editor, a file dialog and every settings tab.
start_again
window=$(xdotool search --onlyvisible --name '^ZAV Ergometer Software$' | head -1)
[ -n "$window" ] || fail "no window after the restart"
second_row_y=$((first_row_y + 30))
activate_again() { xdotool windowfocus --sync "$window"; sleep 1; }
# START, 3 s, STOP, Yes: the newest ride's row names athlete and workout.
ride_names() {
  header 2 2
  local before; before=$(grep -c "test start request" "$work/sim.log")
  click $start_button 3
  [ "$(grep -c "test start request" "$work/sim.log")" -gt "$before" ] || fail "no test started ($1)"
  click $stop_button 2.5
  xdotool key alt+y; sleep 3
  activate_again
  local newest; newest=$(library report | grep "^ride " | sort -k2,2n | tail -1)
  echo "$newest" | grep -q "| $2 | $3 | " || fail "$1: the ride does not name $2 and $3: $newest"
}

click $landing_athletes
header 1
click 1044 128 2.5; shot 18-file-dialog
xdotool key Escape; sleep 1; activate_again
# A new workout "Keyboard" of one 30-second step, then renamed through Return.
click 396 128 2.5; shot 19-workout-editor
xdotool type --delay 50 "Keyboard"
click 385 774 0.5
xdotool mousemove 382 522 click --repeat 2 --delay 100 1; sleep 0.5
xdotool type --delay 100 "30"; xdotool key Return; sleep 0.5
click 1069 774; activate_again
click 497 "$second_row_y" 1
xdotool key Return; sleep 2
click 869 453 0.3; xdotool key ctrl+a; xdotool type --delay 50 "Keyboard B"
click 1069 774; activate_again
# A new athlete Bea Berta, renamed Berit through a double click.
header 0
click 378 128 2.5; shot 20-athlete-dialog
click 1015 297 0.3; xdotool type --delay 50 "Berta"
click 1015 333 0.3; xdotool type --delay 50 "Bea"
click 996 653; activate_again
xdotool mousemove 387 "$second_row_y" click --repeat 2 --delay 120 1; sleep 2.5
click 1015 333 0.3; xdotool key ctrl+a; xdotool type --delay 50 "Berit"
click 996 653; activate_again
ride_names "after the edits" "Berit Berta" "Keyboard B"
# The Delete key on the chosen workout: the deleted one stays current.
header 1
click 497 "$second_row_y" 1
xdotool key Delete; sleep 1.5; xdotool key alt+y; sleep 1.5; activate_again
ride_names "after the workout's delete" "Berit Berta" "Keyboard B"
# The Delete key on the chosen athlete: no athlete, so no test starts.
header 0
click 387 "$second_row_y" 1
xdotool key Delete; sleep 1.5; xdotool key alt+y; sleep 1.5; activate_again
header 2 2
starts_before=$(grep -c "test start request" "$work/sim.log")
click $start_button 2; shot 21-no-athlete
[ "$(grep -c "test start request" "$work/sim.log")" -eq "$starts_before" ] \
  || fail "a test started with the first athlete after the chosen one was deleted"
xdotool key Return; sleep 1; activate_again
header 5 2.5
for tab in 312:network 396:chart 462:test 548:ergometer; do
  click "${tab%%:*}" 123 1; shot "22-settings-${tab#*:}"
done
kill -TERM "$app"
wait "$app" || fail "the restarted program ended with code $?"
app=

# 6. The ride of step 2 stopped at about 20 s of a 100 s workout. Opened
#    again after a restart, its "Total Ride" row spans the listed (ridden)
#    time and holds the mean power of the records its file holds ridden;
#    the rows of the steps it reached, the step it stopped in cut short,
#    add up to that time.
start_again
click $landing_athletes
header 3
second_row_y=$((first_row_y + 30))
xdotool mousemove 400 "$second_row_y" click --repeat 2 --delay 120 1; sleep 2.5
shot 23-analysis-stopped-ride
stopped=$(library analysis 2)
echo "$stopped"
listed=$(echo "$stopped" | sed -n 's/^ride 2: listed \([0-9:]*\) .*/\1/p')
mean=$(echo "$stopped" | sed -n 's/.*file mean power \([0-9]*\) W over.*/\1/p')
[[ "$listed" =~ ^00:00:[2-9][0-9]$ ]] || fail "ride 2 is listed as $listed, not as stopped before 00:01:40"
total=$(echo "$stopped" | grep "^total ride:") || fail "the analysis page stored no Total Ride row for ride 2"
[ "$total" = "total ride: $listed | $mean W" ] \
  || fail "Total Ride is not the ride as ridden: $total (ridden $listed, mean power $mean W)"
echo "$stopped" | grep -q "^other rows: $listed$" \
  || fail "the step rows of ride 2 do not add up to the $listed ridden"
kill -TERM "$app"
status=0
wait "$app" || status=$?
app=
[ "$status" -eq 0 ] || fail "exit code $status after the restart"

# 7. Every page at 1366 x 700 and at 1280 x 680; the landing page's buttons
#    are clicked where the maximised window has them.
start_again
window=$(xdotool search --onlyvisible --name '^ZAV Ergometer Software$' | head -1)
[ -n "$window" ] || fail "no window for the pictures at 1366 x 700"
at_size() { xdotool windowsize "$window" "$1" "$2"; sleep 2; }
picture_at() {
  local file="$shots/$1.png" size
  import -window "$window" "$file"
  size=$(identify -format %wx%h "$file")
  [ "$size" = "$2" ] || fail "$1 was pictured at $size, not $2"
}
small_shot() {
  at_size 1366 700; picture_at "24-small-$1" 1366x700
  at_size 1280 680; picture_at "25-smaller-$1" 1280x680
}
small_shot landing
at_size 1600 1000; click $landing_athletes; small_shot athletes
index=1
for page in workouts test activities file-transfer settings log; do
  header $index 2
  # The workouts and activities charts pictured showing the first row's
  # workout and ride; the test page then shows that workout too.
  case $page in workouts|activities) click 700 "$first_row_y" 2; xdotool mousemove 115 600;; esac
  small_shot "$page"; index=$((index + 1))
done
header 3
xdotool mousemove 400 "$first_row_y" click --repeat 2 --delay 120 1; sleep 2.5
small_shot analysis
kill -TERM "$app"
status=0
wait "$app" || status=$?
app=
[ "$status" -eq 0 ] || fail "exit code $status after the pictures of the small windows"
echo "1 passed, 0 failed"
