#!/usr/bin/env bash
# Times `sorvalen split` on received files with one account per notification, assignment or
# transfer (a part per account), at 10 000 and 100 000 accounts, for each kind the split takes:
# a camt.054 debit notification, a camt.054 credit notification, a BBS OCR giro receipt and a
# Telepay receipt. Prints a Markdown table. Linear: the time grows with the number of accounts
# (the target: 100 000 accounts of any kind in under 10 seconds).
#
#   bench/split_accounts.sh [--sizes "N ..."] [--cli PATH]
#
# Times are wall seconds of one run, and the CPU seconds (user + system) of that run: the wall
# time also counts the time spent waiting for a core on a shared machine. "growth" is the time
# divided by that of the size before (linear: the ratio of the sizes). The parts are written
# beside the input in a new temporary folder, removed afterwards.
#
# Environment: BUILD_DIR (build-release), JOBS (2). --cli times a given command instead of
# building one (an older build, to compare).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

SIZES="10000 100000"
CLI=""
while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) SIZES="$2"; shift ;;
    --cli) CLI="$2"; shift ;;
    -h|--help) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "split_accounts.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
for tool in /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "split_accounts.sh: $tool is missing" >&2; exit 1; }
done

if [ -z "$CLI" ]; then
  BUILD_DIR=${BUILD_DIR:-build-release}
  echo "Building sorvalen (Release) in $BUILD_DIR ..." >&2
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD_DIR" --target sorvalen_cli -j "${JOBS:-2}" >/dev/null
  CLI=$ROOT/$BUILD_DIR/sorvalen
fi
WORK=$(mktemp -d "${TMPDIR:-/tmp}/sorvalen-split.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# generate KIND N FILE: a received file of that kind with N accounts.
generate() {
  python3 - "$1" "$2" "$3" <<'PY'
import sys
kind, n, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]

def account(i):
    return "%011d" % (10000000000 + i)

def put(line, pos, text):
    return line[:pos - 1] + text + line[pos - 1 + len(text):]

def camt(indicator):
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n'
           '<Document xmlns="urn:iso:std:iso:20022:tech:xsd:camt.054.001.02">'
           '<BkToCstmrDbtCdtNtfctn><GrpHdr><MsgId>M1</MsgId>'
           '<CreDtTm>2024-03-15T09:00:00</CreDtTm></GrpHdr>\n']
    for i in range(n):
        out.append(
            '<Ntfctn><Id>N%d</Id><Acct><Id><Othr><Id>%s</Id></Othr></Id></Acct>'
            '<Ntry><Amt Ccy="NOK">10.00</Amt><CdtDbtInd>%s</CdtDbtInd>'
            '<BookgDt><Dt>2024-03-15</Dt></BookgDt><NtryDtls><TxDtls><Refs>'
            '<EndToEndId>E%d</EndToEndId></Refs><AmtDtls><TxAmt><Amt Ccy="NOK">10.00</Amt>'
            '</TxAmt></AmtDtls><RltdPties><Cdtr><Nm>Kari</Nm></Cdtr></RltdPties></TxDtls>'
            '</NtryDtls></Ntry></Ntfctn>\n' % (i, account(i), indicator, i))
    out.append('</BkToCstmrDbtCdtNtfctn></Document>\n')
    return "".join(out).encode()

def bbs():
    z = "0" * 80
    lines = [put(put(z, 1, "NY000010"), 9, "00008080")]
    for i in range(n):
        lines += [put(put(put(z, 1, "NY090020"), 9, "001008566"), 25, account(i)),
                  put(put(put(put(z, 1, "NY091030"), 9, "%07d" % 1), 16, "200192"), 32,
                      "000000000000102000"),
                  put(put(put(z, 1, "NY091031"), 9, "%07d" % 1), 48, "99990512341"),
                  put(z, 1, "NY090088")]
    lines.append(put(z, 1, "NY000089"))
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")

def telepay():
    def record(kind, parts):
        rec = put(put(" " * 320, 1, "AH202"), 41, "BETFOR" + kind)
        for pos, text in parts:
            rec = put(rec, pos, text)
        return [rec[k:k + 80] for k in range(0, 320, 80)]
    lines = record("00", [(49, "00123456789")])
    for i in range(n):
        lines += record("21", [(60, account(i)), (118, "98765432109"), (129, "Kari Nordmann"),
                               (269, "000000000012345"), (289, "240131")])
        lines += record("23", [(201, "1234567890"), (258, "000000000012345")])
    lines += record("99", [])
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")

data = {"camt054-debit": lambda: camt("DBIT"), "camt054-credit": lambda: camt("CRDT"),
        "bbs-ocr": bbs, "telepay": telepay}[kind]()
open(path, "wb").write(data)
PY
}

echo "| kind | accounts | file | parts | wall s | cpu s | growth |"
echo "|---|---:|---:|---:|---:|---:|---:|"
for kind in camt054-debit camt054-credit bbs-ocr telepay; do
  prev=""
  prev_n=""
  for n in $SIZES; do
    dir=$WORK/$kind-$n
    mkdir -p "$dir"
    ext=$([ "${kind#camt}" != "$kind" ] && echo xml || echo txt)
    file=$dir/received.$ext
    generate "$kind" "$n" "$file"
    size=$(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.1f MB", b / 1e6 }')
    status=0
    /usr/bin/time -f "%e %U %S" -o "$dir/time" "$CLI" split "$file" >"$dir/out" 2>"$dir/err" ||
      status=$?
    read -r wall user sys <"$dir/time"
    parts=$(grep -c '"' "$dir/out" || true)
    [ "$status" -eq 0 ] || parts="$parts (exit $status)"
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    growth=""
    if [ -n "$prev" ]; then
      growth=$(awk -v a="$wall" -v b="$prev" -v n="$n" -v m="$prev_n" \
        'BEGIN { if (b > 0) printf "%.1f (sizes %.0f)", a / b, n / m }')
    fi
    echo "| $kind | $n | $size | $parts | $wall | $cpu | $growth |"
    prev=$wall
    prev_n=$n
    rm -rf "$dir"
  done
done
