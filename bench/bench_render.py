"""Times picture rendering: to_svg and to_png over the drug SMILES set, then drawings that once took minutes.

Usage: bench_render.py [smiles file] [count]   (default: ../shared/data/drugs-1000.smi, all records)
       bench_render.py --instructions [smiles file] [count]   (default count 100)
The second form counts the instructions that to_svg and to_png execute per drawing under callgrind (valgrind),
which a loaded machine does not disturb: the figure to compare between builds.
A script, not a test: it prints timings or counts and exits 0.
"""
import json
import os
import subprocess
import sys
import tempfile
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


# The module's functions behind to_svg and to_png, whose calls callgrind counts; PNGs at the resolution of
# ../shared/peers.
COUNTED = {"to_svg": "documentSvg*", "to_png": "documentPng*"}
RENDER = {"to_svg": lambda d: d.to_svg(), "to_png": lambda d: d.to_png(150)}


def render_only(call, path, count):
    """Renders the drawings with one call and prints how many; a first picture of the other kind loads the fonts
    uncounted."""
    docs = load(path, count)
    RENDER["to_png" if call == "to_svg" else "to_svg"](_vorlane.from_smiles("C"))
    for doc in docs:
        RENDER[call](doc)
    print(len(docs))


def instructions(path, count):
    """Instructions per drawing of to_svg and to_png, each counted in a process of its own."""
    print(f"instructions per drawing, the first {count} drawings of {path} (callgrind)")
    for call, function in COUNTED.items():
        with tempfile.TemporaryDirectory() as folder:
            out = os.path.join(folder, "callgrind.out")
            run = subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no",
                                  f"--toggle-collect={function}", f"--callgrind-out-file={out}", sys.executable,
                                  os.path.abspath(__file__), "--only", call, path, str(count)],
                                 check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            rendered = int(run.stdout.split()[-1])
            with open(out) as f:
                total = next(int(line.split()[1]) for line in f if line.startswith("totals:"))
        print(f"{call:<8} {total / rendered / 1e6:8.3f} M instructions each over {rendered} drawings")


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--only":
        render_only(sys.argv[2], sys.argv[3], int(sys.argv[4]))
        return
    if len(sys.argv) > 1 and sys.argv[1] == "--instructions":
        instructions(sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] else DEFAULT,
                     int(sys.argv[3]) if len(sys.argv) > 3 else 100)
        return
    path = sys.argv[1] if len(sys.argv) > 1 and sys.argv[1] else DEFAULT
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    start = time.perf_counter()
    docs = load(path, count)
    print(f"{len(docs)} drawings from {path} in {time.perf_counter() - start:.2f} s")
    timed("to_svg", docs, lambda d: d.to_svg())
    timed("to_png", docs, lambda d: d.to_png())
    timed("to_png(72)", docs, lambda d: d.to_png(72))
    hostile()


def drawing(**records):
    return _vorlane.from_json(json.dumps({"format": "vorlane", "version": 1, "atoms": [], "bonds": [], **records}))


def lattice(bonds):
    """A square lattice of atoms one bond apart whose cells are crossed by both diagonals: bonds that cross."""
    side = int((bonds / 2) ** 0.5) + 2
    atoms = [{"x": 14.4 * i, "y": 14.4 * j, "z": 6} for i in range(side) for j in range(side)]
    edges = []
    for i in range(side - 1):
        for j in range(side - 1):
            a = i * side + j
            edges += [{"a": a, "b": a + side + 1}, {"a": a + 1, "b": a + side}]
    return drawing(atoms=atoms, bonds=edges[:bonds])


def hostile():
    """Drawings whose pictures grew without bound: each call should take well under a second, or refuse at once."""
    numbered = _vorlane.from_smiles("CC(=O)Nc1ccc(O)cc1")
    cases = [
        ("text of 2000 lines", drawing(texts=[{"x": 0, "y": 0, "text": "\n".join(["CH3CO2H"] * 2000)}])),
        # Coordinates and text scales at the paintable limits; beyond them the reader refuses the drawing.
        ("arrow to x 1e6", drawing(arrows=[{"x1": 0, "y1": 0, "x2": 1e6, "y2": 0, "bend": 5}])),
        ("bend 1e6 on 10", drawing(arrows=[{"x1": 0, "y1": 0, "x2": 10, "y2": 0, "bend": 1e6}])),
        ("atoms 1e6 apart", drawing(atoms=[{"x": 0, "y": 0, "z": 6}, {"x": 1e6, "y": 0, "z": 6}])),
        ("text scale 100", drawing(texts=[{"x": 0, "y": 0, "text": "CH3", "scale": 100}])),
        ("label of 256 C", drawing(atoms=[{"x": 0, "y": 0, "z": 0, "label": "C" * 256}])),
        ("paracetamol", numbered),
        # Painting grows with the drawing: lattices of crossing bonds, ten times larger each.
        ("lattice 10^4 bonds", lattice(10_000)),
        ("lattice 10^5 bonds", lattice(100_000)),
    ]
    for name, doc in cases:
        for call, render in (("to_svg", lambda d: d.to_svg()), ("to_png(72)", lambda d: d.to_png(72)),
                             ("to_png(1e5)", lambda d: d.to_png(1e5))):
            start = time.perf_counter()
            try:
                outcome = f"{len(render(doc)) / 1024:.0f} KiB"
            except ValueError as error:
                outcome = str(error)
            print(f"{name:<18} {call:<12} {time.perf_counter() - start:7.3f} s  {outcome}")


if __name__ == "__main__":
    main()
