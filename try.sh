#!/usr/bin/env bash
# Builds, then starts ergo-sim on 127.0.0.1 and the application with private
# settings and data in a temporary folder that point the link at it; the
# session and its ending are scripts/try-session.sh's.
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIR=${BUILD_DIR:-build}
PORT=${PORT:-10002}
scripts/setup.sh "$BUILD_DIR"
exec scripts/try-session.sh "$BUILD_DIR/tests/support/ergo-sim" "$BUILD_DIR/app/zav-ergo" "$PORT"
