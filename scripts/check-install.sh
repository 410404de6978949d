#!/usr/bin/env bash
# Installs the build in build/ into a temporary prefix and uses it as a user
# would: builds and runs the installed consumer project
# (share/doc/Zqxrays/examples/consumer) through find_package(Zqxrays), and its
# program through pkg-config, run with LD_LIBRARY_PATH as the README says;
# compiles and runs the README's C++ example (which is that program); checks
# that the pkg-config flags name CLHEP by -lCLHEP without system folders; then
# builds the same program in a project that embeds this tree by
# add_subdirectory, which must configure without the test suite, the
# benchmarks and the program. When the Python module is built, it is imported
# from the installed site directory, with its type stubs beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() {
  echo "install check: $*" >&2
  exit 1
}

consumer=$prefix/share/doc/Zqxrays/examples/consumer
[[ -f $consumer/CMakeLists.txt ]] || fail "the installed consumer example has no CMakeLists.txt"
cmake -S "$consumer" -B "$scratch/by-cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/by-cmake" >/dev/null
"$scratch/by-cmake/cerenkov-count"

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}"
cflags=$(pkg-config --cflags zqxrays)
libs=$(pkg-config --libs zqxrays)
[[ " $libs " == *" -lCLHEP "* ]] || fail "pkg-config --libs names no -lCLHEP: $libs"
for flag in $cflags $libs; do
  case $flag in
  -I/usr/include | -L/usr/lib* | /*) fail "pkg-config gives a system folder or a file: $flag" ;;
  esac
done
# shellcheck disable=SC2086
c++ -std=c++17 "$consumer/cerenkov-count.cc" -o "$scratch/by-pkg-config" $cflags $libs
LD_LIBRARY_PATH="$(pkg-config --variable=libdir zqxrays)" "$scratch/by-pkg-config"

# The README's C++ example, as printed: the consumer's program.
sed -n '/^<!-- consumer program -->$/,/^```$/p' README.md | sed '1,2d;$d' >"$scratch/readme.cc"
[[ -s $scratch/readme.cc ]] || fail "the README's consumer program was not found"
cmp -s "$scratch/readme.cc" examples/consumer/cerenkov-count.cc ||
  fail "the README's consumer program differs from examples/consumer/cerenkov-count.cc"
# shellcheck disable=SC2086
c++ -std=c++17 "$scratch/readme.cc" -o "$scratch/readme" $cflags $libs \
  -Wl,-rpath,"$(pkg-config --variable=libdir zqxrays)"
"$scratch/readme" >/dev/null

"$prefix/bin/zqxrays" --help >/dev/null
# The Python module, when built, imports from the installed site directory.
if grep -q '^ZQ_BUILD_PYTHON:BOOL=ON' "$build/CMakeCache.txt"; then
  site=$(sed -n 's/^ZQ_PYTHON_INSTALL_DIR:PATH=//p' "$build/CMakeCache.txt")
  python=$(sed -n 's/^_Python3_EXECUTABLE:INTERNAL=//p' "$build/CMakeCache.txt")
  [[ -f $prefix/$site/zqxrays.pyi ]] || fail "no type stubs beside the installed module"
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
  fail "the embedded build looked for GoogleTest, CLI11 or Google Benchmark"
fi
cmake --build "$scratch/embedding/build" -j"$(nproc)" >/dev/null
"$scratch/embedding/build/cerenkov-count"
echo "install check: the installed consumer by find_package and pkg-config, the README's" \
  "program, and the add_subdirectory consumer built and ran"
