#pragma once

#include "edit/construction.h"

#include <vector>

struct BondSpec {
    int a;
    int b;
    int order;
};

// Carbons at the points, linked by the bonds as the editor links them.
inline Document carbonDrawing(const std::vector<QPointF>& points, const std::vector<BondSpec>& bonds)
{
    Document doc;
    for (QPointF p : points)
        doc.addAtom(p, 6);
    for (const BondSpec& b : bonds)
        edit::link(doc, b.a, b.b, b.order, BondStereo::None);
    return doc;
}
