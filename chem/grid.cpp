/*
 * Places drawings on one grid in which every cell is as wide and tall as the largest atom bounds,
 * and each drawing is appended to one new document shifted onto its cell.
 */
#include "chem/grid.h"

#include "chem/reactions.h"

#include <algorithm>
#include <cmath>

namespace chem {

Document gridOf(const std::vector<Document>& drawings)
{
    constexpr double gap = 28.8;
    std::vector<QRectF> rects;
    rects.reserve(drawings.size());
    double width = -1, height = -1;
    for (const Document& d : drawings) {
        rects.push_back(atomsBoundingRect(d));
        width = std::max(width, rects.back().width());
        height = std::max(height, rects.back().height());
    }
    // Five drawings give 3 columns, filling rows 0 and 1; an empty list gives an empty document.
    const std::size_t columns = std::size_t(std::ceil(std::sqrt(double(drawings.size()))));
    Document out;
    for (std::size_t i = 0; i < drawings.size(); ++i) {
        const QRectF& r = rects[i];
        const double column = double(i % columns), row = double(i / columns);
        // The offset moves the centre of r to the point ((width + gap) * column, (height + gap) *
        // row).
        out.append(drawings[i], QPointF((width + gap) * column - (r.x() + r.width() * 0.5),
                                        (height + gap) * row - (r.y() + r.height() * 0.5)));
    }
    return out;
}

} // namespace chem
