#include "render/bounds.h"

#include "document/document.h"
#include "render/drawing_style.h"
#include "render/geometry.h"

#include <QPolygonF>

#include <algorithm>
#include <limits>

namespace {

constexpr double labelCharWidth = 0.7;
constexpr double leastAtomHalfWidth = 1.5;
constexpr double labelledAtomHalfHeight = 2.2;
constexpr double arrowGrowth = 4;
constexpr double textGrowth = 2;
// Bracket box growth: left, up, right, down.
constexpr double bracketLeft = 10.08;
constexpr double bracketUp = 10.08;
constexpr double bracketRight = 17.28;
constexpr double bracketDown = 12.96;

// Whether an atom with two or more bonds shows a label.
bool labelShown(const Document& doc, const Atom& atom)
{
    if (atom.z == 0)
        return !atom.label.isEmpty();
    if (atom.z != 6)
        return true;
    return !atom.label.isEmpty() || doc.carbonLabels == CarbonLabels::All;
}

} // namespace

QRectF documentBounds(const Document& doc)
{
    if (doc.atoms.empty() && doc.arrows.empty() && doc.texts.empty())
        return QRectF(0, 0, 0, 0);

    const DrawingStyle& style = drawingStyle(doc.style);
    const double fs = style.fontSize;

    std::vector<int> degree(doc.atoms.size(), 0);
    for (const Bond& bond : doc.bonds) {
        ++degree[bond.a];
        ++degree[bond.b];
    }

    const double inf = std::numeric_limits<double>::infinity();
    double left = inf, top = inf, right = -inf, bottom = -inf;
    auto extend = [&](double l, double t, double r, double b) {
        left = std::min(left, l);
        top = std::min(top, t);
        right = std::max(right, r);
        bottom = std::max(bottom, b);
    };
    auto extendGrown = [&](const QRectF& r, double l, double t, double rt, double b) {
        extend(r.left() - l, r.top() - t, r.right() + rt, r.bottom() + b);
    };

    for (size_t i = 0; i < doc.atoms.size(); ++i) {
        const Atom& atom = doc.atoms[i];
        const double halfWidth = fs * std::max(labelCharWidth * atom.label.size(), leastAtomHalfWidth);
        const double k = degree[i] >= 2 && labelShown(doc, atom) ? labelledAtomHalfHeight : 1;
        const double halfHeight = fs * k;
        extend(atom.pos.x() - halfWidth, atom.pos.y() - halfHeight, atom.pos.x() + halfWidth,
               atom.pos.y() + halfHeight);
    }
    for (const Arrow& arrow : doc.arrows)
        extendGrown(arrowPath(arrow).boundingRect(), arrowGrowth, arrowGrowth, arrowGrowth, arrowGrowth);
    for (const Bracket& bracket : doc.brackets) {
        QPolygonF polygon;
        for (int a : bracket.atoms)
            polygon << doc.atoms[a].pos;
        extendGrown(polygon.boundingRect(), bracketLeft, bracketUp, bracketRight, bracketDown);
    }
    for (const Text& text : doc.texts)
        extendGrown(textPath(text, style).boundingRect(), textGrowth, textGrowth, textGrowth, textGrowth);

    return QRectF(left, top, right - left, bottom - top);
}
