"""Module start-up, the record classes and their read-only views."""
import ctypes
import os
import subprocess
import sys

import pytest

import _vorlane

# Prints the platform variable as the C library sees it after the import (qputenv is invisible to os.environ).
PROBE = """
import ctypes, _vorlane
libc = ctypes.CDLL(None)
libc.getenv.restype = ctypes.c_char_p
value = libc.getenv(b"QT_QPA_PLATFORM")
print("<unset>" if value is None else value.decode())
"""


def run_python(code, env=None):
    """What a fresh interpreter running code prints."""
    done = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    return done.stdout.strip()


def run_import(platform):
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    if platform is not None:
        env["QT_QPA_PLATFORM"] = platform
    return run_python(PROBE, env)


@pytest.mark.parametrize(
    "platform, afterwards",
    [(None, "offscreen"), ("", "offscreen"), ("minimal", "minimal"), ("offscreen", "offscreen")],
)
def test_import_sets_offscreen_platform_only_when_unset_or_empty(platform, afterwards):
    assert run_import(platform) == afterwards


def test_module_attributes():
    assert _vorlane.__version__ == "0.9.0"
    assert _vorlane.__doc__ == "Vorlane: 2D chemical structures, drawn by the same engine as the app."
    for name in ("Atom", "Bond", "Document"):
        assert isinstance(getattr(_vorlane, name), type)


def test_entry_point_returns_the_same_definition_every_time():
    lib = ctypes.PyDLL(_vorlane.__file__)
    lib.PyInit__vorlane.restype = ctypes.c_void_p
    first = lib.PyInit__vorlane()
    assert first and lib.PyInit__vorlane() == first


def test_second_import_in_one_process_fails_as_import_error():
    code = (
        "import importlib, sys, _vorlane\n"
        "del sys.modules['_vorlane']\n"
        "try:\n"
        "    importlib.import_module('_vorlane')\n"
        "except ImportError as e:\n"
        "    print('ImportError', e)\n"
    )
    assert run_python(code).startswith("ImportError")


def test_sub_interpreters_are_refused():
    code = (
        "import _xxsubinterpreters as interpreters\n"
        "i = interpreters.create()\n"
        "try:\n"
        "    interpreters.run_string(i, 'import _vorlane')\n"
        "except Exception as e:\n"
        "    print('refused', e)\n"
    )
    assert "does not support loading in subinterpreters" in run_python(code)


@pytest.mark.parametrize("cls", [_vorlane.Atom, _vorlane.Bond])
def test_records_cannot_be_made_from_python(cls):
    with pytest.raises(TypeError):
        cls()


def test_empty_document():
    doc = _vorlane.Document()
    assert doc.atoms == [] and doc.bonds == []


@pytest.mark.parametrize(
    "cls, doc",
    [
        (_vorlane.Atom, "An atom of a Document (read-only; edit through Document)."),
        (_vorlane.Bond, "A bond of a Document (read-only)."),
        (_vorlane.Document, "A drawing: molecules, arrows and text, as the app holds it."),
    ],
)
def test_class_documentation(cls, doc):
    assert cls.__doc__ == doc


@pytest.mark.parametrize(
    "cls, name, doc",
    [
        (_vorlane.Atom, "symbol", "Element symbol, or the abbreviation (Boc, OMe\u2026) if it has one"),
        (_vorlane.Atom, "x", "Points, x right"),
        (_vorlane.Atom, "y", "Points, y down"),
        (_vorlane.Atom, "charge", "Formal charge"),
        (_vorlane.Bond, "a", "Index of the first atom (a wedge starts here)"),
        (_vorlane.Bond, "b", "Index of the second atom"),
        (_vorlane.Bond, "order", "1, 2 or 3"),
        (_vorlane.Document, "atoms", "The atoms, in order (their index is what add_bond and hotkeys take)"),
        (_vorlane.Document, "bonds", "The bonds"),
    ],
)
def test_properties_are_documented_and_read_only(cls, name, doc):
    prop = getattr(cls, name)
    assert isinstance(prop, property)
    assert prop.__doc__ == doc
    assert prop.fset is None


def test_atom_views():
    doc = _vorlane.Document()
    n = doc.add_atom("N")
    atom = doc.atoms[n]
    assert (atom.symbol, repr(atom), atom.x, atom.y, atom.charge) == ("N", "<Atom N>", 0.0, 0.0, 0)
    ome = doc.add_atom("OMe", 20, 0)
    labelled = doc.atoms[ome]
    assert (labelled.symbol, repr(labelled)) == ("OMe", "<Atom OMe>")
    with pytest.raises(AttributeError):
        atom.x = 1.0


def test_bond_view():
    doc = _vorlane.Document()
    for i in range(8):
        doc.add_atom("C", 15.0 * i, 0)
    doc.add_bond(3, 7)
    bond = doc.bonds[0]
    assert (bond.a, bond.b, bond.order, repr(bond)) == (3, 7, 1, "<Bond 3-7 order 1>")
    with pytest.raises(AttributeError):
        bond.order = 2


def test_lists_are_snapshots():
    doc = _vorlane.from_smiles("CCO")
    atoms, bonds = doc.atoms, doc.bonds
    before = [(a.symbol, a.x, a.y) for a in atoms]
    doc.hotkeys(0, "1a")
    doc.clean()
    assert [(a.symbol, a.x, a.y) for a in atoms] == before and len(bonds) == 2
    assert len(doc.atoms) > len(atoms) and doc.atoms is not doc.atoms
    assert doc.atoms[0] is not doc.atoms[0]


# Every text argument, each with a NUL character inside; the engine would cut the text there.
NUL_ARGUMENTS = [
    ("label", lambda doc, folder: doc.add_atom("N\0O")),
    ("keys", lambda doc, folder: doc.hotkeys(0, "1\0" + "1")),
    ("path", lambda doc, folder: doc.save(folder + "/a\0b.vorl")),
    ("path", lambda doc, folder: doc.export(folder + "/a\0b.svg")),
    ("path", lambda doc, folder: _vorlane.read(folder + "/a\0b.vorl")),
    ("smiles", lambda doc, folder: _vorlane.from_smiles("CC\0O")),
    ("json", lambda doc, folder: _vorlane.from_json(doc.to_json() + "\0")),
    ("style", lambda doc, folder: setattr(doc, "style", "RSC\0KLV")),
]


@pytest.mark.parametrize("name, call", NUL_ARGUMENTS, ids=[f"{n}-{i}" for i, (n, _) in enumerate(NUL_ARGUMENTS)])
def test_text_with_a_nul_character_is_refused_naming_the_argument(tmp_path, name, call):
    doc = _vorlane.from_smiles("CCO")
    (tmp_path / "a").write_text("")  # what a cut path would name
    before = doc.to_json()
    with pytest.raises(ValueError) as error:
        call(doc, str(tmp_path))
    assert str(error.value) == "embedded null character in " + name
    assert doc.to_json() == before
    assert os.listdir(tmp_path) == ["a"] and (tmp_path / "a").read_text() == ""
