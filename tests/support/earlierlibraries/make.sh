#!/bin/bash
# Remakes the libraries here from the project's own history: each earlier
# version named below is checked out on its own, builds store-rides
# (storerides.cpp) against its own code, and stores the same rides in a
# library under each zone: recorded at every interval, with outages, a
# pause, a stop inside a step, over midnight, and FIT files fitrides.mjs
# writes with the FIT SDK. Beside each library, shown.txt holds what that
# version's pages showed of each ride.
# Usage: tests/support/earlierlibraries/make.sh   (tests/node_modules installed)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(git -C "$here" rev-parse --show-toplevel)
versions=(0dd9927 f7fda6f)
zones=(Europe/Berlin Asia/Kolkata)
work=$(mktemp -d)
cleanup() {
    for version in "${versions[@]}"; do
        git -C "$repo" worktree remove --force "$work/$version" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/fit"
node "$here/fitrides.mjs" "$work/fit"
for version in "${versions[@]}"; do
    tree=$work/$version
    git -C "$repo" worktree add --detach "$tree" "$version"
    cp "$here/storerides.cpp" "$tree/tests/app/"
    cat >>"$tree/tests/app/CMakeLists.txt" <<'CMAKE'
add_executable(store-rides storerides.cpp)
target_link_libraries(store-rides PRIVATE zav_screens_library zav_storage zav_training Qt6::Widgets Qt6::Sql)
CMAKE
    cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
    cmake --build "$tree/build" -j4 --target store-rides
    for zone in "${zones[@]}"; do
        library=$here/$version-${zone//\//-}
        rm -rf "$library"
        mkdir -p "$work/home"
        env -i PATH="$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
            XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" \
            TZ="$zone" QT_QPA_PLATFORM=offscreen \
            "$tree/build/tests/app/store-rides" "$library" "$work/fit"
    done
done
