"""Times picture rendering: to_svg and to_png over the drug SMILES set.

Usage: bench_render.py [smiles file] [count]   (default: ../shared/data/drugs-1000.smi, all records)
A script, not a test: it prints timings and exits 0.
"""
import os
import sys
import time

import _vorlane

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT = os.path.join(HERE, "..", "..", "shared", "data", "drugs-1000.smi")


def load(path, count):
    docs = []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if not fields:
                continue
            try:
                docs.append(_vorlane.from_smiles(fields[0]))
            except ValueError:
                pass
            if count and len(docs) >= count:
                break
    return docs


def timed(label, docs, render):
    start = time.perf_counter()
    total = 0
    for doc in docs:
        total += len(render(doc))
    seconds = time.perf_counter() - start
    print(f"{label:<14} {len(docs):5d} drawings  {seconds:7.3f} s  {1000 * seconds / max(len(docs), 1):7.2f} ms each"
          f"  {total / max(len(docs), 1) / 1024:8.1f} KiB each")


def main():
    path = sys.argv[1] if len(sys.argv) > 1 and sys.argv[1] else DEFAULT
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    start = time.perf_counter()
    docs = load(path, count)
    print(f"{len(docs)} drawings from {path} in {time.perf_counter() - start:.2f} s")
    timed("to_svg", docs, lambda d: d.to_svg())
    timed("to_png", docs, lambda d: d.to_png())
    timed("to_png(72)", docs, lambda d: d.to_png(72))


if __name__ == "__main__":
    main()
