#pragma once

#include "chem/components.h"
#include "document/budget.h"
#include "document/document.h"

#include <string>

namespace chem {

// The readers of chemical text take the weight of what they read from the budget of the call they serve (a
// record file's, a reaction's); without one, from a budget of their own.
// Drawing of a SMILES, laid out in 2D, or why there is none: it does not parse, a molecule of it is larger
// than maxMoleculeAtoms, an atom's charge or map number is beyond what the chemistry holds, or it passes the
// budget.
Result<Document> fromSmiles(const std::string& smiles, AtomBudget& budget);
Result<Document> fromSmiles(const std::string& smiles);
// Drawing of an InChI, laid out in 2D, or why there is none.
Result<Document> fromInchi(const std::string& inchi, AtomBudget& budget);
Result<Document> fromInchi(const std::string& inchi);
// Drawing of a MOL block at its own coordinates with its wedges, or why there is none: it does not parse, has
// no atom, holds a molecule larger than maxMoleculeAtoms or an atom beyond what the chemistry holds, or it
// passes the budget (the atoms it declares, before the toolkit parses it).
Result<Document> fromMolBlock(const std::string& molBlock, AtomBudget& budget);
Result<Document> fromMolBlock(const std::string& molBlock);

// The chemistry writers refuse a drawing with an atom that names no element, a charge or map number beyond
// what the chemistry holds (atomValueFault), or a molecule larger than maxMoleculeAtoms.
// Canonical isomeric SMILES; "" when the drawing is not valid chemistry.
Result<std::string> toSmiles(const Document& drawing);
// MDL MOL block with the drawing's wedges and Kekulé bonds: V2000 unless forceV3000 or the block has counts
// or coordinates that V2000's columns cannot hold.
Result<std::string> toMolBlock(const Document& drawing, bool forceV3000);
// Standard InChI; "" for an empty drawing, one that is not valid chemistry or one beyond the InChI library.
Result<std::string> toInchi(const Document& drawing);
// Standard InChIKey; "" when the InChI is "".
Result<std::string> toInchiKey(const Document& drawing);
// Atoms of the drawing's largest molecule, its labels expanded.
int largestMolecule(const Document& drawing);

} // namespace chem
