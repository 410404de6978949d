#!/usr/bin/env bash
# Installs what is missing on a Debian machine (as root) and builds the project
# into build/ (or the folder given as $1, with extra CMake arguments after it).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config libclhep-dev libxrl-dev googletest libgtest-dev
          libbenchmark-dev libcli11-dev nlohmann-json3-dev libboost-dev
          python3-numpy python3-matplotlib clang libclang-rt-14-dev libsleef-dev
          libxxhash-dev)
# The Python module, its tests and examples.
packages+=(pybind11-dev python3-dev python3-pytest)
# Inline sincos of the optical photon generators (header-only).
packages+=(libvdt-dev)
# Photon records (HDF5) and h5dump for their tests.
packages+=(libhdf5-dev hdf5-tools)
# The configuration schema's test validates the examples with it.
packages+=(python3-jsonschema)
# The README's recipe that reads HDF5 records into a pandas DataFrame, and its test.
packages+=(python3-h5py python3-pandas)
# The Fe-55 example's analysis computes its expectations with xraylib.
packages+=(python3-xraylib)
# CI's check that every C++ file is as clang-format writes it.
packages+=(clang-format)
# MPI, for runs shared among processes (optional at build time).
packages+=(libopenmpi-dev openmpi-bin)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing packages need root: run this script as root (apt-get)." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi

build=${1:-build}
shift || true
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
