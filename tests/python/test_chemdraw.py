"""ChemDraw files from Python: save to .cdxml and .cdx."""
import json
import os
import shutil
import subprocess
import xml.etree.ElementTree as ET

import pytest

import _vorlane

# Structures, labels, texts, every arrow kind and every shape.
DRAWING = {
    "format": "vorlane",
    "version": 1,
    "atoms": [
        {"x": 0, "y": 0, "z": 6},
        {"x": 12.47, "y": -7.2, "z": 6},
        {"x": 24.94, "y": 0, "z": 8, "charge": -1},
        {"x": 12.47, "y": -21.6, "z": 7, "charge": 1},
        {"x": -12.47, "y": -7.2, "z": 6, "label": "OMe"},
        {"x": 0, "y": 14.4, "z": 0, "label": "R1"},
    ],
    "bonds": [
        {"a": 0, "b": 1, "order": 1},
        {"a": 1, "b": 2, "order": 2, "position": "left"},
        {"a": 1, "b": 3, "order": 1, "stereo": "wedge"},
        {"a": 0, "b": 4, "order": 1, "stereo": "hash"},
        {"a": 0, "b": 5, "order": 1},
    ],
    "texts": [
        {"x": 40, "y": 30, "text": "reflux\n2 h", "scale": 1.25},
        {"x": 40, "y": 50, "text": "yield & <purity>"},
    ],
    "arrows": [
        {"x1": 40, "y1": 0, "x2": 80, "y2": 0, "kind": "reaction"},
        {"x1": 40, "y1": 10, "x2": 80, "y2": 10, "kind": "equilibrium", "bend": 4},
        {"x1": 40, "y1": 20, "x2": 80, "y2": 20, "kind": "resonance"},
        {"x1": 40, "y1": 30, "x2": 80, "y2": 30, "kind": "retro"},
        {"x1": 40, "y1": 40, "x2": 80, "y2": 40, "kind": "fishhook", "bend": 6},
        {"x1": 90, "y1": 0, "x2": 120, "y2": 10, "kind": "line", "dashed": True},
        {"x1": 90, "y1": 20, "x2": 120, "y2": 40, "kind": "box"},
        {"x1": 90, "y1": 50, "x2": 120, "y2": 70, "kind": "roundedbox"},
        {"x1": 130, "y1": 30, "x2": 100, "y2": 10, "kind": "ellipse"},
    ],
}

CDX_HEADER = b"VjCD0100\x04\x03\x02\x01"


@pytest.fixture
def drawing():
    return _vorlane.from_json(json.dumps(DRAWING))


def saved(doc, path):
    return saved_path(doc, path).read_bytes()


def saved_path(doc, path):
    doc.save(str(path))
    return path


def test_cdxml_holds_the_whole_drawing(drawing, tmp_path):
    data = saved(drawing, tmp_path / "scheme.cdxml")
    assert data.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE CDXML SYSTEM "')
    root = ET.fromstring(data)
    assert root.tag == "CDXML" and root.attrib == {"BondLength": "14.4", "CreationProgram": "Vorlane"}
    (page,) = list(root)
    assert [e.tag for e in page] == ["fragment", "t", "t"] + ["arrow"] * 5 + ["graphic"] * 4

    fragment = page[0]
    nodes = fragment.findall("n")
    # OMe expands into an oxygen and a carbon; R1 stays one nickname node.
    assert len(nodes) == 7 and len(fragment.findall("b")) == 6
    assert [n.get("Element") for n in nodes] == [None, None, "8", "7", "8", None, None]
    assert [n.get("Charge") for n in nodes] == [None, None, "-1", "1", None, None, None]
    nickname = nodes[5]
    assert nickname.get("NodeType") == "GenericNickname" and nickname.get("GenericNickname") == "R1"
    assert nickname.find("t").get("p") == "-3.00 18.40" and nickname.find("t/s").text == "R1"
    displays = {(b.get("B"), b.get("E")): b.get("Display") for b in fragment.findall("b")}
    assert displays[("4", "6")] == "WedgeBegin" and displays[("3", "7")] == "WedgedHashBegin"
    assert fragment.findall("b")[1].get("DoublePosition") == "Left"

    texts = page.findall("t")
    assert [t.find("s").get("size") for t in texts] == ["12.5", "10"]
    assert texts[1].find("s").text == "yield & <purity>"
    assert b"reflux\r2 h" in data

    arrows = page.findall("arrow")
    assert [a.get("ArrowheadHead") for a in arrows] == ["Full", "HalfLeft", "Full", "Full", "HalfLeft"]
    assert [a.get("ArrowheadType") for a in arrows] == ["Solid", "Solid", "Solid", "Hollow", "Solid"]
    assert [a.get("AngularSize") is not None for a in arrows] == [False, False, False, False, True]
    graphics = page.findall("graphic")
    assert [(g.get("GraphicType"), g.get("RectangleType"), g.get("LineType")) for g in graphics] == [
        ("Line", None, "Dashed"),
        ("Rectangle", None, None),
        ("Rectangle", "RoundEdge", None),
        ("Oval", None, None),
    ]
    assert graphics[3].get("Center3D") == "115.00 20.00 0"


