#pragma once

#include "document/document.h"

#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

namespace chem {

// A label node's group that the drawing shows with its own atoms.
struct DrawnGroup {
    std::vector<int> atoms;         // the group's atoms in the drawing
    int anchor = -1;                // the atom the label's point stands for, or -1
    std::optional<QPointF> point;   // the label's point, when the file gives one
    std::optional<QRectF> labelBox; // the label's text box, when the file gives one
};

// Gives each group whose atoms, where the file puts them, lie away from their label or collide with the rest
// of the drawing (an atom within half a bond of an atom, bond, arrow or text outside the group, or a bond
// crossing one) a fresh layout at its label: the attachment atom on the label's point, the group turned away
// from its neighbours outside (a group no bond ends at centred on its label), at the internal bond length.
// The file's coordinates stay where they are clear. The configurations of the drawing's stereocentres and
// double bonds in groups stay as read; the wedges of a group laid out afresh are chosen again for its new
// geometry. textBoxes holds, for each of the drawing's texts, its box where the file gives one.
void placeGroups(Document& drawing, const std::vector<DrawnGroup>& groups,
                 const std::vector<std::optional<QRectF>>& textBoxes);

} // namespace chem
