#!/usr/bin/env bash
# Times the `sorvalen` command on generated inputs of 10 000, 100 000 and 1 000 000 transactions,
# each beside a baseline that does the least the same bytes need (xmllint --noout for XML, the
# schema check for written pain.001, reading the bytes for flat files), and prints a Markdown table.
#
#   scripts/bench.sh [--quick] [--keep] [--sizes "N ..."] [--only "CASE ..."]
#
#   --quick   10 000 and 100 000 only
#   --keep    keep the generated inputs and written files (in $BENCH_DIR)
#   --sizes   other sizes (the growth column compares the last size with the one before)
#   --only    some of the cases: ocr telepay-return camt054-credit camt054-credit-1
#             camt054-debit pain002 bbs-write telepay-write pain001-write validate
#
# Environment: BUILD_DIR (build-release), BENCH_DIR (a new temporary folder), JOBS (2),
# BENCH_TIMEOUT (seconds per command, 300), BENCH_ISO_WRITE_MAX (the largest N for writing and
# validating pain.001, 1000000: writing holds the payments and the text, 7.5 GB at 1 000 000;
# the xmllint baseline's tree takes some 17 GB there), BENCH_MEM_LIMIT_GB (address space per
# command, 14: a command that needs more fails instead of pushing a shared machine out of
# memory), SORVALEN_SCHEMA_DIR
# (../shared/schemas beside the source tree). The table also goes to $BENCH_DIR/results.md.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

SIZES="10000 100000 1000000"
KEEP=0
ONLY=""
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) SIZES="10000 100000" ;;
    --keep) KEEP=1 ;;
    --sizes) SIZES="$2"; shift ;;
    --only) ONLY="$2"; shift ;;
    -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

