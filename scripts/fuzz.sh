#!/usr/bin/env bash
# Fuzzing campaign: builds every fuzz target with clang's libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer (the library too is built with coverage instrumentation, so the
# fuzzer sees the code it drives), then runs the targets ONE AT A TIME for RUNS executions each
# (default 2 000 000) or SECONDS_PER_TARGET seconds, and prints executions and findings per target.
#
#   scripts/fuzz.sh [target ...]        (no target: every fuzz/*_fuzz.cpp)
#   RUNS=2000000  SECONDS_PER_TARGET=0  FUZZ_WORK=~/.cache/sorvalen-fuzz  JOBS=2
#
# Seeds: tests/data/fuzz-seeds/<target>/, tests/data/crashers/<target>-*, the rest of tests/data,
# examples/ and ../shared/samples (when present); they are read, never written. The growing
# corpus of each target lives outside the repository in $FUZZ_WORK/corpus/<target>/, findings
# (crash-, leak-, timeout-, oom- files) in $FUZZ_WORK/findings/<target>/ (only new files count) and the log in
# $FUZZ_WORK/<target>.log. Keep each finding, once fixed, as tests/data/crashers/<target>-<name>:
# the fuzz-replay tests replay it. Exit status 1 when any target produced a finding.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
RUNS=${RUNS:-2000000}
LIMIT=${SECONDS_PER_TARGET:-0}
BUILD=${FUZZ_BUILD:-build-fuzz}
WORK=${FUZZ_WORK:-${XDG_CACHE_HOME:-$HOME/.cache}/sorvalen-fuzz}

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ not found (scripts/install-deps.sh installs clang and libclang-rt-14-dev)" >&2
  exit 2
fi
mkdir -p "$BUILD" && cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DSORVALEN_FUZZ_LINKMAIN=OFF -DSORVALEN_SANITIZE=ON -DSORVALEN_BUILD_TESTS=OFF \
  -DSORVALEN_BUILD_BENCH=OFF -DSORVALEN_BUILD_FUZZ=ON >"$BUILD/cmake.log" 2>&1 \
  || { cat "$BUILD/cmake.log" >&2; exit 2; }
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
if ! cmake --build "$BUILD" --target "${targets[@]}" -j "${JOBS:-2}" >"$BUILD/build.log" 2>&1; then
  tail -50 "$BUILD/build.log" >&2
  exit 2
fi

# Leaks count as findings; a failed allocation is an out-of-memory finding, not a silent null.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
printf '%-20s %12s %9s %8s %s\n' target executions findings corpus seconds
status=0
for t in "${targets[@]}"; do
  corpus="$WORK/corpus/$t"
  findings="$WORK/findings/$t"
  log="$WORK/$t.log"
  mkdir -p "$corpus" "$findings"
  # Seed folders (libFuzzer reads them recursively and adds nothing to them).
  seeds=()
  for d in "tests/data/fuzz-seeds/$t" tests/data examples ../shared/samples; do
    [ -d "$d" ] && seeds+=("$d")
  done
  # Past findings of this target first, so a regression shows at once.
  for f in tests/data/crashers/"$t"-*; do [ -f "$f" ] && cp -n "$f" "$corpus/"; done
  args=(-runs="$RUNS" -max_len=16384 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024
        -artifact_prefix="$findings/" -print_final_stats=1 -close_fd_mask=1)
  [ -f "fuzz/$t.dict" ] && args+=(-dict="fuzz/$t.dict")
  [ "$LIMIT" -gt 0 ] && args+=(-max_total_time="$LIMIT")
  start=$(date +%s)
  touch "$WORK/.start-$t"
  "$BUILD/fuzz/$t" "${args[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1
  rc=$?
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  found=$(find "$findings" -type f -newer "$WORK/.start-$t" | wc -l)
  [ "$rc" -eq 72 ] && [ "$found" -eq 0 ] && found=0 && execs="${execs:-?} (stopped)"
  [ "$rc" -ne 0 ] && [ "$rc" -ne 72 ] && [ "$found" -eq 0 ] && found="rc=$rc"
  printf '%-20s %12s %9s %8s %s\n' "$t" "${execs:-?}" "$found" "$(ls "$corpus" | wc -l)" \
    "$(($(date +%s) - start))"
  [ "$found" != 0 ] && status=1
done
exit $status
