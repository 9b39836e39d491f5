"""Chemical text outputs, formula and masses, repr, and from_smiles."""
import json
import math
import warnings

import pytest

import _vorlane

# Atoms of one molecule above which the chemistry outputs refuse (chem::maxMoleculeAtoms).
LIMIT = 1000


def pentavalent_carbon():
    doc = _vorlane.Document()
    centre = doc.add_atom("C", 0, 0)
    for i in range(5):
        angle = i * 2 * math.pi / 5
        doc.add_bond(centre, doc.add_atom("C", 14.4 * math.cos(angle), 14.4 * math.sin(angle)))
    return doc


def molblock_counts(block):
    counts = block.split("\n")[3]
    return int(counts[0:3]), int(counts[3:6])


@pytest.mark.parametrize(
    "smiles, formula, mw, exact, inchikey",
    [
        ("C[C@H](N)C(=O)O", "C3H7NO2", 89.094, 89.047678, "QNAYBMKLOCPYGJ-REOHCLBHSA-N"),
        ("Cn1cnc2c1c(=O)n(C)c(=O)n2C", "C8H10N4O2", 194.194, 194.080376, "RYYVLZVUVIJVGH-UHFFFAOYSA-N"),
        ("[Na+].[Cl-]", "ClNa", 58.443, 57.958622, "FAPWRFPIFSIZLT-UHFFFAOYSA-M"),
        ("C/C=C/C", "C4H8", 56.108, 56.0626, "IAQRGUVFOMOMEM-ONEGZZNKSA-N"),
    ],
)
def test_outputs_of_real_molecules(smiles, formula, mw, exact, inchikey):
    doc = _vorlane.from_smiles(smiles)
    assert doc.formula == formula
    assert doc.mw == pytest.approx(mw, abs=1e-3)
    assert doc.exact_mass == pytest.approx(exact, abs=1e-4)
    assert doc.to_inchikey() == inchikey
    assert doc.to_inchi().startswith("InChI=1S/" + formula.replace("ClNa", "ClH.Na"))
    assert _vorlane.from_smiles(doc.to_smiles()).to_smiles() == doc.to_smiles()
    assert repr(doc) == "<vorlane.Document " + formula + ">"


def test_stereo_survives_the_drawing():
    l_ala, d_ala = _vorlane.from_smiles("C[C@H](N)C(=O)O"), _vorlane.from_smiles("C[C@@H](N)C(=O)O")
    assert l_ala.to_smiles() == "C[C@H](N)C(=O)O"
    assert d_ala.to_smiles() == "C[C@@H](N)C(=O)O"
    assert l_ala.to_inchi().endswith("/t2-/m0/s1")
    assert d_ala.to_inchi().endswith("/t2-/m1/s1")
    block = l_ala.to_molblock()
    wedges = [line for line in block.split("\n")[4 + 6 : 4 + 6 + 5] if line[9:12].strip() in ("1", "6")]
    assert len(wedges) == 1


def wavy_bonds(block):
    counts = molblock_counts(block)
    lines = block.split("\n")[4 + counts[0]: 4 + counts[0] + counts[1]]
    return [line for line in lines if line[6:12] == "  1  4"]


@pytest.mark.parametrize("smiles, drawn", [
    ("OC(=O)CC1CC/C=C/CCC1", "O=C(O)CC1CC/C=C/CCC1"),
    ("C1/C=C/CC/C=C\\C1", "C1=C\\CC/C=C/CC/1"),
    ("C/1=C/C=C\\C=C\\C=C\\C=C/C=C1", "C1=C\\C=C/C=C/C=C/C=C\\C=C/1"),
])
def test_from_smiles_draws_ring_e_and_z_as_stated(tmp_path, smiles, drawn):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        doc = _vorlane.from_smiles(smiles)
    assert doc.to_smiles() == drawn
    path = tmp_path / "ring.mol"
    doc.save(str(path))
    assert _vorlane.read(str(path)).to_smiles() == drawn


def test_from_smiles_leaves_open_and_warns_of_e_z_that_no_layout_draws():
    # An E double bond at the fusion of a ring of 8 and one of 5.
    smiles = "C12CCCCC/C=C/1CCC2"
    with pytest.warns(UserWarning) as warned:
        doc = _vorlane.from_smiles(smiles)
    assert [str(w.message) for w in warned] == [
        smiles + ": the layout cannot draw the E/Z of 1 double bond as the molecule states it, and leaves it open"]
    assert doc.to_smiles() == "C1=C2CCCC2CCCCC1"
    assert len(wavy_bonds(doc.to_molblock())) == 1


