#include "render/bond_painter.h"

#include "document/document.h"
#include "render/clearance.h"
#include "render/drawing_style.h"
#include "render/geometry.h"
#include "render/paint_context.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace {

// Half of the gap cut into a bond where a later bond crosses it, wider than a second line's offset.
constexpr double halfGap = 0.18 * internalBondLength;
// How far the second line of a double bond stops short of an unlabelled end.
constexpr double secondLineInset = 0.15 * internalBondLength;
// Height of a wavy bond's arches (their control points) and length of one arch.
constexpr double waveHeight = 2.6;
constexpr double waveLength = 3;
// Space between a label's glyphs and the end of a bond that stops at them.
constexpr double glyphGap = 0.1 * internalBondLength;
static_assert(glyphGap >= lineClearance, "a bond stops no nearer to a glyph than marks keep from bonds");

double length(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

double dot(QPointF a, QPointF b)
{
    return a.x() * b.x() + a.y() * b.y();
}

// Unit vector from a to b; (1, 0) for coincident points.
QPointF unitBetween(QPointF a, QPointF b)
{
    const double len = length(b - a);
    return len > 1e-9 ? (b - a) / len : QPointF(1, 0);
}

// value limited to [low, mostSamples]; low for NaN.
int strokeCount(double value, double low)
{
    return int(value >= low ? std::min(value, double(mostSamples)) : low);
}

// Largest t >= 0 at which origin + t * direction lies in box; -1 when the ray misses it or only grazes it.
double rayExit(QPointF origin, QPointF direction, const QRectF& box)
{
    double t0 = -1e300, t1 = 1e300;
    const double o[2] = {origin.x(), origin.y()};
    const double d[2] = {direction.x(), direction.y()};
    const double low[2] = {box.left(), box.top()};
    const double high[2] = {box.right(), box.bottom()};
    for (int axis = 0; axis < 2; ++axis) {
        if (std::abs(d[axis]) < 1e-12) {
            if (o[axis] < low[axis] || o[axis] > high[axis])
                return -1;
            continue;
        }
        const double a = (low[axis] - o[axis]) / d[axis];
        const double b = (high[axis] - o[axis]) / d[axis];
        t0 = std::max(t0, std::min(a, b));
        t1 = std::min(t1, std::max(a, b));
    }
    return t0 < t1 && t1 >= 0 ? t1 : -1;
}

// How far from an atom's centre, along direction, the bands of a bond leave the atom's glyphs behind, by the
// glyph gap; at least the style's label margin, 0 at an atom without a label. A band meets a glyph when it
// comes nearer than the clearance that placed marks keep, so a charge placed beside a bond does not cut it
// short.
double endMargin(const PaintContext& ctx, const AtomMarks& marks, int atom, QPointF direction, QPointF normal,
                 const std::vector<BondBand>& bands, bool atB)
{
    if (!ctx.labelShown[atom])
        return 0;
    const QPointF centre = ctx.doc.atoms[atom].pos;
    double margin = ctx.style.labelMargin;
    for (const BondBand& band : bands) {
        const double reach = (atB ? band.halfWidthB : band.halfWidthA) + lineClearance;
        const QPointF origin = centre + band.offset * normal;
        const auto stopAt = [&](const QRectF& box) {
            if (box.isNull())
                return;
            const double exit = rayExit(origin, direction, box.adjusted(-reach, -reach, reach, reach));
            if (exit >= 0)
                margin = std::max(margin, exit + glyphGap - lineClearance);
        };
        for (const Glyphs& glyphs : marks.label)
            stopAt(glyphs.box);
        stopAt(marks.charge.box);
    }
    return margin;
}

QRectF bondBox(const Document& doc, const Bond& bond)
{
    const QPointF a = doc.atoms[bond.a].pos;
    const QPointF b = doc.atoms[bond.b].pos;
    return QRectF(a, QSizeF(b.x() - a.x(), b.y() - a.y())).normalized();
}

} // namespace

