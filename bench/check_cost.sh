#!/usr/bin/env bash
# What checking the control data costs a reading: times `sorvalen read` of generated received
# files with this tree's command and with the command of an earlier commit (by default the last
# one whose readers did not check), and `sorvalen check` with this tree's. Prints a Markdown
# table; the target is a reading at most 10 % slower than before.
#
#   bench/check_cost.sh [--before REV] [--sizes "N ..."] [--only "CASE ..."] [--runs K]
#
#   --before  the commit to compare with (8d91c11)
#   --sizes   transactions per file (1000000)
#   --only    some of: ocr telepay-return camt054-credit camt054-debit pain002
#   --runs    runs per command; the fastest counts (3)
#
# Both commands are built in Release (this tree in build-release, the earlier commit in a
# temporary worktree). Environment: BUILD_DIR (build-release), JOBS (2).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BEFORE=8d91c11
SIZES=1000000
ONLY="ocr telepay-return camt054-credit camt054-debit pain002"
RUNS=3
while [ $# -gt 0 ]; do
  case "$1" in
    --before) BEFORE="$2"; shift ;;
    --sizes) SIZES="$2"; shift ;;
    --only) ONLY="$2"; shift ;;
    --runs) RUNS="$2"; shift ;;
    -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "check_cost.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
command -v /usr/bin/time >/dev/null || { echo "check_cost.sh: /usr/bin/time is missing" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/sorvalen-check-cost.XXXXXX")
cleanup() {
  git -C "$ROOT" worktree remove --force "$WORK/before" >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT

BUILD_DIR=${BUILD_DIR:-build-release}
echo "Building this tree (Release) in $BUILD_DIR ..." >&2
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --target sorvalen_cli gen_inputs -j "${JOBS:-2}" >/dev/null
NOW=$ROOT/$BUILD_DIR/sorvalen
GEN=$ROOT/$BUILD_DIR/tools/gen_inputs

echo "Building $BEFORE (Release) ..." >&2
git -C "$ROOT" worktree add --detach "$WORK/before" "$BEFORE" >/dev/null 2>&1
cmake -S "$WORK/before" -B "$WORK/before/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSORVALEN_BUILD_TESTS=OFF -DSORVALEN_BUILD_BENCH=OFF -DSORVALEN_BUILD_FUZZ=OFF >/dev/null
cmake --build "$WORK/before/build" --target sorvalen_cli -j "${JOBS:-2}" >/dev/null
OLD=$WORK/before/build/sorvalen

# fastest SECONDS of RUNS runs of the command, its output to /dev/null.
fastest() {
  local best="" t
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -f "%e" -o "$WORK/time" "$@" >/dev/null 2>&1 || true
    t=$(tail -1 "$WORK/time")
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

echo "| file | transactions | read before s | read now s | cost | check now s |"
echo "|---|---:|---:|---:|---:|---:|"
for n in $SIZES; do
  dir=$WORK/$n
  # shellcheck disable=SC2086
  "$GEN" "$n" "$dir" $ONLY >/dev/null
  for c in $ONLY; do
    case $c in
      ocr|telepay-return) f=$dir/$c.txt ;;
      *) f=$dir/$c.xml ;;
    esac
    before=$(fastest "$OLD" read "$f")
    now=$(fastest "$NOW" read "$f")
    check=$(fastest "$NOW" check "$f")
    cost=$(awk -v a="$now" -v b="$before" 'BEGIN { if (b > 0) printf "%+.1f %%", (a - b) * 100 / b; else print "-" }')
    echo "| $c | $n | $before | $now | $cost | $check |"
  done
done
