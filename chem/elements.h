#pragma once

#include "document/document.h"

#include <string>
#include <vector>

namespace chem {

// The highest atomic number of the periodic table.
constexpr int heaviestElement = 118;

// Whether z is 0 (a pseudo atom) or the atomic number of an element.
bool knownAtomicNumber(int z);
// Why the first atom of atoms whose atomic number names no element cannot be chemistry ("atom 3 has atomic
// number 300, which names no element"); empty when every atom names one or is a pseudo atom.
std::string unknownElement(const std::vector<Atom>& atoms);
// Element symbol of an atomic number; "*" for 0 and "?" outside 0 to 118.
std::string symbol(int z);
// English name of element z; "" outside 1 to 118.
std::string elementName(int z);
// Atomic number of an element symbol; 0 when it is none.
int atomicNumber(const std::string& symbol);

} // namespace chem
