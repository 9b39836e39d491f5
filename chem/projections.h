#pragma once

#include "document/document.h"

#include <QPointF>

#include <vector>

namespace chem {

// True when two of the four ends lie level with centre and two straight above or below it, within 4 degrees.
bool isUprightCross(QPointF centre, const std::vector<QPointF>& ends);
// Atoms drawn as Fischer crosses: four single bonds, none a wedge or hash, on an upright cross.
std::vector<int> fischerCentres(const Document& drawing);
// Copy of drawing with the Fischer crosses at centres and its Haworth rings rewritten as wedge and hash
// bonds.
Document projectionsAsWedges(const Document& drawing, const std::vector<int>& centres);
// Copy of drawing with all its Fischer crosses and Haworth rings rewritten as wedge and hash bonds.
Document projectionsAsWedges(const Document& drawing);

} // namespace chem
