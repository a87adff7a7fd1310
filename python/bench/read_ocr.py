"""Reads a generated OCR giro file into Python objects and prints transactions per second.

    python3 python/bench/read_ocr.py --gen BUILD/tools/gen_inputs [--n 1000000] [--dir DIR]

The module is imported from PYTHONPATH (scripts/bench-python.sh sets it to a Release build).
Three passes over the same file, each timed in CPU seconds of this process:
  iterate  every payment becomes a sorvalen.Payment, nothing else is looked at;
  fields   the same, reading Amount (decimal.Decimal), KID and paymentdate (datetime.date);
  dicts    the same, each payment turned into a dict by to_dict().
"""

import argparse
import decimal
import os
import resource
import subprocess
import sys
import tempfile
import time

import sorvalen


def timed(label, n, body):
    wall, cpu = time.perf_counter(), time.process_time()
    count = body()
    cpu, wall = time.process_time() - cpu, time.perf_counter() - wall
    if count != n:
        sys.exit(f"{label}: read {count} payments, not {n}")
    print(f"| {label} | {n:,} | {wall:.2f} | {cpu:.2f} | {int(n / cpu):,} |".replace(",", " "))
    return n / cpu


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--gen", required=True, help="tools/gen_inputs of a build")
    ap.add_argument("--n", type=int, default=1_000_000)
    ap.add_argument("--dir", help="where the input goes (a new temporary folder by default)")
    args = ap.parse_args()

    folder = args.dir or tempfile.mkdtemp(prefix="sorvalen-pybench.")
    path = os.path.join(folder, "ocr.txt")
    if not os.path.exists(path):
        subprocess.run([args.gen, str(args.n), folder, "ocr"], check=True)
    size = os.path.getsize(path)
    print(f"ocr.txt: {args.n:,} transactions, {size / 2**20:.1f} MB; Python {sys.version.split()[0]}"
          .replace(",", " "))
    print()
    print("| pass | transactions | wall s | cpu s | transactions/s |")
    print("|---|---:|---:|---:|---:|")

    def iterate():
        return sum(1 for _ in sorvalen.read(path))

    def fields():
        count, total = 0, decimal.Decimal(0)
        for p in sorvalen.read(path):
            total += p.Amount
            p.KID
            p.paymentdate
            count += 1
        return count

    def dicts():
        return sum(1 for p in sorvalen.read(path) if p.to_dict())

    timed("iterate", args.n, iterate)
    timed("fields", args.n, fields)
    timed("dicts", args.n, dicts)
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    print()
    print(f"peak memory {peak / 2**20:.0f} MB ({peak / size:.2f} x the file)")
    if not args.dir:
        os.remove(path)
        os.rmdir(folder)


if __name__ == "__main__":
    main()
