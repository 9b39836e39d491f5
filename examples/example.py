"""Draws a few well-known molecules, exports each as SVG, PNG and PDF, and opens every picture again.

Usage: example.py [output folder]   (default: ./out)
"""
import base64
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

import _vorlane

MOLECULES = [
    ("aspirin", "CC(=O)Oc1ccccc1C(=O)O", "ACS 1996"),
    ("caffeine", "Cn1cnc2c1c(=O)n(C)c(=O)n2C", "RSC"),
    ("ibuprofen", "CC(C)Cc1ccc(cc1)[C@@H](C)C(=O)O", "KLV"),
]


def png_text(data, keyword):
    """The text entry `keyword` of a PNG file."""
    pos = 8
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        key, _, rest = body.partition(b"\0")
        if key == keyword.encode():
            if kind == b"tEXt":
                return rest.decode("latin-1")
            if kind == b"zTXt":
                return zlib.decompress(rest[1:]).decode("latin-1")
            if kind == b"iTXt":
                flag, rest = rest[0], rest[2:]
                text = rest.split(b"\0", 2)[2]
                return (zlib.decompress(text) if flag else text).decode("utf-8")
        pos += 12 + length
    return ""


def reopen(path):
    """The editable drawing a picture carries: SVG metadata, PNG text entry or PDF attachment."""
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\x89PNG"):
        return _vorlane.from_json(png_text(data, "vorlane"))
    if data.startswith(b"%PDF"):
        with tempfile.TemporaryDirectory() as tmp:
            target = os.path.join(tmp, "drawing.vorl")
            subprocess.run(["pdfdetach", "-savefile", "drawing.vorl", "-o", target, path], check=True)
            with open(target) as f:
                return _vorlane.from_json(f.read())
    found = re.search(rb'<metadata id="vorlane">([A-Za-z0-9+/=]*)</metadata>', data)
    return _vorlane.from_json(base64.b64decode(found.group(1)).decode() if found else "")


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
            back = reopen(path)
            same = "the same drawing" if back.to_json() == doc.to_json() else "a DIFFERENT drawing"
            print(f"  wrote {path} ({os.path.getsize(path)} bytes); read back: {same}, SMILES {back.to_smiles()}")
        path = os.path.join(out, f"{name}.vorl")
        doc.save(path)
        print(f"  saved the editable drawing as {path}")
    print(f"\nall files are in {out}")


if __name__ == "__main__":
    main()
