#!/usr/bin/env bash
# Builds the configuration fuzzer with clang into build-fuzz/ (or the folder
# given as $1), with ZQ_JOBS parallel jobs (default: all cores):
#   bash fuzz/build.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
# -O1 with line tables, as libFuzzer's own examples build: half the compile
# time of -O2 -g, and every report still names its lines.
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQ_BUILD_FUZZ=ON \
  -DZQ_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
cmake --build "$build" --target ConfigFuzzer -j"${ZQ_JOBS:-$(nproc)}"
