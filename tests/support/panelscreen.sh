#!/usr/bin/env bash
# Runs a test program on a laptop's screen as a desktop leaves it: an X
# server of 1280 x 720 whose bottom 40 px a panel holds, so the screen's
# free area (its work area) is 1280 x 680 at the top left.
# Usage: panelscreen.sh <program> [arguments...]
set -euo pipefail
if [ -z "${ZAV_PANEL_SCREEN:-}" ]; then
  # -noreset keeps the work area set below once its setter disconnects.
  export ZAV_PANEL_SCREEN=1280x720-40
  exec xvfb-run -a -s "-screen 0 1280x720x24 -noreset" "$0" "$@"
fi
xprop -root -f _NET_WORKAREA 32cccc -set _NET_WORKAREA "0, 0, 1280, 680"
export QT_QPA_PLATFORM=xcb
exec "$@"
