#!/usr/bin/env bash
# Builds, then starts ergo-sim on 127.0.0.1 and the application with private
# settings and data in a temporary folder that point the link at it.
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIR=${BUILD_DIR:-build}
PORT=${PORT:-10002}
scripts/setup.sh "$BUILD_DIR"
. scripts/isolated-env.sh

root=$(mktemp -d /tmp/zav-try-XXXXXX)
"$BUILD_DIR/tests/support/ergo-sim" --port "$PORT" &
sim=$!
trap 'kill $sim 2>/dev/null || true; rm -rf "$root"' EXIT
zav_isolated_env "$root" "$PORT"
echo "Settings and data in $root (removed at exit)"
"$BUILD_DIR/app/zav-ergo"
