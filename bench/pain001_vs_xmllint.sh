#!/usr/bin/env bash
# Sets the library's pain.001 writing (bench/pain001_bench: build, schema check and save through
# Paymentfile::WritePaymentfile) beside `xmllint --noout --schema` on the very file it wrote, at
# 10 000, 100 000 and 1 000 000 payments, and prints a Markdown table.
#
#   bench/pain001_vs_xmllint.sh [--sizes "N ..."]
#
# Times are CPU seconds (user + system), the least of three runs up to 100 000 payments: on a
# shared machine the wall time also counts the time spent waiting for a core, and the CPU time
# varies with the load. "library" is the benchmark's CPU time per write; "peak" the peak
# resident memory of the benchmark process (its payments included) and of xmllint. "ratio" is
# library / xmllint (target: at most 2), "growth" the library's time divided by that of the size
# before (linear: the ratio of the sizes).
#
# Environment: BUILD_DIR (build-release), JOBS (2), SORVALEN_SCHEMA_DIR (../shared/schemas
# beside the source tree), SORVALEN_BENCH_OUT (a new temporary folder; the files written stay
# there). xmllint builds the whole document as a tree: about 17 GB at 1 000 000 payments; where
# that run is killed for memory, `xmllint --stream --noout --schema` (no tree) stands in, marked.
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
mkdir -p "$SORVALEN_BENCH_OUT"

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
  reps=$([ "$n" -le 100000 ] && echo 3 || echo 1)
  /usr/bin/time -f "%M" -o "$SORVALEN_BENCH_OUT/bench-$n.time" \
    "$BENCH" --benchmark_filter="BM_Pain001WriteAndValidate/$n\$" --benchmark_format=csv \
    --benchmark_repetitions="$reps" >"$csv" 2>"$SORVALEN_BENCH_OUT/bench-$n.err" || true
  # name,iterations,real_time,cpu_time,time_unit,...: the least CPU time of the repetitions.
  lib_ms=$(awk -F, -v n="$n" '$1 ~ "/"n"\"?$" { print $4 }' "$csv" | sort -g | head -1)
  lib_kb=$(tail -1 "$SORVALEN_BENCH_OUT/bench-$n.time")
  file=$SORVALEN_BENCH_OUT/$n/ISO20022.xml
  if [ -z "$lib_ms" ] || [ ! -f "$file" ]; then
    echo "| $n | - | failed (see $SORVALEN_BENCH_OUT/bench-$n.err) | | | | | |"
    continue
  fi
  lib_s=$(awk -v ms="$lib_ms" 'BEGIN { printf "%.2f", ms / 1000 }')
  size=$(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.1f MB", b / 1e6 }')
  # When the tree does not fit (killed for memory), xmllint --stream checks the file without one.
  note=""
  : >"$SORVALEN_BENCH_OUT/xmllint-$n.times"
  for _ in $(seq "$reps"); do
    /usr/bin/time -f "%U %S %M" -o "$SORVALEN_BENCH_OUT/xmllint-$n.time" \
      xmllint --noout --schema "$XSD" "$file" >/dev/null 2>"$SORVALEN_BENCH_OUT/xmllint-$n.err" ||
      break
    tail -1 "$SORVALEN_BENCH_OUT/xmllint-$n.time" >>"$SORVALEN_BENCH_OUT/xmllint-$n.times"
  done
  # The run of least CPU time.
  awk '{ print $1 + $2, $0 }' "$SORVALEN_BENCH_OUT/xmllint-$n.times" | sort -g | head -1 |
    cut -d' ' -f2- >"$SORVALEN_BENCH_OUT/xmllint-$n.time"
  if [ ! -s "$SORVALEN_BENCH_OUT/xmllint-$n.time" ]; then
    note=" (--stream: the tree run failed, $(head -1 "$SORVALEN_BENCH_OUT/xmllint-$n.err" | head -c 40))"
    /usr/bin/time -f "%U %S %M" -o "$SORVALEN_BENCH_OUT/xmllint-$n.time" \
      xmllint --stream --noout --schema "$XSD" "$file" >/dev/null \
      2>"$SORVALEN_BENCH_OUT/xmllint-stream-$n.err" || note="failed"
  fi
  if [ "$note" = failed ]; then
    x_s="failed"
    ratio="-"
    x_peak="-"
  else
    read -r xu xs xkb < <(tail -1 "$SORVALEN_BENCH_OUT/xmllint-$n.time")
    x_s=$(awk -v u="$xu" -v s="$xs" 'BEGIN { printf "%.2f", u + s }')$note
    ratio=$(awk -v l="$lib_s" -v x="$xu" -v y="$xs" 'BEGIN { printf "%.2f", l / (x + y) }')
    x_peak=$(human "$xkb")
  fi
  growth="-"
  [ -n "$prev" ] && growth=$(awk -v a="$lib_s" -v b="$prev" 'BEGIN { printf "%.1f", a / b }')
  prev=$lib_s
  echo "| $n | $size | $lib_s | $(human "$lib_kb") | $x_s | $x_peak | $ratio | $growth |"
done
echo "Files written: $SORVALEN_BENCH_OUT" >&2
