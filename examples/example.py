"""Draws a few well-known molecules, exports each as SVG, PNG and PDF, and opens every picture again.

Usage: example.py [output folder]   (default: ./out)
"""
import os
import sys

import _vorlane

MOLECULES = [
    ("aspirin", "CC(=O)Oc1ccccc1C(=O)O", "ACS 1996"),
    ("caffeine", "Cn1cnc2c1c(=O)n(C)c(=O)n2C", "RSC"),
    ("ibuprofen", "CC(C)Cc1ccc(cc1)[C@@H](C)C(=O)O", "KLV"),
]


def main():
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "out")
    os.makedirs(out, exist_ok=True)
    print(f"_vorlane {_vorlane.__version__}: {_vorlane.__doc__}")
    print(f"drawing styles: {', '.join(_vorlane.drawing_styles())}")
    for name, smiles, style in MOLECULES:
        doc = _vorlane.from_smiles(smiles)
        doc.style = style
        print(f"\n{name}: {smiles} -> {len(doc.atoms)} atoms, {len(doc.bonds)} bonds, style {doc.style}")
        for suffix in ("svg", "png", "pdf"):
            path = os.path.join(out, f"{name}.{suffix}")
            doc.export(path)
            back = _vorlane.read(path)
            same = "the same drawing" if back.to_json() == doc.to_json() else "a DIFFERENT drawing"
            print(f"  wrote {path} ({os.path.getsize(path)} bytes); read back: {same}, SMILES {back.to_smiles()}")
        path = os.path.join(out, f"{name}.vorl")
        doc.save(path)
        print(f"  saved the editable drawing as {path}; read back: {_vorlane.read(path).formula}")
    print(f"\nall files are in {out}")


if __name__ == "__main__":
    main()
