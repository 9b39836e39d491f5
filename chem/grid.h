#pragma once

#include "document/document.h"

#include <vector>

namespace chem {

// The drawings in rows of ceil(sqrt(n)) cells, as large as the largest drawing's atoms and 28.8 apart, each
// drawing's atoms centred on its cell, rows left to right and downwards from the first cell on the origin.
Document gridOf(const std::vector<Document>& drawings);

} // namespace chem
