#pragma once

#include <string>

namespace chem {

// Element symbol of an atomic number; throws the toolkit's error for an unknown one.
std::string symbol(int z);
// English name of element z; "" outside 1 to 118.
std::string elementName(int z);
// Atomic number of an element symbol; 0 when it is none.
int atomicNumber(const std::string& symbol);

} // namespace chem
