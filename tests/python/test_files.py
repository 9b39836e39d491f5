"""Opening files with read."""
import base64
import json
import math
import pathlib
import warnings

import pytest

import _vorlane


@pytest.mark.parametrize("suffix", ["svg", "png", "pdf", "vorl", "mol"])
def test_read_gives_back_what_was_written(tmp_path, suffix):
    doc = _vorlane.from_smiles("C[C@H](N)C(=O)O")
    path = str(tmp_path / f"alanine.{suffix}")
    if suffix in ("svg", "png", "pdf"):
        doc.export(path)
    else:
        doc.save(path)
    back = _vorlane.read(path)
    if suffix == "mol":
        assert back.to_smiles() == doc.to_smiles()
    else:
        assert back.to_json() == doc.to_json()


def native(**records):
    """A .vorl document of the given records."""
    return json.dumps({"format": "vorlane", "version": 1, "atoms": [], "bonds": [], **records})


def saved(tmp_path, drawing, suffix):
    """The native drawing saved as a file of the suffix and read again."""
    path = str(tmp_path / f"drawing.{suffix}")
    _vorlane.from_json(drawing).save(path)
    return _vorlane.read(path)


def records(doc, kind, member):
    return [record.get(member) for record in json.loads(doc.to_json()).get(kind, [])]


def refusal(call):
    try:
        call()
    except (IndexError, ValueError) as error:
        return f"{type(error).__name__}: {error}"
    return "no error"


CARBON = {"x": 0, "y": 0, "z": 6}
SURROGATE_TEXT = native(texts=[{"text": "a\ud800b", "x": 0, "y": 0}, {"text": "\udc00", "x": 0, "y": 9}])
SURROGATE_LABEL = native(atoms=[CARBON, {"x": 14.4, "y": 0, "z": 0, "label": "R\udfff"}],
                         bonds=[{"a": 0, "b": 1, "order": 1}])
BOM_TEXT = native(texts=[{"text": "\ufeff", "x": 0, "y": 0}, {"text": "\ufeffa", "x": 0, "y": 9}])
# XML 1.0 holds no C0 control but tab, line feed and carriage return, and neither U+FFFE nor U+FFFF.
CONTROL_TEXT = native(texts=[{"text": "\x01\x1f\ufffe\uffffz", "x": 0, "y": 0}])
# V2000's coordinate columns hold -9999.9999 to 99999.9999 Angstrom, about -96,000 to 960,000 points.
FAR = native(atoms=[{"x": 0, "y": -961000, "z": 8}, {"x": -97000, "y": 12.5, "z": 6}, {"x": 1e6, "y": 1e6, "z": 7}])
BOM = "\ufeff"
BOMS = native(atoms=[{"x": 0, "y": 0, "z": 0, "label": BOM}],
              texts=[{"text": text, "x": 0, "y": 0} for text in (BOM, BOM + "a", "a" + BOM + "b", BOM + BOM)],
              style=BOM + "RSC")
