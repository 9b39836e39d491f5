#pragma once

#include "document/document.h"

#include <vector>

namespace chem {

// Atoms of one connected molecule above which the readers of chemical text and the chemistry outputs refuse
// (the readers give no drawing, the writers "", the clean-up leaves the molecule as drawn). The toolkit's
// SMILES writer recurses along chains and overflows an 8 MB stack from about 12000 atoms, its ring finder
// from about 25000; reading and laying out a SMILES takes time cubic in a chain's length (20 s for 2000
// atoms, 76 s for 3000).
constexpr int maxMoleculeAtoms = 2000;

// Component number of each atom over all bonds, whatever their kind, numbered in order of each component's
// lowest atom.
std::vector<int> atomComponents(const Document& drawing);

} // namespace chem
