#!/usr/bin/env bash
# Fuzzing campaign: builds every fuzz target with clang's libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer, runs each for RUNS executions (default 2 000 000) or SECONDS seconds,
# seeded from tests/data and ../shared/samples, and prints executions and findings per target.
# Findings land in build-fuzz/findings/<target>/; keep each as tests/data/crashers/<name>.
#   scripts/fuzz.sh [target ...]      RUNS=... SECONDS_PER_TARGET=... JOBS=...
set -uo pipefail
cd "$(dirname "$0")/.."
RUNS=${RUNS:-2000000}
LIMIT=${SECONDS_PER_TARGET:-0}
BUILD=build-fuzz
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DSORVALEN_FUZZ_LINKMAIN=OFF -DSORVALEN_SANITIZE=ON -DSORVALEN_BUILD_TESTS=OFF \
  -DSORVALEN_BUILD_BENCH=OFF >/dev/null || exit 1
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
cmake --build "$BUILD" --target "${targets[@]}" -j "${JOBS:-2}" >/dev/null || exit 1
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
printf '%-24s %12s %9s %s\n' target executions findings corpus
status=0
for t in "${targets[@]}"; do
  corpus="$BUILD/corpus/$t"; findings="$BUILD/findings/$t"
  mkdir -p "$corpus" "$findings"
  seeds=(tests/data)
  [ -d ../shared/samples ] && seeds+=(../shared/samples)
  # libFuzzer reads seed folders one level deep: flatten them into the corpus first.
  find "${seeds[@]}" -type f -size -1M -exec cp -n {} "$corpus/" \; 2>/dev/null
  args=(-runs="$RUNS" -max_len=65536 -timeout=10 -rss_limit_mb=4096 -artifact_prefix="$findings/"
        -print_final_stats=1)
  [ "$LIMIT" -gt 0 ] && args+=(-max_total_time="$LIMIT")
  "$BUILD/$t" "${args[@]}" "$corpus" >"$BUILD/$t.log" 2>&1
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$BUILD/$t.log" | grep -o '[0-9]*$' | tail -1)
  found=$(find "$findings" -type f | wc -l)
  printf '%-24s %12s %9s %s\n' "$t" "${execs:-?}" "$found" "$(ls "$corpus" | wc -l)"
  [ "$found" -gt 0 ] && status=1
done
exit $status
