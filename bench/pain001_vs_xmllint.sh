#!/usr/bin/env bash
# Sets the library's pain.001 writing (bench/pain001_bench: build, schema check and save through
# Paymentfile::WritePaymentfile) beside `xmllint --noout --schema` on the very file it wrote, at
# 10 000, 100 000 and 1 000 000 payments, and prints a Markdown table.
#
#   bench/pain001_vs_xmllint.sh [--sizes "N ..."]
#
# Times are CPU seconds (user + system): on a shared machine the wall time also counts the time
# spent waiting for a core. "library" is the benchmark's CPU time per write; "peak" the peak
# resident memory of the benchmark process (its payments included) and of xmllint. "ratio" is
# library / xmllint (target: at most 2), "growth" the library's time divided by that of the size
# before (linear: the ratio of the sizes).
#
# Environment: BUILD_DIR (build-release), JOBS (2), SORVALEN_SCHEMA_DIR (../shared/schemas
# beside the source tree), SORVALEN_BENCH_OUT (a new temporary folder; the files written stay
# there). xmllint builds the whole document as a tree: about 17 GB at 1 000 000 payments.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

SIZES="10000 100000 1000000"
while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) SIZES="$2"; shift ;;
    -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "pain001_vs_xmllint.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

BUILD_DIR=${BUILD_DIR:-build-release}
export SORVALEN_SCHEMA_DIR=${SORVALEN_SCHEMA_DIR:-$(cd "$ROOT/.." && pwd)/shared/schemas}
XSD=$SORVALEN_SCHEMA_DIR/pain.001.001.03.xsd
[ -f "$XSD" ] || { echo "pain001_vs_xmllint.sh: no $XSD (set SORVALEN_SCHEMA_DIR)" >&2; exit 1; }
for tool in /usr/bin/time xmllint; do
  command -v "$tool" >/dev/null || { echo "pain001_vs_xmllint.sh: $tool is missing" >&2; exit 1; }
done
export SORVALEN_BENCH_OUT=${SORVALEN_BENCH_OUT:-$(mktemp -d "${TMPDIR:-/tmp}/sorvalen-pain001.XXXXXX")}

echo "Building pain001_bench (Release) in $BUILD_DIR ..." >&2
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVALEN_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" --target pain001_bench -j "${JOBS:-2}" >/dev/null
BENCH=$ROOT/$BUILD_DIR/bench/pain001_bench

human() { awk -v k="$1" 'BEGIN { if (k >= 1048576) printf "%.1f GB", k / 1048576; else printf "%.0f MB", k / 1024 }'; }

echo "| payments | file | library cpu s | peak | xmllint cpu s | xmllint peak | ratio | growth |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
prev=""
for n in $SIZES; do
  csv=$SORVALEN_BENCH_OUT/bench-$n.csv
  /usr/bin/time -f "%M" -o "$SORVALEN_BENCH_OUT/bench-$n.time" \
    "$BENCH" --benchmark_filter="BM_Pain001WriteAndValidate/$n\$" --benchmark_format=csv \
    >"$csv" 2>"$SORVALEN_BENCH_OUT/bench-$n.err" || true
  # name,iterations,real_time,cpu_time,time_unit,...
  lib_ms=$(awk -F, -v n="$n" '$1 ~ "/"n"\"?$" { print $4 }' "$csv" | tail -1)
  lib_kb=$(tail -1 "$SORVALEN_BENCH_OUT/bench-$n.time")
  file=$SORVALEN_BENCH_OUT/$n/ISO20022.xml
  if [ -z "$lib_ms" ] || [ ! -f "$file" ]; then
    echo "| $n | - | failed (see $SORVALEN_BENCH_OUT/bench-$n.err) | | | | | |"
    continue
  fi
  lib_s=$(awk -v ms="$lib_ms" 'BEGIN { printf "%.2f", ms / 1000 }')
  size=$(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.1f MB", b / 1e6 }')
  if /usr/bin/time -f "%U %S %M" -o "$SORVALEN_BENCH_OUT/xmllint-$n.time" \
    xmllint --noout --schema "$XSD" "$file" >/dev/null 2>"$SORVALEN_BENCH_OUT/xmllint-$n.err"; then
    read -r xu xs xkb < <(tail -1 "$SORVALEN_BENCH_OUT/xmllint-$n.time")
    x_s=$(awk -v u="$xu" -v s="$xs" 'BEGIN { printf "%.2f", u + s }')
    ratio=$(awk -v l="$lib_s" -v x="$x_s" 'BEGIN { printf "%.2f", l / x }')
    x_peak=$(human "$xkb")
  else
    x_s="failed ($(head -c 60 "$SORVALEN_BENCH_OUT/xmllint-$n.err" | tr '\n' ' '))"
    ratio="-"
    x_peak="-"
  fi
  growth="-"
  [ -n "$prev" ] && growth=$(awk -v a="$lib_s" -v b="$prev" 'BEGIN { printf "%.1f", a / b }')
  prev=$lib_s
  echo "| $n | $size | $lib_s | $(human "$lib_kb") | $x_s | $x_peak | $ratio | $growth |"
done
echo "Files written: $SORVALEN_BENCH_OUT" >&2