def test_empty_drawing():
    doc = _vorlane.Document()
    assert (doc.to_smiles(), doc.to_inchi(), doc.to_inchikey(), doc.formula) == ("", "", "", "")
    assert doc.mw == 0.0 and doc.exact_mass == 0.0
    assert molblock_counts(doc.to_molblock()) == (0, 0)
    assert repr(doc) == "<vorlane.Document 0 atoms>"


def test_invalid_chemistry_gives_empty_text_but_a_molblock():
    doc = pentavalent_carbon()
    assert (doc.to_smiles(), doc.to_inchi(), doc.to_inchikey(), doc.formula) == ("", "", "", "")
    assert doc.mw == 0.0 and doc.exact_mass == 0.0
    assert repr(doc) == "<vorlane.Document 6 atoms>"
    assert molblock_counts(doc.to_molblock()) == (6, 5)
    assert "V2000" in doc.to_molblock()


def test_abbreviations_count_as_their_atoms():
    doc = _vorlane.from_smiles("c1ccccc1")
    doc.add_bond(0, doc.add_atom("OMe", 30, 0))
    assert doc.to_smiles() == "COc1ccccc1"
    assert doc.formula == "C7H8O"
    assert molblock_counts(doc.to_molblock()) == (8, 8)
    assert len(doc.atoms) == 7


def test_outputs_leave_the_drawing_unchanged():
    doc = _vorlane.from_smiles("OC(=O)[C@@H]1CCCN1")
    before = doc.to_json()
    doc.to_smiles(), doc.to_molblock(), doc.to_inchi(), doc.to_inchikey(), doc.formula, repr(doc)
    assert doc.to_json() == before


@pytest.mark.parametrize(
    "text, cause",
    [
        ("C1CC", "the text does not parse: unclosed ring for input: 'C1CC'"),
        ("no smiles", "the molecule does not sanitise: non-ring atom 0 marked aromatic"),
        ("C(", "the text does not parse: syntax error while parsing: C("),
        ("[Xx]", "the text does not parse: syntax error while parsing: [Xx]"),
        ("C(C)(C)(C)(C)C", "the molecule does not sanitise: Explicit valence for atom # 0 C, 5, is greater than permitted"),
        ("[CH3:1000]", "atom 0 has map number 1000, above 999"),
        # The toolkit would stop at the character and give methane.
        ("C\u00ffC", 'character 2 is "\u00ff" (U+00FF), which is not ASCII'),
        ("C\u00a0C", 'character 2 is "\u00a0" (U+00A0), which is not ASCII'),
        (" C\u00ffC", 'character 3 is "\u00ff" (U+00FF), which is not ASCII'),
        (" [Fe+999]", "the atom [Fe+999] has charge 999, outside -128 to 127"),
        # Molecules read one at a time fail with the words of the whole text.
        ("C.C1CC", "the text does not parse: unclosed ring for input: 'C.C1CC'"),
        ("c1ccccc1.C(C)(C)(C)(C)C",
         "the molecule does not sanitise: Explicit valence for atom # 6 C, 5, is greater than permitted"),
        ("C.c1cccc1", "the molecule does not sanitise: Can't kekulize mol.  Unkekulized atoms: 1 2 3 4 5"),
        ("C1CC1.[C:1000]", "atom 3 has map number 1000, above 999"),
        ("C." + "C" * 1001 + ".CC", "molecule too large: 1001 atoms, the limit is 1000"),
        # fused rings with 28 dummy atoms, which the toolkit would take minutes to refuse
        ("CCC3C1CCC**************OpsCCCC1C2S1CCC3C1CCC**************OpsCCCC1CC2CS1C",
         "aromatic rings with too many dummy atoms for the kekuliser"),
    ],
)
def test_from_smiles_refuses_text_that_does_not_parse(text, cause):
    with pytest.raises(ValueError) as raised:
        _vorlane.from_smiles(text)
    assert str(raised.value) == f"not a valid SMILES: {text}: {cause}"


@pytest.mark.parametrize("text, smiles", [("CC \u00ff", "CC"), ("CC\tname \u00a0", "CC"), ("C1.C1", "CC"),
                                          ("C1.C1.O", "CC.O"), ("C1CC2.C2C1.C", "C.C1CCCC1")])
