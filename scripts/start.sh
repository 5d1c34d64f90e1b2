#!/usr/bin/env bash
# Builds the programs and starts the IDE with the first example open.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
example=""
for candidate in build/data/Projects/Hello/Hello.java build/data/Projects/Hello.java; do
    if [ -f "$candidate" ]; then example="$candidate"; break; fi
done
if [ -z "$example" ]; then
    example="$(find build/data/Projects -name '*.java' 2>/dev/null | sort | head -n 1 || true)"
fi
exec build/ide/corvane ${example:+"$example"}
