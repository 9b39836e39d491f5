#pragma once

#include "document/document.h"

#include <vector>

namespace chem {

// The drawing with its molecules (all, or those holding one of atoms) laid out afresh, each kept centred
// where it was.
Document clean2D(const Document& drawing, const std::vector<int>& atoms);
// The drawing with every implicit hydrogen of its unlabelled atoms drawn as an explicit atom.
Document addHydrogens(const Document& drawing);
// The drawing without its plain terminal hydrogens (uncharged, unlabelled, not on a wedge or hash).
Document removeHydrogens(const Document& drawing);

} // namespace chem