std::vector<std::vector<QPointF>> bondCrossings(const Document& doc)
{
    const int count = int(doc.bonds.size());
    std::vector<std::vector<QPointF>> crossings(count);
    std::vector<QRectF> boxes;
    boxes.reserve(count);
    for (const Bond& bond : doc.bonds)
        boxes.push_back(bondBox(doc, bond));
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int i, int j) { return boxes[i].left() < boxes[j].left(); });

    for (int p = 0; p < count; ++p) {
        const int i = order[p];
        const double right = boxes[i].left() + boxes[i].width();
        for (int q = p + 1; q < count; ++q) {
            const int j = order[q];
            if (boxes[j].left() > right)
                break;
            const int lo = std::min(i, j);
            const int hi = std::max(i, j);
            const QRectF& loBox = boxes[lo];
            const QRectF& hiBox = boxes[hi];
            if (loBox.top() > hiBox.top() + hiBox.height() || hiBox.top() > loBox.top() + loBox.height())
                continue;
            const Bond& l = doc.bonds[lo];
            const Bond& h = doc.bonds[hi];
            if (l.a == h.a || l.a == h.b || l.b == h.a || l.b == h.b)
                continue;
            const QLineF loLine(doc.atoms[l.a].pos, doc.atoms[l.b].pos);
            const QLineF hiLine(doc.atoms[h.a].pos, doc.atoms[h.b].pos);
            QPointF at;
            if (loLine.intersects(hiLine, &at) == QLineF::BoundedIntersection)
                crossings[lo].push_back(at);
        }
    }
    return crossings;
}

std::vector<BondBand> bondBands(const Bond& bond, int side, const DrawingStyle& style, double lineWidth)
{
    const double stroke = lineWidth / 2;
    const double m = style.bondSpacing * internalBondLength;
    switch (bond.stereo) {
    case BondStereo::Wedge:
    case BondStereo::Hash:
        return {{0, stroke, style.wedgeWidth / 2 + stroke}};
    case BondStereo::Wavy:
        return {{0, waveHeight / 2 + stroke, waveHeight / 2 + stroke}};
    case BondStereo::Interaction:
        return {{0, stroke, stroke}};
    case BondStereo::None:
    case BondStereo::Bold:
    case BondStereo::Dashed:
    case BondStereo::Partial:
        break;
    }
    const double main = bond.stereo == BondStereo::Bold ? std::max(style.boldWidth / 2, stroke) : stroke;
    if (bond.order == 3)
        return {{0, stroke, stroke}, {m, stroke, stroke}, {-m, stroke, stroke}};
    if (bond.order == 2 && side == 0)
        return {{m / 2, main, main}, {-m / 2, stroke, stroke}};
    if (bond.order == 2)
        return {{0, main, main}, {side * m, stroke, stroke}};
    return {{0, main, main}};
}

std::optional<std::pair<QPointF, QPointF>> bondEnds(const PaintContext& ctx,
                                                    const std::vector<AtomMarks>& marks, const Bond& bond,
                                                    const std::vector<BondBand>& bands)
{
    const QPointF a = ctx.doc.atoms[bond.a].pos;
    const QPointF b = ctx.doc.atoms[bond.b].pos;
    const QPointF u = unitBetween(a, b);
    const QPointF n(-u.y(), u.x());
    const QPointF start = a + endMargin(ctx, marks[bond.a], bond.a, u, n, bands, false) * u;
    const QPointF end = b - endMargin(ctx, marks[bond.b], bond.b, -u, n, bands, true) * u;
    // Labels that leave no room between them hide the bond, which would otherwise run back through both.
    if (dot(end - start, u) <= 0 && (ctx.labelShown[bond.a] || ctx.labelShown[bond.b]))
        return std::nullopt;
    return std::pair(start, end);
}

