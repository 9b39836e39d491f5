"""Opening ChemDraw files with read."""
import json
import warnings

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
    ("style-sheet.cdxml", b'<?xml version="1.0"?><CDXML><fonttable/></CDXML>'),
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


# Some files hold labels whose groups cannot take their bonds, which read warns of.
@pytest.mark.filterwarnings("ignore::UserWarning")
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


# A residue N-CH2-C(=O) with three bonds and two connection points, the carbonyl carbon on its label's point.
RESIDUE_WITH_THREE_BONDS = b"""<?xml version="1.0" encoding="UTF-8" ?>
<CDXML BondLength="30"><page id="1"><fragment id="1">
<n id="10" NodeType="Nickname" p="115 100"><fragment id="11">
<n id="12" p="85 100" Element="7"/><n id="13" p="100 100"/><n id="14" p="115 100"/><n id="15" p="115 85" Element="8"/>
<n id="16" p="40 100" NodeType="ExternalConnectionPoint"/><n id="17" p="160 100" NodeType="ExternalConnectionPoint"/>
<b B="12" E="13"/><b B="13" E="14"/><b B="14" E="15" Order="2"/><b B="16" E="12"/><b B="17" E="14"/>
</fragment><t p="95 104"><s>Gly</s></t></n>
<n id="2" p="40 100" Element="17"/><n id="3" p="160 100" Element="35"/><n id="6" p="100 140" Element="53"/>
<b B="2" E="10"/><b B="10" E="3"/><b B="10" E="6"/></fragment></page></CDXML>"""


def test_read_warns_of_a_label_that_cannot_take_its_bonds(tmp_path):
    path = tmp_path / "residue.cdxml"
    path.write_bytes(RESIDUE_WITH_THREE_BONDS)
    with pytest.warns(UserWarning) as warned:
        doc = _vorlane.read(str(path))
    assert [str(w.message) for w in warned] == [
        f'{path}: the label "Gly" could not take its 3 bonds at its 2 connection points and stays one labelled atom']
    assert sorted(a.symbol for a in doc.atoms) == ["Br", "Cl", "Gly", "I"]


def test_read_of_a_chemdraw_file_drawn_as_it_reads_warns_of_nothing(tmp_path):
    path = tmp_path / "alanine.cdxml"
    path.write_bytes(ALANINE)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert len(_vorlane.read(str(path)).atoms) == 7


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
