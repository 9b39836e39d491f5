#include "render/bounds.h"

#include "document/document.h"
#include "render/drawing_style.h"
#include "render/geometry.h"
#include "render/paint_context.h"

#include <QFontMetricsF>
#include <QPolygonF>

#include <algorithm>
#include <limits>

namespace {

// Atom boxes in font sizes: the width of one label character, the least half width, the half height of an
// atom that shows a label between bonds.
constexpr double labelCharWidth = 0.7;
constexpr double leastAtomHalfWidth = 1.5;
constexpr double labelledAtomHalfHeight = 2.2;
constexpr double arrowGrowth = 4;
constexpr double textGrowth = 2;
// Bracket box growth, left, up, right and down, in proportion to the bonds that brackets enclose.
constexpr double bracketLeft = 0.7 * internalBondLength;
constexpr double bracketUp = 0.7 * internalBondLength;
constexpr double bracketRight = 1.2 * internalBondLength;
constexpr double bracketDown = 0.9 * internalBondLength;

} // namespace

QRectF documentBounds(const Document& doc)
{
    return preparedBounds(preparePaint(doc, drawingStyle(doc.style).lineWidth));
}

QRectF preparedBounds(const PaintContext& ctx)
{
    const Document& doc = ctx.doc;
    if (doc.atoms.empty() && doc.arrows.empty() && doc.texts.empty())
        return QRectF(0, 0, 0, 0);

    const DrawingStyle& style = ctx.style;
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
        const double k = degree[i] >= 2 && ctx.labelShown[i] ? labelledAtomHalfHeight : 1;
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
    for (const std::vector<QPainterPath>& lines : ctx.labels.texts) {
        QPainterPath text;
        for (const QPainterPath& line : lines)
            text.addPath(line);
        extendGrown(text.boundingRect(), textGrowth, textGrowth, textGrowth, textGrowth);
    }
    // Whatever the labels and decorations reach beyond the boxes above, as they are painted.
    const QRectF marks = layoutBounds(ctx.labels, ctx.lineWidth);
    if (!marks.isNull())
        extend(marks.left(), marks.top(), marks.right(), marks.bottom());
    // Electron dots keep the room from the frame that an atom's symbol keeps above and below it.
    double dotMargin = -1;
    for (const ElectronMarks& electrons : ctx.labels.electrons) {
        for (const QRectF& dot : electrons.dots) {
            if (dotMargin < 0)
                dotMargin = fs - QFontMetricsF(labelFont(style, 1)).capHeight() / 2;
            extendGrown(dot, dotMargin, dotMargin, dotMargin, dotMargin);
        }
    }

    return QRectF(left, top, right - left, bottom - top);
}
