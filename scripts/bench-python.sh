#!/usr/bin/env bash
# Times the Python module reading a generated OCR giro file (1 000 000 transactions unless N is
# given) into Python objects; prints a Markdown table (see python/bench/read_ocr.py).
#
#   scripts/bench-python.sh [N]
#
# Environment: BUILD_DIR (build-release-python), PYTHON (/usr/bin/python3), JOBS (2).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-release-python}
PYTHON=${PYTHON:-/usr/bin/python3}
echo "Building Release in $BUILD_DIR ..." >&2
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVALEN_BUILD_TESTS=OFF \
  -DSORVALEN_BUILD_FUZZ=OFF -DSORVALEN_BUILD_BENCH=OFF -DSORVALEN_BUILD_PYTHON=ON \
  -DPython_EXECUTABLE="$PYTHON" >/dev/null
cmake --build "$BUILD_DIR" --target _sorvalen gen_inputs -j "${JOBS:-2}" >/dev/null
PYTHONPATH="$PWD/$BUILD_DIR/python" "$PYTHON" python/bench/read_ocr.py \
  --gen "$BUILD_DIR/tools/gen_inputs" --n "${1:-1000000}"
