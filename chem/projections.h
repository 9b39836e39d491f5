#pragma once

#include "document/document.h"

namespace chem {

// Copy of drawing with Fischer crosses and Haworth rings rewritten as wedge and hash bonds.
Document projectionsAsWedges(const Document& drawing);

} // namespace chem
