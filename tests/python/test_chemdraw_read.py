"""Opening ChemDraw files with read."""
import json

import pytest

import _vorlane
from conftest import SHARED, shared_file

ALANINE = b"""<?xml version="1.0" encoding="UTF-8" ?>
<CDXML BondLength="30"><page id="1"><fragment id="10">
<n id="1" p="120 165" Element="7"/><n id="2" p="120 135"/><n id="3" p="146 120"/><n id="4" p="105 109"/>
<n id="5" p="172 135" Element="8"/><n id="6" p="146 90" Element="8"/><n id="7" p="90 135" Element="1"/>
<b B="1" E="2"/><b B="2" E="3"/><b B="2" E="4" Display="WedgeBegin"/><b B="3" E="5"/>
<b B="3" E="6" Order="2"/><b B="2" E="7" Display="WedgedHashBegin"/></fragment>
<t p="100 200"><s>L-alanine</s></t></page></CDXML>"""


@pytest.mark.parametrize("name", ["alanine.cdxml", "ALANINE.CDXML", "alanine.Cdxml"])
def test_read_cdxml_by_suffix(tmp_path, name):
    path = tmp_path / name
    path.write_bytes(ALANINE)
    doc = _vorlane.read(str(path))
    # The drawn hydrogen stays.
    assert doc.to_smiles() == "[H][C@@](C)(N)C(=O)O"
    assert [t["text"] for t in json.loads(doc.to_json())["texts"]] == ["L-alanine"]


@pytest.mark.parametrize("name, content", [
    ("empty.cdxml", b""),
    ("blank.cdxml", b'<?xml version="1.0"?><CDXML><page><t p="1 1"><s> </s></t></page></CDXML>'),
    ("truncated.cdxml", ALANINE[:200]),
    ("garbage.cdx", b"VjCD0100\x04\x03\x02\x01" + b"\xff" * 40),
    ("not-chemdraw.cdx", b"plain words"),
])
def test_chemdraw_without_drawing_cannot_be_read(tmp_path, name, content):
    path = tmp_path / name
    path.write_bytes(content)
    with pytest.raises(ValueError) as error:
        _vorlane.read(str(path))
    assert str(error.value).startswith("cannot read " + str(path) + ": ")


def peer_files():
    folders = [SHARED / "ref" / "chemdraw-samples", SHARED / "ref" / "chemdraw-more"]
    return sorted(p for folder in folders if folder.exists() for p in folder.rglob("*")
                  if p.suffix.lower() in (".cdxml", ".cdx"))


def test_every_peer_file_opens_or_says_it_cannot():
    shared_file("ref/chemdraw-samples/README.md")
    shared_file("ref/chemdraw-more/README.md")
    files = peer_files()
    assert len(files) == 172
    opened = 0
    for path in files:
        try:
            doc = _vorlane.read(str(path))
        except ValueError as error:
            assert str(error).startswith("cannot read " + str(path) + ": ")
            continue
        drawing = json.loads(doc.to_json())
        assert drawing.get("atoms") or drawing.get("arrows") or drawing.get("texts"), path
        opened += 1
    # The others are damaged or hold no drawing.
    assert opened == 167


@pytest.mark.parametrize("suffix", ["cdxml", "cdx"])
def test_saved_chemdraw_reads_back(tmp_path, suffix):
    doc = _vorlane.from_smiles("C[C@H](N)C(=O)O")
    path = str(tmp_path / f"alanine.{suffix}")
    doc.save(path)
    assert _vorlane.read(path).to_smiles() == doc.to_smiles()


def special_bonds(doc):
    return sorted((min(b["a"], b["b"]), max(b["a"], b["b"]), b.get("order", 1), b["stereo"])
                  for b in json.loads(doc.to_json())["bonds"] if b.get("stereo") in ("interaction", "partial"))


@pytest.mark.parametrize("suffix", ["cdxml", "cdx"])
def test_saved_interaction_and_partial_bonds_read_back(tmp_path, suffix):
    drawing = json.loads(_vorlane.from_smiles("CCO.c1ccccc1.N").to_json())
    bonds = drawing["bonds"]
    bonds[0]["stereo"] = "interaction"
    double = next(b for b in bonds if b.get("order") == 2)
    double["stereo"] = "partial"
    bonds.append({"a": 2, "b": 9, "stereo": "partial"})
    doc = _vorlane.from_json(json.dumps(drawing))
    path = str(tmp_path / f"bonds.{suffix}")
    doc.save(path)
    back = _vorlane.read(path)
    assert back.to_smiles() == doc.to_smiles() == "C.CO.N.c1ccccc1"
    assert special_bonds(back) == special_bonds(doc)
    assert len(special_bonds(doc)) == 3


@pytest.mark.parametrize("suffix", ["cdxml", "cdx"])
def test_saved_drugs_read_back(tmp_path, drug_smiles, suffix):
    path = str(tmp_path / f"drug.{suffix}")
    for smiles in drug_smiles[:100]:
        doc = _vorlane.from_smiles(smiles)
        doc.save(path)
        assert _vorlane.read(path).formula == doc.formula, smiles
