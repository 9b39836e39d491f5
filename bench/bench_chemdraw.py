"""Throughput of ChemDraw writing over the shared drug set: save to .cdxml and to .cdx (MOL for comparison).

Each drawing is saved through the module's Document.save into a temporary folder, so the rate includes the
file write. Run with the built module on the path, e.g.
    PYTHONPATH=build/python python3 bench/bench_chemdraw.py [repeats]
"""
import os
import sys
import tempfile

from bench_chem import DATA, _vorlane, rate, read_smiles


def main():
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    docs = [_vorlane.from_smiles(s) for s in read_smiles(DATA)]
    print(f"{len(docs)} drawings from {DATA.resolve()}, {repeats} pass(es)")
    with tempfile.TemporaryDirectory(prefix="vorlane-bench-") as folder:
        for suffix in ("cdxml", "cdx", "mol"):
            path = os.path.join(folder, f"drawing.{suffix}")
            rate(f"save .{suffix}", docs, lambda doc: doc.save(path), repeats)


if __name__ == "__main__":
    main()
