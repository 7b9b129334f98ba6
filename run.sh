#!/usr/bin/env bash
# Installs what is missing, builds and starts the application (Debian 12, as root).
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIR=${BUILD_DIR:-build}
scripts/setup.sh "$BUILD_DIR"
exec "$BUILD_DIR/app/zav-ergo"
