"""Throughput of the chemistry text paths over the shared drug set, and the process's peak memory.

Run with the built module on the path, e.g.
    PYTHONPATH=build/python python3 bench/bench_chem.py [repeats]
"""
import os
import pathlib
import resource
import sys
import tempfile
import time

os.environ.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp(prefix="vorlane-xdg-"))

import _vorlane  # noqa: E402

DATA = pathlib.Path(__file__).resolve().parent.parent / ".." / "shared" / "data" / "drugs-1000.smi"


def read_smiles(path):
    with open(path, encoding="utf-8") as lines:
        return [line.split("\t")[0] for line in lines if line.strip()]


def rate(label, items, work, repeats):
    start = time.perf_counter()
    for _ in range(repeats):
        for item in items:
            work(item)
    seconds = time.perf_counter() - start
    count = len(items) * repeats
    print(f"{label:<24} {count / seconds:10.1f} molecules/s  ({count} in {seconds:.2f} s)")


def peak_memory_mib():
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    # Linux reports kibibytes, macOS bytes.
    return peak / (1024 * 1024) if sys.platform == "darwin" else peak / 1024


def main():
    repeats = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    smiles = read_smiles(DATA)
    docs = [_vorlane.from_smiles(s) for s in smiles]
    print(f"{len(smiles)} molecules from {DATA.resolve()}, {repeats} pass(es)")
    rate("from_smiles", smiles, _vorlane.from_smiles, repeats)
    rate("to_smiles", docs, lambda d: d.to_smiles(), repeats)
    rate("to_molblock", docs, lambda d: d.to_molblock(), repeats)
    rate("to_inchi + to_inchikey", docs, lambda d: (d.to_inchi(), d.to_inchikey()), repeats)
    print(f"{'peak memory':<24} {peak_memory_mib():10.1f} MiB")


if __name__ == "__main__":
    main()
