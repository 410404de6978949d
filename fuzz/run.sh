#!/usr/bin/env bash
# Runs the configuration fuzzer for a bounded time (seconds, default 60) on the
# kept corpus, the regression inputs and the shipped example configurations:
#   bash fuzz/run.sh [SECONDS] [BUILD_DIR]
# New inputs go to a temporary folder; a crash, leak or hang leaves its input
# as crash-*, leak-* or timeout-* in the working directory and fails the run
# (copy it to fuzz/regressions/ once fixed). To refresh the corpus:
#   build-fuzz/fuzz/ConfigFuzzer -merge=1 fuzz/corpus NEW_INPUTS...
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${2:-build-fuzz}
found=$(mktemp -d)
seeds=$(mktemp -d)
trap 'rm -rf "$found" "$seeds"' EXIT
cp examples/*.json "$seeds"/
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$build"/fuzz/ConfigFuzzer -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
  -max_len=8192 -dict=fuzz/config.dict -print_final_stats=1 \
  "$found" fuzz/corpus fuzz/regressions "$seeds"
