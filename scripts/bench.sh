#!/usr/bin/env bash
# Runs every benchmark in the build folder and prints their figures. Each one
# runs with private settings and data, and with loopback only where allowed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
. scripts/isolated-env.sh
root=$(mktemp -d /tmp/zav-bench-XXXXXX)
trap 'rm -rf "$root"' EXIT
zav_isolated_env "$root" 10002
export QT_QPA_PLATFORM=offscreen

run_all() {
  for bench in "$BUILD_DIR"/bench/bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "$bench"
  done
}
if unshare -n true 2>/dev/null; then
  export -f run_all
  export BUILD_DIR
  unshare -n bash -c 'ip link set lo up && run_all'
else
  run_all
fi
