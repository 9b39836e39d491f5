"""Editing a drawing from Python: add_atom, add_bond, hotkeys and clean."""
import json
import math

import pytest

import _vorlane


def carbon():
    doc = _vorlane.Document()
    doc.add_atom()
    return doc


def stereo_of_bonds(doc):
    return [bond.get("stereo", "none") for bond in json.loads(doc.to_json())["bonds"]]


def centroid(doc, indices):
    atoms = doc.atoms
    return (sum(atoms[i].x for i in indices) / len(indices), sum(atoms[i].y for i in indices) / len(indices))


def test_add_atom_defaults_to_a_carbon_at_the_origin():
    doc = _vorlane.Document()
    assert doc.add_atom() == 0
    atom = doc.atoms[0]
    assert (atom.symbol, atom.x, atom.y) == ("C", 0.0, 0.0)
    assert doc.add_atom("N", 3.5, y=-2.0) == 1
    assert (doc.atoms[1].symbol, doc.atoms[1].x, doc.atoms[1].y) == ("N", 3.5, -2.0)


@pytest.mark.parametrize(
    "label, symbol, atoms",
    [("OMe", "OMe", 1), ("NH2", "N", 1), ("Cl", "Cl", 1), ("Ar", "Ar", 1), ("C(=O)O", "C", 3), ("Boc", "Boc", 1)],
)
def test_add_atom_labels(label, symbol, atoms):
    doc = carbon()
    index = doc.add_atom(label=label, x=10, y=20)
    assert index == 1
    assert doc.atoms[index].symbol == symbol
    assert (doc.atoms[index].x, doc.atoms[index].y) == (10.0, 20.0)
    assert len(doc.atoms) == 1 + atoms


@pytest.mark.parametrize("label", ["Xx", "", "  ", "C((", "C" * 257])
def test_add_atom_refuses_unknown_labels_and_leaves_the_drawing(label):
    doc = carbon()
    with pytest.raises(ValueError) as error:
        doc.add_atom(label)
    assert str(error.value) == "not an element, abbreviation or SMILES: " + label
    assert len(doc.atoms) == 1


@pytest.mark.parametrize("label, cause", [
    ("C\u00ffC", 'character 2 is "\u00ff" (U+00FF), which is not ASCII'),
    ("C\u00a0OH", 'character 2 is "\u00a0" (U+00A0), which is not ASCII'),
])
def test_add_atom_names_a_character_that_a_smiles_fragment_cannot_hold(label, cause):
    doc = carbon()
    with pytest.raises(ValueError) as error:
        doc.add_atom(label)
    assert str(error.value) == f"not an element, abbreviation or SMILES: {label}: {cause}"
    assert len(doc.atoms) == 1


@pytest.mark.parametrize("x, y", [(math.nan, 0), (0, math.inf), (-math.inf, 1), (math.nan, math.nan),
                                  (1e6 + 1, 0), (0, -1e7), (1e300, 1e300)])
def test_add_atom_refuses_coordinates_that_are_not_finite_or_not_paintable(x, y):
    doc = carbon()
    with pytest.raises(ValueError) as error:
        doc.add_atom("N", x, y)
    assert str(error.value) == "x and y must be finite and within the paintable range of +-1e+06"
    assert len(doc.atoms) == 1


def test_add_atom_at_the_edge_of_the_paintable_range_saves_and_reads_back(tmp_path):
    doc = carbon()
    doc.add_atom("N", 1e6, -1e6)
    doc.save(str(tmp_path / "edge.vorl"))
    back = _vorlane.read(str(tmp_path / "edge.vorl"))
    assert (back.atoms[1].x, back.atoms[1].y) == (1e6, -1e6)


def test_add_bond_keeps_the_given_direction_and_never_doubles_a_bond():
    doc = carbon()
    doc.add_atom("C", 14.4)
    doc.add_atom("O", 28.8)
    assert doc.add_bond(1, 0) is None
    doc.add_bond(0, 1, 2)
    doc.add_bond(b=2, a=1, order=2)
    assert [(b.a, b.b, b.order) for b in doc.bonds] == [(1, 0, 1), (1, 2, 2)]


@pytest.mark.parametrize(
    "args, kind, message",
    [
        ((0, 0), IndexError, "an atom cannot be bonded to itself"),
        ((2, 2), IndexError, "no such atoms"),
        ((0, 2), IndexError, "no such atoms"),
        ((-1, 1), IndexError, "no such atoms"),
        ((0, 5, 4), IndexError, "no such atoms"),  # indices are checked before the order
        ((1, 1, 4), IndexError, "an atom cannot be bonded to itself"),
        ((0, 1, 4), ValueError, "order must be 1, 2 or 3"),
        ((0, 1, 0), ValueError, "order must be 1, 2 or 3"),
    ],
)
def test_add_bond_checks(args, kind, message):
    doc = carbon()
    doc.add_atom("C", 14.4)
    with pytest.raises(kind) as error:
        doc.add_bond(*args)
    assert str(error.value) == message
    assert len(doc.bonds) == 0


def test_hotkeys_build_a_chain_and_return_the_last_hotspot():
    doc = carbon()
    assert doc.hotkeys(0, "1111") == (4, -1)
    assert [a.symbol for a in doc.atoms] == ["C"] * 5
    assert [(b.a, b.b) for b in doc.bonds] == [(0, 1), (1, 2), (2, 3), (3, 4)]
    first = doc.atoms[1]
    assert math.isclose(math.atan2(-first.y, first.x), math.radians(30))


