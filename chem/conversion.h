#pragma once

#include "document/document.h"

#include <memory>

namespace RDKit {
class ROMol;
class RWMol;
} // namespace RDKit

// Drawing of a molecule's atoms and bonds from its default conformer; kekulises mol in place. scale is points
// per toolkit unit, 0 for the factor that makes the mean bond 14.4.
Document documentFromMol(RDKit::RWMol& mol, double scale);

// The standard 2D layout: one canonically oriented 2D conformer replacing all others, then wedges at
// stereocentres.
void standardLayout2D(RDKit::RWMol& mol);

// Molecule of a drawing, atom i for drawing atom i; expand attaches the groups of labelled atoms after them.
std::unique_ptr<RDKit::RWMol> moleculeFromDocument(const Document& drawing, bool expand);

// Sanitises mol (aromaticity perceived when aromatize) and perceives its stereo; false when sanitisation
// failed.
bool prepareMolecule(RDKit::RWMol& mol, bool aromatize);
