#pragma once

#include "document/document.h"

#include <optional>
#include <string>

namespace chem {

// Atoms of one connected molecule above which the chemistry outputs refuse (the writers give "", the clean-up
// leaves the molecule as drawn). The toolkit's SMILES writer recurses along chains and overflows an 8 MB
// stack from about 12000 atoms, its ring finder from about 25000; its 2D layout takes time cubic in a chain's
// length (20 s for 2000 atoms, a minute for 3000).
constexpr int maxMoleculeAtoms = 2000;

// Drawing of a SMILES, laid out in 2D; empty when the text does not parse.
std::optional<Document> fromSmiles(const std::string& smiles);
// Drawing of an InChI, laid out in 2D; empty when the text does not parse.
std::optional<Document> fromInchi(const std::string& inchi);
// Drawing of a MOL block at its own coordinates with its wedges; empty when it does not parse or has no atom.
std::optional<Document> fromMolBlock(const std::string& molBlock);

// Canonical isomeric SMILES; "" when the drawing is not valid chemistry or too large.
std::string toSmiles(const Document& drawing);
// MDL MOL block with the drawing's wedges and Kekulé bonds, V2000 unless forceV3000; "" when too large.
std::string toMolBlock(const Document& drawing, bool forceV3000);
// Standard InChI; "" for an empty, invalid or too large drawing.
std::string toInchi(const Document& drawing);
// Standard InChIKey; "" when there is no InChI.
std::string toInchiKey(const Document& drawing);
// Atoms of the drawing's largest molecule, its labels expanded.
int largestMolecule(const Document& drawing);

} // namespace chem
