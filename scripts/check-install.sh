#!/usr/bin/env bash
# Installs the build in build/ into a temporary prefix and builds and runs the
# consumer project of examples/consumer/ against it, once through
# find_package(Zqxrays) and once through pkg-config; then builds the same
# program in a project that embeds this tree by add_subdirectory, which must
# configure without the test suite, the benchmarks and the program. When the
# Python module is built, it is imported from the installed site directory.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

cmake -S examples/consumer -B "$scratch/by-cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/by-cmake" >/dev/null
"$scratch/by-cmake/cerenkov-count"

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
# shellcheck disable=SC2046
c++ -std=c++17 examples/consumer/cerenkov-count.cc -o "$scratch/by-pkg-config" \
  $(pkg-config --cflags --libs zqxrays) -Wl,-rpath,"$prefix/lib"
"$scratch/by-pkg-config"
"$prefix/bin/zqxrays" --help >/dev/null
# The Python module, when built, imports from the installed site directory.
if grep -q '^ZQ_BUILD_PYTHON:BOOL=ON' "$build/CMakeCache.txt"; then
  site=$(sed -n 's/^ZQ_PYTHON_INSTALL_DIR:PATH=//p' "$build/CMakeCache.txt")
  python=$(sed -n 's/^_Python3_EXECUTABLE:INTERNAL=//p' "$build/CMakeCache.txt")
  (cd "$scratch" && PYTHONPATH="$prefix/$site" "$python" -c "import zqxrays
assert zqxrays.__file__.startswith('$prefix/'), zqxrays.__file__
print('installed Python module: water plasma energy', zqxrays.nist_material('Water, Liquid').plasma_energy_eV, 'eV')")
fi
mkdir "$scratch/embedding"
cat >"$scratch/embedding/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.18)
project(Embedding LANGUAGES CXX)
add_subdirectory("$PWD" zqxrays)
add_executable(cerenkov-count "$PWD/examples/consumer/cerenkov-count.cc")
target_link_libraries(cerenkov-count PRIVATE Zqxrays::Zqxrays Zqxrays::Host)
CMAKE
cmake -S "$scratch/embedding" -B "$scratch/embedding/build" >/dev/null
if grep -q -E '^(GTest_DIR|CLI11_DIR|benchmark_DIR):' "$scratch/embedding/build/CMakeCache.txt"; then
  echo "install check: the embedded build looked for GoogleTest, CLI11 or Google Benchmark" >&2
  exit 1
fi
cmake --build "$scratch/embedding/build" -j"$(nproc)" >/dev/null
"$scratch/embedding/build/cerenkov-count"
echo "install check: find_package, pkg-config and add_subdirectory consumers built and ran"