def test_cdxml_of_an_empty_drawing_is_an_empty_page(tmp_path):
    root = ET.fromstring(saved(_vorlane.Document(), tmp_path / "empty.cdxml"))
    assert [(e.tag, e.attrib) for e in root.iter()] == [
        ("CDXML", {"BondLength": "14.4", "CreationProgram": "Vorlane"}),
        ("page", {"id": "1"}),
    ]


@pytest.mark.parametrize("name", ["m.CDXML", "m.CdXmL"])
def test_cdxml_suffix_in_any_letter_case(drawing, tmp_path, name):
    assert ET.fromstring(saved(drawing, tmp_path / name)).tag == "CDXML"


def test_cdxml_of_every_drug_is_well_formed(drug_smiles, tmp_path):
    path = tmp_path / "drug.cdxml"
    for smiles in drug_smiles[::10]:
        doc = _vorlane.from_smiles(smiles)
        # One fragment per connected molecule.
        fragments = ET.fromstring(saved(doc, path)).findall("page/fragment")
        assert 1 <= len(fragments) <= smiles.count(".") + 1, smiles
        assert sum(len(f.findall("n")) for f in fragments) == len(doc.atoms), smiles
        assert sum(len(f.findall("b")) for f in fragments) == len(doc.bonds), smiles


@pytest.mark.parametrize(
    "doc",
    [
        _vorlane.Document(),
        _vorlane.from_smiles("C[C@H](N)C(=O)[O-].[Na+]"),
        _vorlane.from_json(json.dumps(DRAWING)),
        _vorlane.from_json(json.dumps({**DRAWING, "atoms": [], "bonds": []})),
    ],
    ids=["empty", "salt", "scheme", "texts-and-arrows-only"],
)
def test_cdx_is_binary_chemdraw(doc, tmp_path):
    data = saved(doc, tmp_path / "m.cdx")
    assert data.startswith(CDX_HEADER)
    assert data[12:22] == bytes(10)
    assert len(data) > 22


def test_cdx_carries_labels_and_texts(drawing, tmp_path):
    data = saved(drawing, tmp_path / "scheme.CDX")
    assert data.startswith(CDX_HEADER)
    for text in (b"R1", b"reflux", b"yield & <purity>"):
        assert text in data


@pytest.mark.parametrize("suffix", ["cdxml", "cdx"])
def test_failed_chemdraw_save_creates_nothing(drawing, tmp_path, suffix):
    missing = tmp_path / "missing" / f"m.{suffix}"
    with pytest.raises(ValueError, match="^cannot write "):
        drawing.save(str(missing))
    assert not (tmp_path / "missing").exists()
    assert os.listdir(tmp_path) == []


def test_cdx_keeps_text_characters_beyond_windows_1252(tmp_path):
    texts = ["\u03b1-helix \u2192 \u0394G \u2265 0", "H\u2082O \u21cc x\u00b2\n\u00b9\u00b3C \u2264 5"]
    drawing = {**DRAWING, "texts": [{"x": 0, "y": 40 + 20 * i, "text": t} for i, t in enumerate(texts)]}
    path = tmp_path / "greek.cdx"
    data = saved(_vorlane.from_json(json.dumps(drawing)), path)
    assert texts[0].encode() in data
    assert [t["text"] for t in json.loads(_vorlane.read(str(path)).to_json())["texts"]] == texts


@pytest.mark.parametrize("suffix", ["cdxml", "cdx"])
def test_chemdraw_text_keeps_its_line_ends(tmp_path, suffix):
    # ChemDraw ends lines with CR: a CR LF of the drawing is one line end, not a blank line more.
    texts = ["a\r\nb\nc", "one\r\n\r\ntwo"]
    drawing = {**DRAWING, "texts": [{"x": 0, "y": 40 + 20 * i, "text": t} for i, t in enumerate(texts)]}
    path = tmp_path / f"lines.{suffix}"
    _vorlane.from_json(json.dumps(drawing)).save(str(path))
    assert [t["text"] for t in json.loads(_vorlane.read(str(path)).to_json())["texts"]] == ["a\nb\nc", "one\n\ntwo"]


@pytest.mark.parametrize(
    "change, point",
    [
        ({"atoms": [{"x": -40000, "y": 0, "z": 6}], "bonds": []}, "(-40000, 0)"),
        ({"texts": [{"x": 0, "y": 32768, "text": "far"}]}, "(0, 32768)"),
        ({"arrows": [{"x1": 0, "y1": 0, "x2": 1e6, "y2": 0, "kind": "reaction"}]}, "(1e+06, 0)"),
        ({"arrows": [{"x1": 0, "y1": 0, "x2": 20, "y2": -50000, "kind": "box"}]}, "(20, -50000)"),
    ],
    ids=["atom", "text", "arrow", "shape"],
)
def test_cdx_refuses_points_beyond_its_range_and_keeps_the_file(tmp_path, change, point):
    doc = _vorlane.from_json(json.dumps({**DRAWING, **change}))
    path = tmp_path / "m.cdx"
    path.write_bytes(b"earlier")
    with pytest.raises(ValueError) as error:
        doc.save(str(path))
    assert str(error.value) == f"cannot write {path}: point {point} is outside the range CDX can hold"
    assert path.read_bytes() == b"earlier"
    assert os.listdir(tmp_path) == ["m.cdx"]
    # CDXML writes any coordinate.
    assert ET.fromstring(saved(doc, tmp_path / "m.cdxml")).tag == "CDXML"


