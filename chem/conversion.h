#pragma once

#include "document/document.h"

#include <memory>

namespace RDKit {
class ROMol;
class RWMol;
} // namespace RDKit

// Drawing of mol's atoms and bonds, kekulised in place; scale in points per unit, 0 for a mean bond of 14.4.
Document documentFromMol(RDKit::RWMol& mol, double scale);

// Standard 2D layout: one canonically oriented 2D conformer in place of all others, wedges at stereocentres.
void standardLayout2D(RDKit::RWMol& mol);

// Molecule of a drawing, atom i for drawing atom i; expand attaches the groups of labelled atoms after them.
// Throws std::invalid_argument, naming the atom, for an atomic number outside 0 to 118.
std::unique_ptr<RDKit::RWMol> moleculeFromDocument(const Document& drawing, bool expand);

// Sanitises mol, perceiving aromaticity when aromatize, and its stereo; false when sanitisation failed.
bool prepareMolecule(RDKit::RWMol& mol, bool aromatize);
