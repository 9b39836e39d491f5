"""A first look at the _vorlane module."""
import _vorlane

print(f"_vorlane {_vorlane.__version__}: {_vorlane.__doc__}")
doc = _vorlane.Document()
print(f"an empty drawing has {len(doc.atoms)} atoms and {len(doc.bonds)} bonds")
