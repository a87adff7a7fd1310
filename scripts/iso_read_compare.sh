#!/usr/bin/env bash
# Reading received ISO 20022 files against xmllint --noout on the same generated files:
#
#   scripts/iso_read_compare.sh [--sizes "N ..."] [--only "KIND ..."]
#
# KIND: camt054-credit camt054-credit-1 camt054-debit pain002 (all by default); sizes 100000 by
# default. For each file it prints, as CPU seconds (user + system) and peak memory:
#   xmllint   xmllint --noout FILE
#   command   sorvalen read FILE >/dev/null
# and then the library alone (Paymentfile from the file name, detection and payments()) beside
# the same parse xmllint does, in process, from bench/iso_read_bench (BM_File/KIND/library,
# BM_File/KIND/stream for VisitPayments, and BM_File/KIND/xmllint). Environment: BUILD_DIR (build-release), BENCH_DIR (a new temporary
# folder, removed afterwards unless given), JOBS (2).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
SIZES="100000"
ONLY="camt054-credit camt054-credit-1 camt054-debit pain002"
while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) SIZES="$2"; shift ;;
    --only) ONLY="$2"; shift ;;
    -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "iso_read_compare.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
BUILD_DIR=${BUILD_DIR:-build-release}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVALEN_BUILD_TESTS=OFF \
  -DSORVALEN_BUILD_FUZZ=OFF -DSORVALEN_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" --target sorvalen_cli gen_inputs iso_read_bench -j "${JOBS:-2}" >/dev/null
KEEP=1
if [ -z "${BENCH_DIR:-}" ]; then
  BENCH_DIR=$(mktemp -d "${TMPDIR:-/tmp}/sorvalen-isoread.XXXXXX")
  KEEP=0
fi

# timed LABEL COMMAND...: CPU seconds and peak of one run, standard output discarded.
timed() {
  local label=$1 t
  shift
  t=$(mktemp)
  /usr/bin/time -f "%U %S %M" -o "$t" "$@" >/dev/null
  awk -v l="$label" '{ printf "  %-8s %6.2f s CPU  %7.0f MB peak\n", l, $1 + $2, $3 / 1024 }' "$t"
  rm -f "$t"
}

for n in $SIZES; do
  dir=$BENCH_DIR/$n
  mkdir -p "$dir"
  # shellcheck disable=SC2086
  "$ROOT/$BUILD_DIR/tools/gen_inputs" "$n" "$dir" $ONLY
  for kind in $ONLY; do
    f=$dir/$kind.xml
    echo "$kind N=$n ($(du -h "$f" | cut -f1))"
    timed xmllint xmllint --noout "$f"
    timed command "$ROOT/$BUILD_DIR/sorvalen" read "$f"
  done
  SORVALEN_BENCH_ISO_DIR=$dir "$ROOT/$BUILD_DIR/bench/iso_read_bench" \
    --benchmark_filter='^BM_File/' --benchmark_min_time=1 2>/dev/null
done
[ "$KEEP" = 1 ] || rm -rf "$BENCH_DIR"