def test_from_smiles_reads_names_and_ring_bonds_across_dots_as_the_toolkit_does(text, smiles):
    assert _vorlane.from_smiles(text).to_smiles() == smiles


CUBANE = "C12C3C4C1C5C2C3C45"


@pytest.mark.parametrize("molecules", [
    ["CC(=O)Oc1ccccc1C(=O)O"] * 3,
    ["c1ccccc1", "c1ccncc1", "C1CC1", "[Na+]", "[Cl-]", "O"],
    ["[H][C@]1(O)CC[C@@H](C)C1", "F/C=C/F", "C2CC1CC12", "C%10CC%10"],
    [CUBANE, "CCO"],
])
def test_a_smiles_of_several_molecules_is_set_out_as_a_smi_file_of_them(tmp_path, molecules):
    path = tmp_path / "molecules.smi"
    path.write_text("\n".join(molecules) + "\n")
    joined, records = _vorlane.from_smiles(".".join(molecules)), _vorlane.read(str(path))
    assert [(a.symbol, a.x, a.y) for a in joined.atoms] == [(a.symbol, a.x, a.y) for a in records.atoms]
    assert sorted((min(b.a, b.b), max(b.a, b.b), b.order) for b in joined.bonds) == \
        sorted((min(b.a, b.b), max(b.a, b.b), b.order) for b in records.bonds)


def test_empty_smiles_is_an_empty_drawing():
    assert repr(_vorlane.from_smiles("")) == "<vorlane.Document 0 atoms>"


def test_from_smiles_lays_out_independent_drawings():
    first = _vorlane.from_smiles(smiles="c1ccccc1")
    second = _vorlane.from_smiles("c1ccccc1")
    first.add_atom("N", 100, 100)
    assert len(first.atoms) == 7 and len(second.atoms) == 6
    lengths = [math.dist((second.atoms[b.a].x, second.atoms[b.a].y), (second.atoms[b.b].x, second.atoms[b.b].y))
               for b in second.bonds]
    assert sum(lengths) / len(lengths) == pytest.approx(14.4)
    assert sorted(b.order for b in second.bonds) == [1, 1, 1, 2, 2, 2]


@pytest.mark.parametrize("z", [-1, 119, 255, 262, 300])
def test_atomic_numbers_outside_the_table_never_become_another_element(z):
    # The reader keeps the atom (RDKit would keep 262 as carbon, 300 as ruthenium); outputs refuse it.
    doc = _vorlane.from_json(json.dumps({"format": "vorlane", "version": 1, "atoms": [{"x": 0, "y": 0, "z": z}]}))
    assert (doc.atoms[0].symbol, repr(doc.atoms[0]), repr(doc)) == ("?", "<Atom ?>", "<vorlane.Document 1 atoms>")
    message = f"atom 0 has atomic number {z}, which names no element"
    for output in (doc.to_smiles, doc.to_molblock, doc.to_inchi, doc.to_inchikey, lambda: doc.formula):
        with pytest.raises(ValueError) as error:
            output()
        assert str(error.value) == message


def chain_json(atoms):
    """A .vorl drawing of a straight carbon chain."""
    return json.dumps({
        "format": "vorlane", "version": 1,
        "atoms": [{"x": 14.4 * i, "y": 0.0, "z": 6} for i in range(atoms)],
        "bonds": [{"a": i - 1, "b": i, "order": 1} for i in range(1, atoms)],
    })


def test_chemistry_outputs_refuse_molecules_above_the_size_limit(tmp_path):
    doc = _vorlane.from_json(chain_json(LIMIT + 1))
    message = f"molecule too large: {LIMIT + 1} atoms, the limit is {LIMIT}"
    path = tmp_path / "chain.mol"
    svg = tmp_path / "chain.svg"
    for call, words in ((doc.to_smiles, ""), (doc.to_molblock, ""), (doc.to_inchi, ""), (doc.to_inchikey, ""),
                        (doc.clean, ""), (lambda: doc.save(str(path)), f"cannot write {path}: "),
                        (lambda: doc.formula, ""), (lambda: doc.mw, ""), (lambda: doc.exact_mass, ""),
                        (doc.to_svg, ""), (doc.to_png, ""), (lambda: doc.export(str(svg)), f"cannot export {svg}: ")):
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value) == words + message
    assert not path.exists() and not svg.exists()
    assert repr(doc) == f"<vorlane.Document {LIMIT + 1} atoms>"
    doc.save(str(tmp_path / "chain.vorl"))


