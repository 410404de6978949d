#!/usr/bin/env bash
# Builds the configuration fuzzer with clang into build-fuzz/ (or the folder
# given as $1), with ZQ_JOBS parallel jobs (default: all cores):
#   bash fuzz/build.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQ_BUILD_FUZZ=ON \
  -DZQ_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target ConfigFuzzer -j"${ZQ_JOBS:-$(nproc)}"
