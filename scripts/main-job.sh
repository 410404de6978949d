#!/usr/bin/env bash
# Sets everything up and runs the main job: 20 events of 10 GeV muons through
# 1 m of water with Cerenkov light; results in zqxrays-output/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build
build/zqxrays run examples/cerenkov-water.json --events 20 --output zqxrays-output