def test_readers_refuse_molecules_above_the_size_limit(tmp_path):
    # Reading and laying out a chain this long would take over a minute; it is refused as soon as it is parsed.
    too_large = f"molecule too large: {LIMIT + 1} atoms, the limit is {LIMIT}"
    with pytest.raises(ValueError) as raised:
        _vorlane.from_smiles("C" * (LIMIT + 1))
    assert str(raised.value) == f"not a valid SMILES: {'C' * (LIMIT + 1)}: {too_large}"
    path = tmp_path / "chain.mol"
    block = ["", "  chain", ""] + ["  0  0  0     0  0            999 V3000", "M  V30 BEGIN CTAB",
                                  f"M  V30 COUNTS {LIMIT + 1} {LIMIT} 0 0 0", "M  V30 BEGIN ATOM"]
    block += [f"M  V30 {i + 1} C {1.5 * i} 0 0 0" for i in range(LIMIT + 1)]
    block += ["M  V30 END ATOM", "M  V30 BEGIN BOND"]
    block += [f"M  V30 {i} 1 {i} {i + 1}" for i in range(1, LIMIT + 1)]
    block += ["M  V30 END BOND", "M  V30 END CTAB", "M  END"]
    path.write_text("\n".join(block) + "\n")
    with pytest.raises(ValueError) as raised:
        _vorlane.read(str(path))
    assert str(raised.value) == f"cannot read {path}: {too_large}"


def separate_atoms_json(atoms, **extra):
    """A .vorl drawing of that many carbons, none bonded."""
    return json.dumps({"format": "vorlane", "version": 1,
                       "atoms": [{"x": 30.0 * (i % 300), "y": 30.0 * (i // 300), "z": 6} for i in range(atoms)],
                       **extra})


def test_one_budget_for_every_call_that_builds_chemistry_or_pictures(tmp_path):
    # 500001 separate atoms weigh one more than the budget of one call; a picture of 150001 items one more than
    # a picture's.
    heavy = _vorlane.from_json(separate_atoms_json(500001))
    message = "past the budget of one call: 500001 weighted atoms, at most 500000"
    for call in (heavy.to_smiles, heavy.to_molblock, heavy.clean, lambda: heavy.formula, lambda: heavy.mw):
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value) == message
    assert repr(heavy) == "<vorlane.Document 500001 atoms>"
    # 50000 ethanes and a text of one letter: 100000 atoms, 50000 bonds and one character, each one item.
    pairs = {"format": "vorlane", "version": 1,
             "atoms": [{"x": 30.0 * (i % 600) + 14.4 * (j % 2), "y": 30.0 * (i // 600), "z": 6}
                       for i in range(50000) for j in range(2)],
             "bonds": [{"a": 2 * i, "b": 2 * i + 1} for i in range(50000)],
             "texts": [{"x": 0, "y": -30, "text": "x"}]}
    wide = _vorlane.from_json(json.dumps(pairs))
    picture = tmp_path / "wide.svg"
    for call, words in ((wide.to_svg, ""), (wide.to_png, ""),
                        (lambda: wide.export(str(picture)), f"cannot export {picture}: ")):
        with pytest.raises(ValueError) as raised:
            call()
        assert str(raised.value) == words + "past the budget of one call: 150001 items, at most 150000"
    assert not picture.exists()
    assert wide.formula == "C100000H300000"


def test_an_atom_with_more_bonds_than_the_toolkit_holds_is_refused_with_the_cause():
    # A carbon with 900 hydrogens: the toolkit's valence arithmetic gives up past 895, with an internal error.
    atoms = [{"x": 0, "y": 0, "z": 6}] + [{"x": 10.0 * (i % 30 + 1), "y": 10.0 * (i // 30 + 1), "z": 1}
                                          for i in range(900)]
    bonds = [{"a": 0, "b": i + 1} for i in range(900)]
    doc = _vorlane.from_json(json.dumps({"format": "vorlane", "version": 1, "atoms": atoms, "bonds": bonds}))
    message = "atom 0 has bonds of order 900 in all, more than the 895 the chemistry toolkit holds"
    for output in (doc.to_smiles, doc.to_molblock, doc.to_inchi, doc.to_inchikey, doc.clean,
                   lambda: doc.formula, lambda: doc.mw, lambda: doc.exact_mass):
        with pytest.raises(ValueError) as error:
            output()
        assert str(error.value) == message
    assert repr(doc) == "<vorlane.Document 901 atoms>"
    assert doc.to_svg().startswith("<?xml")
