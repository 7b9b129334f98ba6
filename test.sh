#!/usr/bin/env bash
# Installs, builds and runs the whole test suite (Debian 12, as root).
# The suite runs in a network namespace with only loopback where allowed.
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIR=${BUILD_DIR:-build}
scripts/setup.sh "$BUILD_DIR"

# Test-only tools from the npm registry, pinned by the lock file.
if [ -f tests/package-lock.json ]; then
  (cd tests && npm ci --no-audit --no-fund --loglevel=error)
fi

run_ctest() {
  ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" "$@"
}
if unshare -n true 2>/dev/null; then
  echo "Running the suite with loopback only"
  export -f run_ctest
  export BUILD_DIR
  unshare -n bash -c 'ip link set lo up && run_ctest "$@"' _ "$@"
else
  echo "unshare -n refused; running the suite on this machine's network"
  run_ctest "$@"
fi
