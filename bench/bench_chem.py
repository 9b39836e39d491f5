"""Throughput of the chemistry text paths over the shared drug set, the process's peak memory, and the share of
drugs whose MOL block RDKit reads back as the same molecule and whose E/Z the drawing keeps (with python3-rdkit).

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


def round_trip_shares(smiles, docs):
    """Share of drugs whose MOL block reads back as the source molecule, and of those with E/Z that keep it."""
    try:
        from rdkit import Chem
    except ImportError:
        print(f"{'MOL read back, E/Z kept':<24} (needs python3-rdkit)")
        return
    specified = (Chem.BondStereo.STEREOE, Chem.BondStereo.STEREOZ)
    same = with_ez = ez_kept = 0
    for text, doc in zip(smiles, docs):
        source = Chem.MolFromSmiles(text)
        for atom in source.GetAtoms():
            atom.SetIsotope(0)
        Chem.AssignStereochemistry(source, cleanIt=True, force=True)
        back = Chem.MolFromMolBlock(doc.to_molblock(), removeHs=False)
        if back is None:
            continue
        stereo = [b.GetIdx() for b in source.GetBonds() if b.GetStereo() in specified]
        if stereo:
            with_ez += 1
            ez_kept += all(back.GetBondWithIdx(i).GetStereo() == source.GetBondWithIdx(i).GetStereo() for i in stereo)
        # A double bond the source leaves open is drawn with a geometry; the drawing cannot leave it open.
        for bond in source.GetBonds():
            if bond.GetBondType() == Chem.BondType.DOUBLE and bond.GetIdx() not in stereo:
                back.GetBondWithIdx(bond.GetIdx()).SetStereo(Chem.BondStereo.STEREONONE)
        same += Chem.MolToSmiles(back) == Chem.MolToSmiles(source)
    print(f"{'MOL reads back the same':<24} {100 * same / len(smiles):9.1f} %  ({same} of {len(smiles)})")
    print(f"{'E/Z kept':<24} {100 * ez_kept / max(with_ez, 1):9.1f} %  ({ez_kept} of {with_ez} with E/Z)")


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
    round_trip_shares(smiles, docs)


if __name__ == "__main__":
    main()
