#pragma once

#include "document/document.h"

#include <QPointF>

#include <vector>

namespace edit {

// Ring atoms at points (reused or new), bonded in order, optionally alternating; empty below three points.
std::vector<int> addRing(Document& doc, const std::vector<QPointF>& points, bool alternate);
// The n corners of the regular polygon about centre that starts at first, clockwise on the page.
std::vector<QPointF> polygon(QPointF centre, QPointF first, int n);
// Circumradius of a regular n-gon with the bond length as side; 0 below three sides.
double circumradius(int n);
// An n-membered ring centred on centre with its first atom straight above it.
void ringAt(Document& doc, QPointF centre, int n, bool alternate);
// An n-membered ring through atom, in its widest free angle; the ring atoms, atom first (empty if n < 3).
std::vector<int> ringOnAtom(Document& doc, int atom, int n, bool alternate);
// An n-membered ring fused onto bond, on the side away from its substituents.
void ringOnBond(Document& doc, int bond, int n, bool alternate);
// A cyclohexane chair whose template edge `edge` (0 to 4) lies on bond, away from its substituents.
void chairOnBond(Document& doc, int bond, int edge);

} // namespace edit
