#!/usr/bin/env bash
# Peak resident memory of `sorvalen hash` and `sorvalen asic` on a generated pain.001 of about
# SIZE_MB megabytes (one payment block, transactions repeated, compact or indented), measured
# with /usr/bin/time -v, and the peak as a multiple of the file's size. Prints a Markdown table.
#
#   scripts/hash-asic-memory.sh [SIZE_MB ...]     (default: 50)
#
# Environment: BUILD_DIR (build), SORVALEN (the command; default $BUILD_DIR/sorvalen). The
# generated files live in a temporary folder removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
SORVALEN=${SORVALEN:-${BUILD_DIR:-build}/sorvalen}
[ -x "$SORVALEN" ] || { echo "hash-asic-memory.sh: no command at $SORVALEN" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "hash-asic-memory.sh: needs /usr/bin/time (package time)" >&2; exit 2; }
SIZES=${*:-50}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# A pain.001.001.03 of about $1 MB; $2: "indented" or "compact".
generate() {
  python3 - "$1" "$2" "$TMP/pain001-$1-$2.xml" <<'PY'
import sys
size, style, path = int(sys.argv[1]) * 1000 * 1000, sys.argv[2], sys.argv[3]
nl, ind = ("\n", "  ") if style == "indented" else ("", "")
def el(depth, name, body):
    return f"{ind*depth}<{name}>{body}</{name}>{nl}"
head = ('<?xml version="1.0" encoding="UTF-8"?>' + nl +
        '<Document xmlns="urn:iso:std:iso:20022:tech:xsd:pain.001.001.03">' + nl +
        '<CstmrCdtTrfInitn><GrpHdr><MsgId>M1</MsgId><CreDtTm>2024-03-15T09:00:00</CreDtTm>'
        '<NbOfTxs>1</NbOfTxs><InitgPty><Nm>Demo AS</Nm><Id><OrgId><Othr><Id>987654321</Id>'
        '<SchmeNm><Cd>CUST</Cd></SchmeNm></Othr></OrgId></Id></InitgPty></GrpHdr>' + nl +
        '<PmtInf><PmtInfId>P1</PmtInfId><PmtMtd>TRF</PmtMtd><ReqdExctnDt>2024-03-20</ReqdExctnDt>'
        '<Dbtr><Nm>Demo AS</Nm></Dbtr><DbtrAcct><Id><Othr><Id>12345678903</Id><SchmeNm><Cd>BBAN'
        '</Cd></SchmeNm></Othr></Id></DbtrAcct><DbtrAgt><FinInstnId><BIC>DNBANOKK</BIC>'
        '</FinInstnId></DbtrAgt>' + nl)
tail = "</PmtInf></CstmrCdtTrfInitn></Document>" + nl
with open(path, "w", encoding="utf-8") as out:
    out.write(head)
    written, n = len(head), 0
    while written < size:
        n += 1
        tx = (f"{ind*2}<CdtTrfTxInf>{nl}" + el(3, "PmtId", f"<EndToEndId>E{n}</EndToEndId>") +
              el(3, "Amt", '<InstdAmt Ccy="NOK">1234.50</InstdAmt>') +
              el(3, "Cdtr", "<Nm>Kari Nordmann</Nm>") +
              el(3, "CdtrAcct", "<Id><Othr><Id>98765432109</Id></Othr></Id>") +
              el(3, "RmtInf", "<Strd><CdtrRefInf><Ref>1234567890128</Ref></CdtrRefInf></Strd>") +
              f"{ind*2}</CdtTrfTxInf>{nl}")
        out.write(tx)
        written += len(tx)
    out.write(tail)
PY
}

peak_kb() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'; }

echo "| file | size MB | command | peak RSS MB | peak / size |"
echo "|---|---:|---|---:|---:|"
for size in $SIZES; do
  for style in indented compact; do
    generate "$size" "$style"
    file="$TMP/pain001-$size-$style.xml"
    bytes=$(stat -c %s "$file")
    for command in hash asic; do
      if [ "$command" = hash ]; then
        kb=$(peak_kb "$SORVALEN" hash "$file")
      else
        kb=$(peak_kb "$SORVALEN" asic --name p.xml --ssn 01017012345 --auth-ref R \
          --out "$TMP/p.asice" "$file")
      fi
      awk -v s="$style" -v b="$bytes" -v k="$kb" -v c="$command" 'BEGIN {
        printf "| %s | %.1f | %s | %.1f | %.2f |\n", s, b / 1e6, c, k * 1024 / 1e6, k * 1024 / b }'
    done
    rm -f "$file" "$TMP/p.asice"
  done
done
