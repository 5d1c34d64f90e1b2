#!/usr/bin/env bash
# Builds everything in build/ and runs every test. Set SANITIZE=1 for the ASan/UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${SANITIZE:-0}" = 1 ]; then
  dir=build-asan
  args=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_BENCH=OFF)
fi
cmake -S . -B "$dir" "${args[@]}"
cmake --build "$dir"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