# Two chains of 600 atoms: more atoms than V2000's counts line holds.
TWO_CHAINS = native(atoms=[{"x": 14.4 * (i % 600), "y": 30.0 * (i // 600), "z": 6} for i in range(1200)],
                    bonds=[{"a": i, "b": i + 1, "order": 1} for i in range(1200) if i % 600 != 599])


def two_carbons():
    return _vorlane.from_json(native(atoms=[CARBON, {"x": 14.4, "y": 0, "z": 6}]))

# Bonds of one point beside an atom far away: made 14.4 points long, the atom would lie past the paintable range.
SHORT_BONDS = native(atoms=[CARBON, {"x": 1, "y": 0, "z": 6}, {"x": 90000, "y": 0, "z": 8}],
                     bonds=[{"a": 0, "b": 1, "order": 1}])
FAR_V3000 = "\n  far\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\nM  V30 COUNTS 3 1 0 0 0\n" \
            "M  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 2 C 1 0 0 0\nM  V30 3 O 200000 0 0 0\nM  V30 END ATOM\n" \
            "M  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 END BOND\nM  V30 END CTAB\nM  END\n"
# A bend far below the 0.01 pt a ChemDraw file holds, whose arc's centre lies further away than CDX holds, and
# a bend of a point.
TINY_BEND = native(arrows=[{"x1": 0, "y1": 0, "x2": 100, "y2": 0, "bend": 1e-3},
                           {"x1": 0, "y1": 0, "x2": 100, "y2": 0, "bend": 1}])


def read_text(tmp_path, name, text):
    path = tmp_path / name
    path.write_text(text)
    return _vorlane.read(str(path))


def arrows_of(doc):
    return [tuple(round(arrow.get(key, 0), 2) for key in ("x1", "y1", "x2", "y2", "bend"))
            for arrow in json.loads(doc.to_json()).get("arrows", [])]


# Each case: a name, what is done with the input, and the value that must come back (the error's type and text
# for a refusal).
KEPT = [
    ("surrogate_text_as_cdxml", lambda tmp: records(saved(tmp, SURROGATE_TEXT, "cdxml"), "texts", "text"),
     ["a\ufffdb", "\ufffd"]),
    ("surrogate_text_as_cdx", lambda tmp: records(saved(tmp, SURROGATE_TEXT, "cdx"), "texts", "text"),
     ["a\ufffdb", "\ufffd"]),
    ("surrogate_label_as_cdxml", lambda tmp: records(saved(tmp, SURROGATE_LABEL, "cdxml"), "atoms", "label"),
     [None, "R\ufffd"]),
    ("surrogate_label_as_cdx", lambda tmp: records(saved(tmp, SURROGATE_LABEL, "cdx"), "atoms", "label"),
     [None, "R\ufffd"]),
    ("leading_byte_order_mark_as_cdxml", lambda tmp: records(saved(tmp, BOM_TEXT, "cdxml"), "texts", "text"),
     ["\ufeff", "\ufeffa"]),
    ("control_characters_as_cdxml", lambda tmp: records(saved(tmp, CONTROL_TEXT, "cdxml"), "texts", "text"),
     ["\ufffd\ufffd\ufffd\ufffdz"]),
    ("far_coordinates_as_mol",
     lambda tmp: [(round(a.x, 3), round(a.y, 3)) for a in saved(tmp, FAR, "mol").atoms],
     [(0, -961000), (-97000, 12.5), (1e6, 1e6)]),
    ("far_coordinates_in_to_molblock", lambda tmp: _vorlane.from_json(FAR).to_molblock().splitlines()[3][-5:],
     "V3000"),
    ("near_coordinates_in_to_molblock",
     lambda tmp: _vorlane.from_json(native(atoms=[{"x": 959000, "y": -95000, "z": 6}])).to_molblock()
     .splitlines()[3][-5:], "V2000"),
    ("atoms_past_v2000_counts_as_mol",
     lambda tmp: (_vorlane.from_json(TWO_CHAINS).to_molblock().splitlines()[3][-5:],
                  len(saved(tmp, TWO_CHAINS, "mol").atoms)), ("V3000", 1200)),
    ("bom_strings_through_from_json",
     lambda tmp: json.loads(_vorlane.from_json(_vorlane.from_json(BOMS).to_json()).to_json()),
     json.loads(BOMS) | {"bonds": []}),
    ("short_bonds_far_apart_as_mol",
     lambda tmp: [(round(a.x, 3), round(a.y, 3)) for a in saved(tmp, SHORT_BONDS, "mol").atoms],
     [(0, 0), (1, 0), (90000, 0)]),
    ("v3000_block_past_the_paintable_range", lambda tmp: refusal(lambda: read_text(tmp, "far.mol", FAR_V3000)),
     "ValueError: cannot read {folder}/far.mol: point (1.92e+06, 0) lies outside the paintable range of +-1e+06"),
    ("tiny_bend_as_cdx", lambda tmp: arrows_of(saved(tmp, TINY_BEND, "cdx")), [(0, 0, 100, 0, 0), (0, 0, 100, 0, 1)]),
    ("tiny_bend_as_cdxml", lambda tmp: arrows_of(saved(tmp, TINY_BEND, "cdxml")),
     [(0, 0, 100, 0, 0), (0, 0, 100, 0, 1)]),
    ("bond_of_an_atom_to_itself", lambda tmp: refusal(lambda: two_carbons().add_bond(0, 0)),
     "IndexError: an atom cannot be bonded to itself"),
    ("bond_of_a_missing_atom_to_itself", lambda tmp: refusal(lambda: two_carbons().add_bond(2, 2)),
     "IndexError: no such atoms"),
]


@pytest.mark.parametrize("name, call, expected", KEPT, ids=[case[0] for case in KEPT])
def test_saved_and_read_again(tmp_path, name, call, expected):
    assert call(tmp_path) == (expected.format(folder=tmp_path) if isinstance(expected, str) else expected)


def test_read_keeps_an_sd_record_with_a_blank_title(tmp_path):
    # save writes MOL text, whose title line is blank.
    path = str(tmp_path / "b.sdf")
    _vorlane.from_smiles("c1ccccc1").save(path)
    assert _vorlane.read(path).to_smiles() == "c1ccccc1"


def test_read_lays_out_record_files(tmp_path):
    path = tmp_path / "set.smi"
    path.write_text("CCO ethanol\nnot-a-smiles\nc1ccccc1\n")
    with pytest.warns(UserWarning) as warned:
        doc = _vorlane.read(str(path))
    assert doc.formula == _vorlane.from_smiles("CCO.c1ccccc1").formula
    assert [str(w.message) for w in warned] == [
        f"{path}: skipped 1 record that gave no drawing, at line 2 (line 2: the text does not parse: syntax error while parsing: not-a-smiles)"]


def test_read_of_a_record_file_warns_of_e_z_that_no_layout_draws(tmp_path):
    path = tmp_path / "fused.smi"
    path.write_text("C12CCCCC/C=C/1CCC2 fused\nCCO\n")
    with pytest.warns(UserWarning) as warned:
        doc = _vorlane.read(str(path))
    assert doc.to_smiles() == "C1=C2CCCC2CCCCC1.CCO"
    assert [str(w.message) for w in warned] == [
        f"{path}: the layout cannot draw the E/Z of 1 double bond as the molecule states it, and leaves it open"]


def test_read_warns_once_of_every_skipped_record(tmp_path):
    # Twelve bad records among good ones: one warning with the count and the first ten line numbers.
    path = tmp_path / "many.smi"
    lines = ["# header", "CCO"] + ["C(" if i % 2 else "CC" for i in range(24)]
    path.write_text("\n".join(lines) + "\n")
    with pytest.warns(UserWarning) as warned:
        doc = _vorlane.read(str(path))
    assert len(doc.atoms) == 3 + 12 * 2
    assert [str(w.message) for w in warned] == [
        f"{path}: skipped 12 records that gave no drawing, at lines 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, ... "
        "(line 4: the text does not parse: syntax error while parsing: C()"]


def test_read_of_a_clean_record_file_warns_of_nothing(tmp_path):
    path = tmp_path / "clean.sdf"
    path.write_text(_vorlane.from_smiles("CCO").to_molblock() + "$$$$\n" + _vorlane.from_smiles("CCN").to_molblock()
                    + "$$$$\n")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert len(_vorlane.read(str(path)).atoms) == 6


def test_sd_records_are_reported_at_the_line_where_they_start(tmp_path):
    path = tmp_path / "lines.sdf"
    good = _vorlane.from_smiles("CCO").to_molblock()
    path.write_text(good + "$$$$\nbroken\n\n\n  x\n$$$$\n" + good + "$$$$\n")
    with pytest.warns(UserWarning) as warned:
        _vorlane.read(str(path))
    start = good.count("\n") + 2
    assert str(warned[0].message).startswith(f"{path}: skipped 1 record that gave no drawing, at line {start} ")


def test_a_skipped_record_warning_raised_as_an_error_leaves_no_drawing(tmp_path):
    path = tmp_path / "set.smi"
    path.write_text("CCO\nC(\n")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(UserWarning):
            _vorlane.read(str(path))


@pytest.mark.parametrize("name, content, cause", [
    ("missing.mol", None, "No such file or directory"),
    ("notes.txt", "plain words", "the text does not parse"),
    ("none.smi", "# x\n", "holds no records"),
    ("one.smi", "C( first\n", "its one record gives no drawing (line 1: the text does not parse: syntax error while parsing: C()"),
    ("two.inchi", "\nInChI=1S/C2H6/c2\nInChI=1S/Fe/q+200\n",
     "none of its 2 records gives a drawing (line 2: does not read as a standard InChI)"),
    ("bad.vorl", '{"format": "vorlane", "version": 2}', '"version" is not 1'),
])
def test_read_failure_names_the_path_and_the_cause(tmp_path, name, content, cause):
    path = tmp_path / name
    if content is not None:
        path.write_text(content)
    with pytest.raises(ValueError) as error:
        _vorlane.read(str(path))
    assert str(error.value) == f"cannot read {path}: {cause}"


@pytest.mark.parametrize("name, content, cause", [
    # A counts line of bytes that are not UTF-8: the cause quotes them, escaped.
    ("c.mol", b"x\n\n\n\xff\xfe bad counts\n",
     "the text does not parse: Cannot convert '\\xff\\xfe ' to unsigned int on line 4"),
    ("latin.mol", b"caf\xe9\n\n\n\xe9\n", "the text does not parse: Counts line too short: '\\xe9' on line4"),
])
def test_read_failure_quotes_bytes_that_are_not_utf8_escaped(tmp_path, name, content, cause):
    path = tmp_path / name
    path.write_bytes(content)
    with pytest.raises(ValueError) as error:
        _vorlane.read(str(path))
    assert error.value.args == (f"cannot read {path}: {cause}",)


def test_smi_records_with_a_character_that_is_not_ascii_are_skipped(tmp_path):
    path = tmp_path / "pasted.smi"
    path.write_bytes(b"C\xffC latin1\n" + "C\u00a0C pasted\n".encode() + b"CC ethane\n")
    with pytest.warns(UserWarning) as warned:
        doc = _vorlane.read(str(path))
    assert len(doc.atoms) == 2
    assert [str(w.message) for w in warned] == [
        f'{path}: skipped 2 records that gave no drawing, at lines 1, 2 (line 1: character 2 is "\ufffd" (U+FFFD), '
        'which is not ASCII)']


RXN_DATA = pathlib.Path(__file__).resolve().parents[1] / "data" / "rxn"


@pytest.mark.parametrize("name", ["esterification.rxn", "ESTERIFICATION.RXN"])
def test_read_lays_out_rxn_files(tmp_path, name):
    path = tmp_path / name
    path.write_bytes((RXN_DATA / "esterification.rxn").read_bytes())
    doc = _vorlane.read(str(path))
    assert doc.formula == _vorlane.from_smiles("CC(=O)O.OCC.CC(=O)OCC.O").formula
    assert len(doc.atoms) == 4 + 3 + 6 + 1
    # Laid out from x = 0 on, left to right.
    assert min(atom.x for atom in doc.atoms) == 0
    assert max(atom.x for atom in doc.atoms[:7]) < min(atom.x for atom in doc.atoms[7:])


@pytest.mark.parametrize("content, cause", [
    ("", "does not begin with $RXN"),
    ("$RXN\n\n  x\n\n  2  1\n", "its counts line declares 3 molecules, but it holds 0 $MOL blocks"),
    ("$RXN\n\n  x\n\n -1  3\n", "its counts line declares no reactants and no products"),
    ("CCO>>CC=O", "does not begin with $RXN"),
    ("$RXN\n\n  x\n\n  1  0\n$MOL\nnot a block\n", "molecule 1: the text does not parse: Counts line too short: '' on line4"),
])
def test_read_refuses_rxn_files_without_a_reaction(tmp_path, content, cause):
    path = tmp_path / "bad.rxn"
    path.write_text(content)
    with pytest.raises(ValueError) as error:
        _vorlane.read(str(path))
    assert str(error.value) == f"cannot read {path}: {cause}"


# E/Z beside a bond of 3000 points: the mean bond made 14.4 points would shrink the double bond to a quarter of a
# point, where RDKit reads no E/Z.
LONG_BOND_BESIDE_EZ = native(
    atoms=[{"x": 0, "y": 0, "z": 9}, {"x": 12.47, "y": -7.2, "z": 6}, {"x": 24.94, "y": 0, "z": 6},
           {"x": 37.41, "y": -7.2, "z": 9}, {"x": 0, "y": 100, "z": 6}, {"x": 3000, "y": 100, "z": 6}],
    bonds=[{"a": 0, "b": 1, "order": 1}, {"a": 1, "b": 2, "order": 2}, {"a": 2, "b": 3, "order": 1},
           {"a": 4, "b": 5, "order": 1}])


def write_as(doc, path):
    """The drawing written to path: saved, or for .rxn as the one reactant of a reaction giving water."""
    if path.suffix != ".rxn":
        doc.save(str(path))
        return
    path.write_text("$RXN\n\n  x\n\n  1  1\n$MOL\n" + doc.to_molblock() + "$MOL\n"
                    + _vorlane.from_smiles("O").to_molblock())


@pytest.mark.parametrize("suffix, smiles", [("mol", "CC.F/C=C/F"), ("sdf", "CC.F/C=C/F"),
                                            ("rxn", "CC.F/C=C/F.O")])
def test_line_files_keep_the_e_z_of_short_bonds_beside_a_long_one(tmp_path, suffix, smiles):
    doc = _vorlane.from_json(LONG_BOND_BESIDE_EZ)
    assert doc.to_smiles() == "CC.F/C=C/F"
    path = tmp_path / f"long.{suffix}"
    write_as(doc, path)
    back = _vorlane.read(str(path))
    assert back.to_smiles() == smiles
    # Read at the size the block gives, the drawing's own (a reaction sets its molecules out afresh).
    def shape(atoms):
        return [(round(a.x - atoms[0].x, 2), round(a.y - atoms[0].y, 2)) for a in atoms[:6]]
    assert shape(back.atoms) == shape(doc.atoms)


def draws_atoms_on_one_line(doc):
    """Whether two neighbours of an atom lie in the same direction from it (a few bridged layouts)."""
    neighbours = {}
    for bond in doc.bonds:
        neighbours.setdefault(bond.a, []).append(bond.b)
        neighbours.setdefault(bond.b, []).append(bond.a)
    atoms = doc.atoms
    for atom, others in neighbours.items():
        angles = sorted(math.atan2(atoms[o].y - atoms[atom].y, atoms[o].x - atoms[atom].x) for o in others)
        if any(b - a < 1e-3 for a, b in zip(angles, angles[1:])):
            return True
    return False


def test_mol_files_of_the_drugs_read_back_as_the_same_molecules(tmp_path, drug_smiles):
    path = str(tmp_path / "drug.mol")
    compared = 0
    for smiles in drug_smiles:
        doc = _vorlane.from_smiles(smiles)
        if draws_atoms_on_one_line(doc):
            continue
        doc.save(path)
        assert _vorlane.read(path).to_smiles() == doc.to_smiles(), smiles
        compared += 1
    assert compared >= 990


@pytest.mark.parametrize("smiles", ["CC(C)(C)C1=CC=CN1", "c1ccc2[nH]ccc2c1", "c1cc[nH+]cc1", "[cH-]1cccc1"])
def test_mol_files_keep_aromatic_rings_and_their_hydrogens(tmp_path, smiles):
    doc = _vorlane.from_smiles(smiles)
    path = str(tmp_path / "ring.mol")
    doc.save(path)
    assert _vorlane.read(path).to_smiles() == doc.to_smiles()
    lines = doc.to_molblock().split("\n")
    atoms, bonds = int(lines[3][0:3]), int(lines[3][3:6])
    assert {int(line[6:9]) for line in lines[4 + atoms : 4 + atoms + bonds]} == {1, 2}


def labelled_files(label):
    """A file for every reader that gives an atom a label, each labelling atom 0 with label."""
    def cdxml(node):
        return ('<?xml version="1.0"?><CDXML><page id="1"><fragment id="2">' + node +
                '<n id="4" p="130 100"/><b B="3" E="4"/></fragment></page></CDXML>')
    vorl = json.dumps({"format": "vorlane", "version": 1, "atoms": [{"z": 0, "label": label}, {"x": 14.4}],
                       "bonds": [{"a": 0, "b": 1}]})
    return {
        "nickname.cdxml": cdxml(f'<n id="3" p="100 100" NodeType="GenericNickname" GenericNickname="{label}"/>'),
        "label.cdxml": cdxml(f'<n id="3" p="100 100" NodeType="Unspecified"><t p="100 100"><s>{label}</s></t></n>'),
        "alias.mol": "\n  alias\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n    0.0000    0.0000    0.0000 R   0  0\n"
                     "    1.5000    0.0000    0.0000 C   0  0\n  1  2  1  0\nA    1\n" + label + "\nM  END\n",
        "drawing.vorl": vorl,
        "picture.svg": '<svg xmlns="http://www.w3.org/2000/svg"><metadata id="vorlane">' +
                       base64.b64encode(vorl.encode()).decode() + "</metadata></svg>",
    }


@pytest.mark.parametrize("name, where", [
    ("nickname.cdxml", ""), ("label.cdxml", ""), ("alias.mol", ""), ("drawing.vorl", ""),
    ("picture.svg", "the drawing in the SVG metadata is not a .vorl document: "),
])
def test_every_reader_keeps_labels_of_256_characters_and_refuses_longer_ones(tmp_path, name, where):
    path = tmp_path / name
    path.write_text(labelled_files("Q" * 256)[name])
    assert json.loads(_vorlane.read(str(path)).to_json())["atoms"][0]["label"] == "Q" * 256
    path.write_text(labelled_files("Q" * 257)[name])
    with pytest.raises(ValueError) as error:
        _vorlane.read(str(path))
    assert str(error.value) == (f"cannot read {path}: {where}atom 0 has a label of 257 characters, more than the "
                                "256 a label holds")


def labelled(label):
    """A carbon bonded to a pseudo atom with the label."""
    return _vorlane.from_json(native(atoms=[{"x": 0, "y": 0, "z": 6}, {"x": 14.4, "y": 0, "z": 0, "label": label}],
                                     bonds=[{"a": 0, "b": 1}]))


@pytest.mark.parametrize("suffix", ["vorl", "cdxml", "cdx", "mol", "sdf"])
def test_an_empty_drawing_saved_opens_again_empty(tmp_path, suffix):
    path = str(tmp_path / f"empty.{suffix}")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        _vorlane.Document().save(path)
    assert _vorlane.read(path).to_json() == _vorlane.Document().to_json()


ONE_LINE = "the label of atom 1 is written as one line of UTF-8: its line breaks as spaces, any lone surrogate as U+FFFD"


@pytest.mark.parametrize("suffix", ["mol", "sdf"])
def test_a_label_with_line_breaks_is_saved_on_one_line(tmp_path, suffix):
    path = str(tmp_path / f"label.{suffix}")
    with pytest.warns(UserWarning) as warned:
        labelled("X\nM  CHG  1   1   3\r\nM  ISO  1   1  13").save(path)
    assert [str(w.message) for w in warned] == [f"{path}: {ONE_LINE}"]
    back = _vorlane.read(path)
    assert [(a.symbol, a.charge) for a in back.atoms] == [("C", 0), ("X M  CHG  1   1   3 M  ISO  1   1  13", 0)]


def test_to_molblock_warns_of_a_label_written_on_one_line():
    with pytest.warns(UserWarning) as warned:
        block = labelled("X\rY").to_molblock()
    assert [str(w.message) for w in warned] == [ONE_LINE]
    assert "\nA    2\nX Y\nM  END\n" in block


def test_a_label_that_would_end_a_record_is_refused_and_nothing_written(tmp_path):
    path = tmp_path / "label.sdf"
    cause = 'atom 1 has the label "  $$$$", which a MOL file cannot hold: its line would read as the end of a record'
    with pytest.raises(ValueError) as error:
        labelled("  $$$$").save(str(path))
    assert str(error.value) == f"cannot write {path}: {cause}"
    assert not path.exists()
    with pytest.raises(ValueError) as error:
        labelled("M  END").to_molblock()
    assert str(error.value) == 'atom 1 has the label "M  END", which a MOL file cannot hold: its line would read as a property line'
    with pytest.raises(ValueError) as error:
        labelled("C\rH").to_molblock()
    assert str(error.value) == ('atom 1 has a label with line breaks, which a MOL file cannot hold: on one line, "C H" would '
                                'read as a structure')


def test_texts_saved_as_mol_are_said_to_be_left_out(tmp_path):
    path = tmp_path / "note.mol"
    doc = _vorlane.from_json(native(texts=[{"x": 0, "y": 0, "text": "note"}]))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(UserWarning) as warned:
            doc.save(str(path))
    assert str(warned.value) == f"{path}: a MOL file holds molecules only: the drawing's texts and arrows are not written"
    assert not path.exists(), "a warning raised as an error leaves no file"
    with pytest.warns(UserWarning):
        doc.save(str(path))
    assert _vorlane.read(str(path)).to_json() == _vorlane.Document().to_json()
