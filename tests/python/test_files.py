"""Opening files with read."""
import math
import pathlib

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


def test_read_keeps_an_sd_record_with_a_blank_title(tmp_path):
    # save writes MOL text, whose title line is blank.
    path = str(tmp_path / "b.sdf")
    _vorlane.from_smiles("c1ccccc1").save(path)
    assert _vorlane.read(path).to_smiles() == "c1ccccc1"


def test_read_lays_out_record_files(tmp_path):
    path = tmp_path / "set.smi"
    path.write_text("CCO ethanol\nnot-a-smiles\nc1ccccc1\n")
    assert _vorlane.read(str(path)).formula == _vorlane.from_smiles("CCO.c1ccccc1").formula


@pytest.mark.parametrize("name, content", [("missing.mol", None), ("notes.txt", "plain words"), ("none.smi", "# x\n")])
def test_read_failure_names_the_path(tmp_path, name, content):
    path = tmp_path / name
    if content is not None:
        path.write_text(content)
    with pytest.raises(ValueError) as error:
        _vorlane.read(str(path))
    assert str(error.value) == "cannot read " + str(path)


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


@pytest.mark.parametrize("content", ["", "$RXN\n\n  x\n\n  2  1\n", "$RXN\n\n  x\n\n -1  3\n", "CCO>>CC=O"])
def test_read_refuses_rxn_files_without_a_reaction(tmp_path, content):
    path = tmp_path / "bad.rxn"
    path.write_text(content)
    with pytest.raises(ValueError) as error:
        _vorlane.read(str(path))
    assert str(error.value) == "cannot read " + str(path)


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
