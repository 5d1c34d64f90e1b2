#!/usr/bin/env bash
# Builds the programs and starts the main one.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
exec build/cli/brelk link Hello --classpath build/data/Projects/Hello
