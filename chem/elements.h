#pragma once

#include <string>

namespace chem {

// The highest atomic number of the periodic table.
constexpr int heaviestElement = 118;

// Whether z is 0 (a pseudo atom) or the atomic number of an element.
bool knownAtomicNumber(int z);
// Element symbol of an atomic number; "*" for 0 and "?" outside 0 to 118.
std::string symbol(int z);
// English name of element z; "" outside 1 to 118.
std::string elementName(int z);
// Atomic number of an element symbol; 0 when it is none.
int atomicNumber(const std::string& symbol);

} // namespace chem
