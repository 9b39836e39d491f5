import os
import pathlib
import tempfile

import pytest

# Keep Qt quiet: a private runtime directory for every test process.
if not os.environ.get("XDG_RUNTIME_DIR"):
    os.environ["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="vorlane-xdg-")

# The shared folder beside the clone: molecules in data/, ChemDraw peer files in ref/.
SHARED = pathlib.Path(os.environ.get("VORLANE_SHARED_DIR", pathlib.Path(__file__).resolve().parents[2] / ".." / "shared"))


def shared_file(relative):
    """Path of a file under the shared folder, or skip the test, saying so, when it is missing."""
    path = SHARED / relative
    if not path.exists():
        pytest.skip(f"needs ../shared/{relative} beside the clone")
    return path


@pytest.fixture
def drug_smiles():
    """SMILES of the shared drug set (skips when the folder is missing)."""
    lines = shared_file("data/drugs-1000.smi").read_text().splitlines()
    smiles = [line.split()[0] for line in lines if line.strip()]
    assert smiles, "drugs-1000.smi holds no molecule"
    return smiles
