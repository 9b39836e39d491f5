#pragma once

#include "document/budget.h"
#include "document/document.h"

#include <string>
#include <vector>

namespace chem {

// Atoms of one connected molecule above which the readers of chemical text and the chemistry outputs refuse
// (the readers give no drawing, the writers "", the clean-up leaves the molecule as drawn). Reading and
// laying out a SMILES takes time cubic in a chain's length in the toolkit (2 s for 1000 atoms, 20 s for 2000,
// 76 s for 3000); its SMILES writer overflows an 8 MB stack from about 12000 atoms, its ring finder from
// about 25000; the InChI library takes at most 1023 atoms.
constexpr int maxMoleculeAtoms = 1000;
// The refusal of a molecule of that many atoms, above maxMoleculeAtoms.
std::string moleculeTooLarge(int atoms);

// The atoms of each connected molecule of the drawing, in component order, as the chemistry builds it: each
// labelled atom counts as the atoms labelAtoms gives its label, which nothing expands.
std::vector<long> moleculeSizes(const Document& drawing);

// The budget of one call, checked before any work on a drawing, at the module's boundary. Its chemistry: no
// molecule larger than maxMoleculeAtoms, and molecules (labels counted as moleculeSizes counts them) and the
// fragment of each distinct label, which is laid out on its own, that weigh no more than maxCallAtoms
// together. Nothing is expanded.
Result<Done> withinChemistryBudget(const Document& doc);
// A picture: its chemistry, which every paint perceives, and no more than maxPictureItems items.
Result<Done> withinPictureBudget(const Document& doc);

// Component number of each atom over all bonds, whatever their kind, numbered in order of each component's
// lowest atom.
std::vector<int> atomComponents(const Document& drawing);
// The connected molecules of a drawing in component order, each a drawing of its own with its atoms and bonds
// in source order, renumbered from 0.
std::vector<Document> moleculeDrawings(const Document& drawing);

} // namespace chem
