#!/usr/bin/env bash
# Builds everything in build/ and runs every test. Set SANITIZE=1 for the ASan/UBSan build,
# SANITIZE=thread for the ThreadSanitizer build of the tests that run threads (the device
# link, the simulated module, the debug session, the IDE's builds and debugging).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
targets=()
case "${SANITIZE:-0}" in
1)
  dir=build-asan
  args=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_BENCH=OFF)
  ;;
thread)
  dir=build-tsan
  args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TSAN=ON -DCORVANE_BENCH=OFF)
  targets=(--target device_tests device_end_to_end_tests sim_tests debug_session_tests ide_build_tests)
  ;;
esac
cmake -S . -B "$dir" "${args[@]}"
cmake --build "$dir" "${targets[@]}"
if [ ${#targets[@]} -gt 0 ]; then
  # Only the tests of the binaries built here: the others list no tests, and the tests
  # that drive the programs (labelled "program") are left out, since the programs are not
  # built here. Children the tests start (the compiler, the IDE in test mode) exec at
  # once after their fork.
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$PWD/tests/tsan.supp ${TSAN_OPTIONS:-}"
  ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" -LE '^program$' -E '_NOT_BUILT$'
else
  ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
fi