void paintBond(QPainter& painter, const PaintContext& ctx, const Bond& bond,
               const std::vector<QPointF>& crossings)
{
    const Document& doc = ctx.doc;
    const DrawingStyle& style = ctx.style;
    const QPointF u = unitBetween(doc.atoms[bond.a].pos, doc.atoms[bond.b].pos);
    const QPointF n(-u.y(), u.x());
    const bool labelA = ctx.labelShown[bond.a];
    const bool labelB = ctx.labelShown[bond.b];
    const int side = bond.order == 2 ? doubleBondSide(doc, bond, ctx.bondTable) : 0;
    const std::vector<BondBand> bands = bondBands(bond, side, style, ctx.lineWidth);
    const auto ends = bondEnds(ctx, ctx.labels.atoms, bond, bands);
    if (!ends)
        return;
    const auto [p, q] = *ends;
    const double len = length(q - p);
    const double halfWidth = style.wedgeWidth / 2;
    const QPen pen = painter.pen();

    switch (bond.stereo) {
    case BondStereo::Wedge: {
        const QBrush brush = painter.brush();
        painter.setBrush(QBrush(pen.color()));
        painter.drawPolygon(QPolygonF({p, q + halfWidth * n, q - halfWidth * n}), Qt::OddEvenFill);
        painter.setBrush(brush);
        return;
    }
    case BondStereo::Hash: {
        const int k = strokeCount(std::floor(len / style.hashSpacing), 3);
        for (int i = 0; i <= k; ++i) {
            const double v = double(i) / k;
            const QPointF c = p + v * (q - p);
            const double h = v * halfWidth;
            painter.drawLine(QLineF(c + h * n, c - h * n));
        }
        return;
    }
    case BondStereo::Wavy: {
        const int k = strokeCount(std::round(len / waveLength), 2);
        QPainterPath path(p);
        for (int c = 0; c < k; ++c) {
            const QPointF from = p + (double(c) / k) * (q - p);
            const QPointF to = p + (double(c + 1) / k) * (q - p);
            const double s = c % 2 == 0 ? 1 : -1;
            path.quadTo((from + to) / 2 + s * waveHeight * n, to);
        }
        painter.drawPath(path);
        return;
    }
    case BondStereo::Interaction: {
        QPen dotted = pen;
        dotted.setCapStyle(Qt::RoundCap);
        dotted.setDashPattern({0.01, 2.2});
        painter.setPen(dotted);
        painter.drawLine(QLineF(p, q));
        return;
    }
    case BondStereo::None:
    case BondStereo::Bold:
    case BondStereo::Dashed:
    case BondStereo::Partial:
        break;
    }

    const double m = style.bondSpacing * internalBondLength;
    const BondLineContext line{pen, bond, style, painter, crossings};
    if (bond.order == 3) {
        painter.drawLine(QLineF(p, q));
        painter.drawLine(QLineF(p + m * n, q + m * n));
        painter.drawLine(QLineF(p - m * n, q - m * n));
    } else if (bond.order == 2) {
        if (side == 0) {
            strokeBondLine(line, true, p + m / 2 * n, q + m / 2 * n);
            strokeBondLine(line, false, p - m / 2 * n, q - m / 2 * n);
        } else {
            strokeBondLine(line, true, p, q);
            const QPointF offset = side * m * n;
            const QPointF start = p + offset + (labelA ? 0 : secondLineInset) * u;
            const QPointF end = q + offset - (labelB ? 0 : secondLineInset) * u;
            strokeBondLine(line, false, start, end);
        }
    } else {
        strokeBondLine(line, true, p, q);
    }
}

void strokeBondLine(const BondLineContext& line, bool main, QPointF start, QPointF end)
{
    QPen pen = line.pen;
    const BondStereo stereo = line.bond.stereo;
    if (stereo == BondStereo::Bold && main) {
        pen.setWidthF(line.style.boldWidth);
        pen.setCapStyle(Qt::FlatCap);
    }
    if ((stereo == BondStereo::Dashed || stereo == BondStereo::Partial) && (!main || line.bond.order == 1))
        pen.setDashPattern({2.5, 2.5});
    line.painter.setPen(pen);

    const QPointF d = end - start;
    const double len2 = dot(d, d);
    std::vector<double> ts;
    ts.reserve(line.crossings.size());
    for (QPointF x : line.crossings)
        ts.push_back(dot(x - start, d) / len2);
    std::sort(ts.begin(), ts.end());
    const double e = halfGap / std::sqrt(len2);
    double g = 0;
    for (double t : ts) {
        // A gap that opens beyond the end leaves the line ending at its end, not past it.
        const double stop = std::min(t - e, 1.0);
        if (stop > g)
            line.painter.drawLine(QLineF(start + g * d, start + stop * d));
        g = std::max(g, t + e);
    }
    if (ts.empty() || g < 1)
        line.painter.drawLine(QLineF(start + g * d, end));
    line.painter.setPen(line.pen);
}
