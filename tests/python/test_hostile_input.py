"""Hostile input to the InChI bridge: the interpreter survives it, and the readers refuse it at once."""
import subprocess
import sys

import pytest

import _vorlane

# Runs in a fresh interpreter with 4 GB of address space and a minute: a crash, a memory bomb or a hang there fails
# the test instead of the whole run.
LIMITED = """
import resource, sys
resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))
import _vorlane
"""


def fresh(code):
    """What a fresh, limited interpreter running code prints."""
    done = subprocess.run([sys.executable, "-c", LIMITED + code], capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    return done.stdout.strip()


@pytest.mark.parametrize(
    "smiles, inchi, key",
    [
        # drawn with the hydrogens the charge allows (61 on sodium): the InChI library crashed on them
        ("[Na-60]", "", ""),
        ("[K-45]", "", ""),
        ("[Al-50]", "", ""),
        ("[Fe+100]", "InChI=1S/Fe/q+100", "VSGKDWXZEKKPCS-UHFFFAOYSA-N"),
        ("[Fe+101]", "", ""),
        ("[H][H]", "InChI=1S/H2/h1H", "UFHFLCQGNIYNRP-UHFFFAOYSA-N"),
        ("[H+]", "InChI=1S/p+1", "GPRLSGONYQIRFK-UHFFFAOYSA-N"),
    ],
)
def test_inchi_writers_survive_atoms_beyond_the_library(smiles, inchi, key):
    doc = f"_vorlane.from_smiles({smiles!r})"
    assert fresh(f"d = {doc}; print(repr((d.to_inchi(), d.to_inchikey())))") == repr((inchi, key))


@pytest.mark.parametrize(
    "text",
    [
        "InChI=1S/CH4/h1H4/p+999999",  # allocated past 10 GB
        "InChI=1/C2H6O/c1-2-3/h3H,2H2,1H3/fC1000H6O/h3H",  # read past a heap block
        "InChI=1S/C2H6/c1*2",  # crashed
        "InChI=1S/C2H6/c2",  # crashed
        "InChI=1S/C2H6O/r/c1-2-3/c1-2-3/h3H,2H2,1H3",  # wrote past a heap block
        "InChI=1S/Fe/q+200",  # read as charge -56
        "InChI=1S/C/h1H256",  # read as CH2
    ],
)
def test_read_refuses_hostile_inchi_files(tmp_path, text):
    path = tmp_path / "hostile.inchi"
    path.write_text(text + "\n")
    code = f"""
try:
    _vorlane.read({str(path)!r})
except ValueError as error:
    print(error)
"""
    assert fresh(code) == f"cannot read {path}: its one record gives no drawing (line 1: does not read as a standard InChI)"


def test_read_opens_inchi_files_of_hydrogen_and_the_proton(tmp_path):
    path = tmp_path / "small.inchi"
    path.write_text("InChI=1S/H2/h1H hydrogen\nInChI=1S/p+1 proton\n")
    assert _vorlane.read(str(path)).to_inchi() == "InChI=1S/H2/h1H/p+1"