BUILD_DIR=${BUILD_DIR:-build-release}
TIMEOUT=${BENCH_TIMEOUT:-300}
ISO_WRITE_MAX=${BENCH_ISO_WRITE_MAX:-1000000}
MEM_LIMIT_GB=${BENCH_MEM_LIMIT_GB:-14}
export SORVALEN_SCHEMA_DIR=${SORVALEN_SCHEMA_DIR:-$(cd "$ROOT/.." && pwd)/shared/schemas}
XSD=$SORVALEN_SCHEMA_DIR/pain.001.001.03.xsd
TIME=/usr/bin/time
for tool in "$TIME" xmllint timeout; do
  command -v "$tool" >/dev/null || { echo "bench.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

echo "Building Release in $BUILD_DIR ..." >&2
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVALEN_BUILD_TESTS=OFF \
  -DSORVALEN_BUILD_FUZZ=OFF -DSORVALEN_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" --target sorvalen_cli gen_inputs -j "${JOBS:-2}" >/dev/null
SORVALEN=$ROOT/$BUILD_DIR/sorvalen
GEN=$ROOT/$BUILD_DIR/tools/gen_inputs

if [ -z "${BENCH_DIR:-}" ]; then
  BENCH_DIR=$(mktemp -d "${TMPDIR:-/tmp}/sorvalen-bench.XXXXXX")
fi
mkdir -p "$BENCH_DIR"
RESULTS=$BENCH_DIR/results.tsv
: >"$RESULTS"

wanted() { [ -z "$ONLY" ] || [[ " $ONLY " == *" $1 "* ]]; }

# measure OUT_VAR COMMAND...: runs the command under /usr/bin/time and a timeout, its standard
# output to /dev/null; sets OUT_VAR to "seconds peak_kb status cpu_seconds" (status: ok, timeout,
# exit_N).
measure() {
  local var=$1 tfile="$BENCH_DIR/time.out" rc=0
  shift
  (ulimit -v $((MEM_LIMIT_GB * 1024 * 1024)) &&
    "$TIME" -f "%e %M %U %S" -o "$tfile" timeout "$TIMEOUT" "$@") >/dev/null 2>"$BENCH_DIR/stderr.out" || rc=$?
  local secs kb user sys
  read -r secs kb user sys < <(grep -E '^[0-9.]+ [0-9]+ [0-9.]+ [0-9.]+$' "$tfile" | tail -1)
  local status=ok
  if [ "$rc" -eq 124 ]; then status=timeout
  elif [ "$rc" -ne 0 ]; then status="exit $rc"; sed 's/^/    /' "$BENCH_DIR/stderr.out" | head -3 >&2
  fi
  local cpu
  cpu=$(awk -v u="${user:-0}" -v s="${sys:-0}" 'BEGIN { printf "%.2f", u + s }')
  printf -v "$var" '%s %s %s %s' "${secs:-0}" "${kb:-0}" "${status// /_}" "$cpu"
}

# Lines of a flat file (records of 80; Telepay travels as four lines a record).
lines_of() { cat "$@" 2>/dev/null | wc -l; }

# record CASE N INPUT_BYTES RECORDS "SECS KB STATUS CPU" "BASE_SECS BASE_KB BASE_STATUS CPU"
record() {
  local -a r=($5) b=($6)
  printf '%s\t' "$1" "$2" "$3" "$4" "${r[@]}" "${b[@]:0:3}" >>"$RESULTS"
  printf '%s\n' "${b[3]}" >>"$RESULTS"
  echo "  $1 N=$2: $5 | baseline $6" >&2
}

# The payments count of `sorvalen read` (its JSON lists them at four blanks of indentation).
payments_read() { "$SORVALEN" read "$1" | grep -c '^    {' || true; }

run_size() {
  local n=$1 dir="$BENCH_DIR/$1" out r b
  echo "Generating $n transactions into $dir ..." >&2
  rm -rf "$dir"
  "$GEN" "$n" "$dir"

  # Received files: `sorvalen read`, its JSON to /dev/null.
  local f base
  for c in ocr telepay-return camt054-credit camt054-credit-1 camt054-debit pain002; do
    wanted "$c" || continue
    case $c in
      ocr|telepay-return) f=$dir/$c.txt ;;
      *) f=$dir/$c.xml ;;
    esac
    # The first size also proves every file reads back as N payments.
    if [ "$n" = "${SIZES%% *}" ]; then
      local got
      got=$(payments_read "$f")
      [ "$got" = "$n" ] || echo "  WARNING: $c: sorvalen read gave $got payments, not $n" >&2
    fi
    measure r "$SORVALEN" read "$f"
    case $c in
      ocr) measure b cat "$f"; record "read $c" "$n" "$(stat -c %s "$f")" "$(lines_of "$f")" "$r" "$b" ;;
      telepay-return) measure b cat "$f"
        record "read $c" "$n" "$(stat -c %s "$f")" "$(( $(lines_of "$f") / 4 ))" "$r" "$b" ;;
      *) measure b xmllint --noout "$f"; record "read $c" "$n" "$(stat -c %s "$f")" - "$r" "$b" ;;
    esac
  done

  # Writers: `sorvalen write` of the JSON input; the baseline reads the file written.
  if wanted bbs-write; then
    out=$dir/out-bbs && mkdir -p "$out"
    measure r "$SORVALEN" write --format bbs --type domestic --out "$out" "$dir/bbs-write.json"
    measure b sh -c 'cat "$1"/* >/dev/null 2>&1' - "$out"
    record "write bbs" "$n" "$(stat -c %s "$dir/bbs-write.json")" "$(lines_of "$out"/*)" "$r" "$b"
  fi
  if wanted telepay-write; then
    out=$dir/out-telepay && mkdir -p "$out"
    # One command per batch of at most 9 999 payments, as a host writes them.
    measure r sh -c 'for j in "$2"/telepay-write-*.json; do
        "$1" write --format telepay --type domestic --out "$3" "$j" || exit; done' \
      - "$SORVALEN" "$dir" "$out"
    measure b sh -c 'cat "$1"/* >/dev/null 2>&1' - "$out"
    # The size is the whole run's; the peak belongs to one batch, so peak / size takes the largest.
    record "write telepay" "$n" \
      "$(cat "$dir"/telepay-write-*.json | wc -c):$(ls -S "$dir"/telepay-write-*.json | head -1 | xargs stat -c %s)" \
      "$(( $(lines_of "$out"/*) / 4 ))" "$r" "$b"
  fi
  if { wanted pain001-write || wanted validate; } && [ "$n" -gt "$ISO_WRITE_MAX" ]; then
    local skipped="0 0 skipped_(N_>_$ISO_WRITE_MAX) 0"
    wanted pain001-write && record "write pain.001 (validated)" "$n" 0 - "$skipped" "$skipped"
    wanted validate && record "validate pain.001" "$n" 0 - "$skipped" "$skipped"
  elif wanted pain001-write || wanted validate; then
    out=$dir/out-iso && mkdir -p "$out"
    measure r "$SORVALEN" write --format iso20022 --type domestic --out "$out" "$dir/pain001-write.json"
    local xml
    xml=$(ls "$out"/*.xml 2>/dev/null | head -1 || true)
    if [ -n "$xml" ]; then
      measure b xmllint --noout --schema "$XSD" "$xml"
    else
      b="0 0 no_file 0"
    fi
    wanted pain001-write &&
      record "write pain.001 (validated)" "$n" "$(stat -c %s "$dir/pain001-write.json")" - "$r" "$b"
    if wanted validate && [ -n "$xml" ]; then
      measure r "$SORVALEN" validate --schema "$XSD" "$xml"
      record "validate pain.001" "$n" "$(stat -c %s "$xml")" - "$r" "$b"
    fi
  fi
  [ "$KEEP" = 1 ] || rm -rf "$dir"
}

for n in $SIZES; do run_size "$n"; done

# The table: the growth factor compares the time at the last size with the size before it.
MACHINE="$(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(free -g | awk '/^Mem:/ {print $2 " GB"}') memory"
{
echo "Machine: $MACHINE"
echo
python3 - "$RESULTS" "$SIZES" <<'EOF'
import sys
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1]) if l.strip()]
order = {}
for r in rows:
    order.setdefault(r[0], len(order))
rows.sort(key=lambda r: (order[r[0]], int(r[1])))
sizes = [int(s) for s in sys.argv[2].split()]
last, before = (sizes[-1], sizes[-2]) if len(sizes) > 1 else (None, None)
# Rates, ratios and growth come from CPU seconds (user + system): on a shared machine the wall
# time also counts the waiting; on an idle one the two agree, as each command runs on one core.
cpus = {(r[0], int(r[1])): float(r[7]) for r in rows}

def size(b):
    b = float(b)
    for unit in ("B", "KB", "MB", "GB"):
        if b < 1024 or unit == "GB":
            return ("%.0f %s" if unit == "B" else "%.1f %s") % (b, unit)
        b /= 1024

def rate(count, s):
    if s <= 0:
        return "-"
    v = count / s
    return "{:,}".format(int(v)).replace(",", " ")

print("| input | N | size | wall s | cpu s | transactions/s | records/s | baseline cpu s "
      "| ratio to baseline | peak memory | peak / size | growth %s→%s |" % (
          "{:,}".format(before or 0).replace(",", " "), "{:,}".format(last or 0).replace(",", " ")))
print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
for name, n, nbytes, records, s, kb, status, cpu, bsecs, bkb, bstatus, bcpu in rows:
    nbytes, _, peak_base = nbytes.partition(":")
    peak_base = float(peak_base or nbytes)
    n, s, cpu, bs = int(n), float(s), float(cpu), float(bcpu)
    if status != "ok":
        shown = status.replace("_", " ") + (" (> %s s)" % s if status == "timeout" else "")
        print("| %s | %s | %s | %s | - | - | - | %s | - | - | - | - |" % (
            name, "{:,}".format(n).replace(",", " "), size(nbytes) if int(nbytes) else "-", shown,
            bs if bstatus == "ok" else "-"))
        continue
    growth = "-"
    if n == last and (name, before) in cpus and cpus[(name, before)] > 0:
        growth = "%.1f" % (cpu / cpus[(name, before)])
    ratio = "%.2f" % (cpu / bs) if bs > 0 and bstatus == "ok" else "-"
    print("| %s | %s | %s | %.2f | %s | %s | %s | %.2f | %s | %s | %.2f | %s |" % (
        name, "{:,}".format(n).replace(",", " "), size(nbytes), s, "%.2f" % cpu, rate(n, cpu),
        rate(int(records), cpu) if records != "-" else "-", bs, ratio, size(int(kb) * 1024),
        int(kb) * 1024 / peak_base, growth))
EOF
} >"$BENCH_DIR/results.md"
echo
cat "$BENCH_DIR/results.md"
[ "$KEEP" = 1 ] || { rm -f "$BENCH_DIR"/time.out "$BENCH_DIR"/stderr.out; }
echo >&2
echo "Table saved in $BENCH_DIR/results.md" >&2
