#pragma once

#include "document/result.h"

#include <string>

namespace chem {

// The atoms a MOL block declares, read before the toolkit's parser sees the block and as the toolkit 2022.09
// reads it: the counts line of a V2000 block, the COUNTS lines of a V3000 one (their keyword in any case, one
// space after it, numbers split at spaces and tabs, a "+" read as 0, lines continued with "-" joined), its
// atom ids and bond ends, and the counts that open its arrays ("ATOMS=(n ...)"). Refused where the parser
// would set aside room for more atoms, bonds or array entries than the text holds, where a bond names a
// missing atom, joins an atom to itself or repeats another, where a charge lies outside what the chemistry
// holds (the toolkit would wrap it into a signed byte), and where the rest of the table breaks one of
// the parser's invariants: the parser would break them in turn and leak what it was building.
Result<long> declaredAtoms(const std::string& block);

} // namespace chem