def test_hotkeys_at_a_bond():
    doc = carbon()
    doc.hotkeys(0, "11")
    assert doc.hotkeys(-1, "2", bond=0) == (-1, 0)
    assert doc.bonds[0].order == 2
    assert doc.hotkeys(atom=7, keys="w", bond=1) == (-1, 1)  # the atom is ignored when a bond is given
    assert stereo_of_bonds(doc)[1] == "wedge"
    assert doc.hotkeys(-1, "f", 0) == (-1, 1)
    assert [b.order for b in doc.bonds] == [1, 2]


def test_hotkeys_ring_and_label_keys():
    doc = carbon()
    para = doc.hotkeys(0, "1a")[0]
    assert len(doc.atoms) == 7
    assert math.isclose(math.dist((doc.atoms[1].x, doc.atoms[1].y), (doc.atoms[para].x, doc.atoms[para].y)), 28.8)
    assert doc.hotkeys(para, "O") == (para, -1)
    assert doc.atoms[para].symbol == "OMe"


def test_hotkeys_with_no_keys_return_the_start():
    doc = carbon()
    doc.hotkeys(0, "111")
    assert doc.hotkeys(0, "") == (0, -1)
    assert doc.hotkeys(-1, "", bond=2) == (-1, 2)
    with pytest.raises(IndexError):
        doc.hotkeys(-1, "")  # a negative index names nothing, with keys or without


@pytest.mark.parametrize(
    "atoms, atom, bond",
    [(0, 0, None), (1, 1, None), (1, 0, 0), (3, -1, 99), (3, 99, 99), (3, 3, None), (1, -1, None), (3, 0, -5),
     (3, -1, -1)],
)
def test_hotkeys_refuse_a_start_past_the_drawing(atoms, atom, bond):
    doc = _vorlane.Document()
    for i in range(atoms):
        doc.add_atom("C", 14.4 * i)
    for i in range(1, atoms):
        doc.add_bond(i - 1, i)
    with pytest.raises(IndexError) as error:
        doc.hotkeys(atom, "1", bond)
    assert str(error.value) == "no such atom or bond"
    assert len(doc.atoms) == atoms


@pytest.mark.parametrize(
    "keys, bond, bad",
    [("11g1", None, "g"), ("\u00e9", None, "\u00e9"), ("2x", 0, "x"), ("a5q", 0, "q"), ("f1Z", 0, "Z")],
)
def test_hotkeys_apply_all_or_nothing(keys, bond, bad):
    doc = carbon()
    if bond is not None:
        doc.hotkeys(0, "1")
    before = doc.to_json()
    with pytest.raises(ValueError) as error:
        doc.hotkeys(-1 if bond is not None else 0, keys, bond)
    assert str(error.value) == "not a hotkey here: " + bad
    assert doc.to_json() == before  # not even the keys before the failing one stay


def squashed_pair():
    """Propane and ethanol drawn squashed, well apart."""
    doc = _vorlane.Document()
    for i in range(3):
        doc.add_atom("C", 30.0 * i, 2.0 * i)
    doc.add_bond(0, 1)
    doc.add_bond(1, 2)
    doc.add_atom("C", 200, 0)
    doc.add_atom("C", 203, 40)
    doc.add_atom("O", 206, 80)
    doc.add_bond(3, 4)
    doc.add_bond(4, 5)
    return doc


@pytest.mark.parametrize("args", [(), ([],), ((),)])
def test_clean_lays_out_everything_keeping_centroids(args):
    doc = squashed_pair()
    before = [centroid(doc, [0, 1, 2]), centroid(doc, [3, 4, 5])]
    assert doc.clean(*args) is None
    after = [centroid(doc, [0, 1, 2]), centroid(doc, [3, 4, 5])]
    for (x0, y0), (x1, y1) in zip(before, after):
        assert math.isclose(x0, x1, abs_tol=1e-9) and math.isclose(y0, y1, abs_tol=1e-9)
    for bond in doc.bonds:
        a, b = doc.atoms[bond.a], doc.atoms[bond.b]
        assert math.isclose(math.dist((a.x, a.y), (b.x, b.y)), 14.4, rel_tol=1e-6)


def test_clean_with_atoms_touches_only_their_molecules():
    doc = squashed_pair()
    before = [(a.x, a.y) for a in doc.atoms]
    doc.clean(atoms=[4])
    after = [(a.x, a.y) for a in doc.atoms]
    assert after[:3] == before[:3]
    assert after[3:] != before[3:]


@pytest.mark.parametrize("atoms, bad", [([1000], 1000), ([4, -1], -1), ([0, 6], 6)])
def test_clean_refuses_an_index_that_names_no_atom(atoms, bad):
    doc = squashed_pair()
    before = doc.to_json()
    with pytest.raises(IndexError) as error:
        doc.clean(atoms)
    assert str(error.value) == f"no such atom: {bad}"
    assert doc.to_json() == before


@pytest.mark.parametrize("atoms", ["01", b"01", [0.5], [2**40]])
def test_clean_refuses_what_is_not_a_sequence_of_ints(atoms):
    doc = squashed_pair()
    with pytest.raises(TypeError):
        doc.clean(atoms)


def test_documentation():
    doc = _vorlane.Document
    assert "Add an atom: an element, an abbreviation (OMe, Boc\u2026) or a SMILES fragment. Returns its index." in (
        doc.add_atom.__doc__
    )
    assert "Bond atoms a and b (order 1, 2 or 3)." in doc.add_bond.__doc__
    assert (
        "Type hotkeys with this atom as the hotspot (or atom=-1, bond=i for a bond). Returns the final (atom, bond)"
        " hotspot." in doc.hotkeys.__doc__
    )
    assert "Lay out afresh with RDKit; with atoms, only the molecules containing them." in doc.clean.__doc__
