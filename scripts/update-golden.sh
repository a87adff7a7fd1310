#!/usr/bin/env bash
# Rewrites every golden file under tests/data/ from what the code gives now: builds the tests and
# runs the golden ones (every test with "Golden" in its name) with SORVALEN_UPDATE_GOLDEN=1, then
# lists the golden files that changed. Review that diff before committing it; with no change of
# behaviour there is none.
# BUILD_DIR may be given: scripts/update-golden.sh build
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
fi
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}"
SORVALEN_UPDATE_GOLDEN=1 ctest --test-dir "$BUILD_DIR" -R Golden --output-on-failure \
  -j "${JOBS:-$(nproc)}"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git status --short -- tests/data
fi
