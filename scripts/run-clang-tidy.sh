#!/usr/bin/env bash
# clang-tidy (14) with the checks of .clang-tidy over the library's, the
# program's and the module's sources: those changed against a branch (default
# main), or all of them with --all (some minutes on four cores, so CI does not
# run it). Configures build-tidy/ with clang for its compile commands; builds
# nothing.
#   scripts/run-clang-tidy.sh [--all | BRANCH]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZQ_JOBS:-4}
if [[ ! -f build-tidy/compile_commands.json ]]; then
  CC=clang CXX=clang++ cmake -S . -B build-tidy -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
fi
if [[ ${1:-} == --all ]]; then
  mapfile -t files < <(git ls-files 'zqxrays/*.cc' 'python/*.cc')
else
  mapfile -t files < <(git diff --name-only --diff-filter=d "${1:-main}" -- 'zqxrays/*.cc' 'python/*.cc')
fi
if ((${#files[@]} == 0)); then
  echo "no source changed"
  exit 0
fi
tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
"$tidy" -p build-tidy -j "$jobs" -quiet "${files[@]/#/$PWD/}"
