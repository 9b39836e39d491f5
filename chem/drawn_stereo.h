#pragma once

#include <Geometry/point.h>

namespace RDKit {
class ROMol;
class RWMol;
} // namespace RDKit

namespace chem {

// Stereocentres and stereo double bonds of mol that a drawing of its default conformer, with its wedges,
// would not decide as mol says, or would leave to the rounding of the written formats: a centre that its
// wedges give another configuration or none, or whose wedge stands against two other bonds in one line; an
// atom on a deciding neighbour; a double bond drawn against its configuration or with a neighbour in line
// with it. Rounding to 0.01 pt turns no bond that passes by as much as the margins allow.
int undecidedStereo(const RDKit::ROMol& mol);

// Wedges anew, from another of its bonds, each stereocentre of mol that undecidedStereo counts and that
// another wedge decides; the others keep their wedges.
void rewedgeUndecidedCentres(RDKit::ROMol& mol);

// Mirrors in the line of each double bond that the layout of mol draws against its configuration the
// neighbours of one of its ends, where that draws it right and keeps the bonds of the moved atoms within half
// a mean bond of the mean: in a large ring, whose bonds run almost straight, a small move.
void mirrorMisdrawnDoubleBondEnds(RDKit::ROMol& mol);

// Positions for the atoms of the smallest ring through each ring double bond that the layout of mol draws
// against its configuration, that draw every double bond of the ring with a configuration as stated, for a
// layout that keeps them: the ring as drawn, with the turns at the ends of its double bonds given the signs
// their configurations ask for, closed by the least change of its turns. A ring on a spiro atom or a bond of
// one placed before is moved onto it; rings that share more with one, that would cross themselves or the
// rings placed, get none.
RDGeom::INT_POINT2D_MAP ringsAsStated(const RDKit::ROMol& mol);

// Marks as of unknown configuration each double bond with one that the layout of mol draws against it, or
// leaves to the rounding of the written formats; the number of such bonds.
int openUndecidedDoubleBonds(RDKit::ROMol& mol);

// Marks as of unknown configuration each double bond that can carry E/Z and whose configuration mol leaves
// open, bonds of rings of 8 or more atoms included, and gives it a wavy neighbour, or where none can take the
// wave, a crossed double bond.
void markOpenDoubleBonds(RDKit::RWMol& mol);

} // namespace chem
