#pragma once

#include "document/document.h"

#include <QPointF>

namespace edit {

// An existing atom strictly closer than this to a new atom's place is used instead.
inline constexpr double reuseRadius = 4.32;

// Unit direction for a new bond of the given order from atom: zigzag, or straight on at sp centres.
QPointF freeDirection(const Document& doc, int atom, int order);
// Unit vector from `from` towards `to`, its angle rounded to a multiple of 30 degrees.
QPointF snapped(QPointF from, QPointF to);
// Nearest atom strictly closer than radius to point, skipping excluded (-1 for none); -1 if none.
int atomNear(const Document& doc, QPointF point, double radius, int excluded);
// The atom already at point (within the reuse radius), else a new atom of element z there.
int atomAtOrNew(Document& doc, QPointF point, int z);
// Adds the bond a-b unless a equals b or the two atoms are already bonded.
void link(Document& doc, int a, int b, int order, BondStereo stereo);
// True when atom has a bond of order 2 or more.
bool hasDouble(const Document& doc, int atom);

} // namespace edit
