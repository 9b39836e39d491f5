#pragma once

#include "document/document.h"

#include <vector>

namespace chem {

// Component number of each atom over all bonds, whatever their kind, numbered in order of each component's
// lowest atom.
std::vector<int> atomComponents(const Document& drawing);

} // namespace chem
