#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined sanitizers)
# and runs each briefly from its seed corpus. Fails on any crash.
# FUZZ_SECONDS overrides the time per target.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DZAV_BUILD_FUZZ=ON -DZAV_BUILD_TESTS=OFF -DZAV_BUILD_BENCH=OFF
cmake --build "$BUILD_DIR" --target zav_fuzzers --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
for fuzzer in "$BUILD_DIR"/fuzz/fuzz_*; do
  [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  seconds=${FUZZ_SECONDS:-20}
  [ "$name" = fuzz_framedecoder ] && seconds=${FUZZ_SECONDS:-30}
  work="$BUILD_DIR/corpus-work/$name"
  mkdir -p "$work"
  seeds=fuzz/corpus/$name
  mkdir -p "$seeds"
  echo "== $name for ${seconds}s"
  if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$work/" -print_final_stats=1 "$work" "$seeds" > "$work.log" 2>&1; then
    echo "!! $name failed:"; tail -60 "$work.log"; status=1
  else
    grep -E 'stat::number_of_executed_units|Done' "$work.log" | head -3 || true
  fi
done
exit $status
