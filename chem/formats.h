#pragma once

#include "chem/components.h"
#include "document/document.h"

#include <optional>
#include <string>

namespace chem {

// Drawing of a SMILES, laid out in 2D; empty when the text does not parse or a molecule of it is larger than
// maxMoleculeAtoms.
std::optional<Document> fromSmiles(const std::string& smiles);
// Atoms of the largest molecule that a SMILES writes, as written; 0 when it does not parse.
int largestSmilesMolecule(const std::string& smiles);
// Drawing of an InChI, laid out in 2D; empty when the text does not parse.
std::optional<Document> fromInchi(const std::string& inchi);
// Drawing of a MOL block at its own coordinates with its wedges; empty when it does not parse, has no atom or
// holds a molecule larger than maxMoleculeAtoms.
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
