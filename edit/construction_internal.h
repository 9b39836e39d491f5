#pragma once

#include "edit/construction.h"

#include <QPointF>

#include <utility>
#include <vector>

// Building blocks of the one-key edits; not part of the public interface.
namespace edit {

// Bonds atom to the atom at atom + length * direction (reused or new with element z); returns that far atom.
int growBond(Document& doc, int atom, int order, int z, BondStereo stereo, QPointF direction,
             double length = internalBondLength);
// Bonds atom by a single bond to a carbon placed in its widest free angle; returns the carbon.
int growCarbonAway(Document& doc, int atom);
// Two directions for branches at atom: the free direction and its mirror image about the first bond.
std::pair<QPointF, QPointF> branchDirections(const Document& doc, int atom);
// The atom of atoms farthest from atom `from` (the first of equals); `from` when atoms is empty.
int farthestAtom(const Document& doc, const std::vector<int>& atoms, int from);
// 0 isolated or terminal, 1 chain or saturated ring atom, 2 branch point, 3 unsaturated ring atom.
int atomSiteClass(const Document& doc, int atom);

} // namespace edit
