#!/usr/bin/env bash
# Builds everything (library, command, tests, fuzz replays, benchmarks) and runs the tests.
# It reuses the README's build (the folder build/, its build type); a folder that does not exist
# yet is configured first. BUILD_DIR and extra CMake arguments may be given:
#   scripts/test.sh build-asan -DSORVALEN_SANITIZE=ON    (BUILD_TYPE=Debug picks the build type)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
shift || true
ARGS=("$@")
[ -n "${BUILD_TYPE:-}" ] && ARGS+=("-DCMAKE_BUILD_TYPE=$BUILD_TYPE")
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ] || [ ${#ARGS[@]} -gt 0 ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja "${ARGS[@]}" >/dev/null
fi
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "${JOBS:-$(nproc)}"