OBABEL = shutil.which("obabel")
needs_obabel = pytest.mark.skipif(OBABEL is None, reason="needs Open Babel's obabel (scripts/setup.sh installs it)")

# A carbon bearing a carboxylic acid and a methoxy group, both drawn as labels.
LABELLED = {
    "format": "vorlane",
    "version": 1,
    "atoms": [
        {"x": 0, "y": 0, "z": 6},
        {"x": 12.47, "y": -7.2, "z": 6, "label": "CO2H"},
        {"x": -12.47, "y": -7.2, "z": 6, "label": "OMe"},
    ],
    "bonds": [{"a": 0, "b": 1, "order": 1}, {"a": 0, "b": 2, "order": 1}],
}

# Molecules whose hydrogens a reader that does not take them from valence finds only in the file. Anions are
# left out of the CDX table: Open Babel 3.1 reads CDX's one-byte charge as unsigned (-1 as +255), in
# ChemDraw's own files too.
HYDROGEN_MOLECULES = {
    "ethanol": "CCO",
    "acetic acid": "CC(=O)O",
    "methylamine": "CN",
    "methylammonium": "C[NH3+]",
    "water": "O",
    "methanethiol": "CS",
    "pyrrole": "c1cc[nH]c1",
    "imidazole": "c1c[nH]cn1",
    "pyridine": "c1ccncc1",
    "benzamide": "NC(=O)c1ccccc1",
    "phenylboronic acid": "OB(O)c1ccccc1",
    "methylphosphonic acid": "CP(=O)(O)O",
    "dimethyl sulfone": "CS(C)(=O)=O",
    "silanol": "C[Si](C)(C)O",
    "hydrazine": "NN",
    "ethyl cation": "C[CH2+]",
    "ethyl radical": "C[CH2]",
    "alanine": "C[C@H](N)C(=O)O",
    "two molecules": "CCO.CN",
}


def obabel_reads(path, fmt):
    """SMILES of the molecules Open Babel reads from the file (one per fragment), joined by dots."""
    run = subprocess.run([OBABEL, "-i" + fmt, str(path), "-osmi"], capture_output=True, text=True, check=True)
    return ".".join(line.split("\t")[0].strip() for line in run.stdout.splitlines() if line.strip())


def heavy_atoms(doc):
    """Canonical SMILES of the drawing's heavy atoms and bonds: no unpaired electrons, so that valence gives
    the hydrogens, and no wedges."""
    data = json.loads(doc.to_json())
    for atom in data["atoms"]:
        atom.pop("radicals", None)
    for bond in data["bonds"]:
        bond.pop("stereo", None)
    return _vorlane.from_json(json.dumps(data)).to_smiles()


@needs_obabel
@pytest.mark.parametrize("doc", [_vorlane.from_smiles(s) for s in HYDROGEN_MOLECULES.values()]
                         + [_vorlane.from_json(json.dumps(LABELLED))], ids=[*HYDROGEN_MOLECULES, "labels"])
def test_open_babel_reads_our_cdx_with_its_hydrogens(doc, tmp_path):
    read = obabel_reads(saved_path(doc, tmp_path / "m.cdx"), "cdx")
    assert _vorlane.from_smiles(read).to_smiles() == doc.to_smiles()


@needs_obabel
@pytest.mark.parametrize("smiles", [*HYDROGEN_MOLECULES.values(), "CC(=O)[O-]", "[Na+].[Cl-]"],
                         ids=[*HYDROGEN_MOLECULES, "acetate", "salt"])
def test_open_babel_reads_our_cdxml_with_its_heavy_atoms(smiles, tmp_path):
    # Open Babel's CDXML reader takes no hydrogens from any file, ChemDraw's own included, and so no
    # stereocentres.
    doc = _vorlane.from_smiles(smiles)
    read = obabel_reads(saved_path(doc, tmp_path / "m.cdxml"), "cdxml")
    assert heavy_atoms(_vorlane.from_smiles(read)) == heavy_atoms(doc)


@needs_obabel
def test_open_babel_reads_the_drugs_from_our_cdx(drug_smiles, tmp_path):
    path = tmp_path / "drug.cdx"
    compared, differ = 0, []
    for smiles in drug_smiles[:150]:
        doc = _vorlane.from_smiles(smiles)
        if any(atom.get("charge", 0) < 0 for atom in json.loads(doc.to_json())["atoms"]):
            continue  # Open Babel reads a negative one-byte charge as unsigned
        compared += 1
        read = obabel_reads(saved_path(doc, path), "cdx")
        if _vorlane.from_smiles(read).to_smiles() != doc.to_smiles():
            differ.append((smiles, read))
    assert compared > 120
    assert differ == []
