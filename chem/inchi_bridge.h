#pragma once

#include <memory>
#include <string>

namespace RDKit {
class ROMol;
class RWMol;
} // namespace RDKit

namespace chem {

// Standard InChI of a sanitised molecule; "" on failure.
std::string molToInchi(const RDKit::ROMol& mol);

// Sanitised molecule with stereo from an InChI, hydrogens removed; null on failure.
std::unique_ptr<RDKit::RWMol> inchiToMol(const std::string& inchi);

// InChIKey of an InChI; "" on failure.
std::string inchiToInchiKey(const std::string& inchi);

} // namespace chem
