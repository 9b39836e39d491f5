import os
import tempfile

# Keep Qt quiet: a private runtime directory for every test process.
if not os.environ.get("XDG_RUNTIME_DIR"):
    os.environ["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="vorlane-xdg-")
