#!/usr/bin/env bash
# Installs what the build needs (Debian 12, as root) and builds the project.
# Usage: scripts/setup.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}

packages=(
  build-essential cmake ninja-build pkg-config tzdata
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6opengl6-dev
  libqt6sql6-sqlite libqcustomplot-dev libgl-dev libglx-mesa0 libgl1-mesa-dri
  libbenchmark-dev clang libclang-rt-14-dev xvfb xauth imagemagick iproute2 util-linux
  xdotool x11-utils ccache
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

launcher=()
# Repeated builds (several checkouts, CI reruns) reuse objects when ccache is there.
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
