#include "render/bond_painter.h"

#include "document/document.h"
#include "render/drawing_style.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Half of the gap cut into a bond where a later bond crosses it.
constexpr double halfGap = 2.592;
// How far the second line of a double bond stops short of an unlabelled end.
constexpr double secondLineInset = 2.16;
// Upper bound on hash lines and wavy arches, so an absurdly long bond cannot stall a paint.
constexpr double maxStrokes = 100000;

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

// value limited to [low, maxStrokes]; low for NaN.
int strokeCount(double value, double low)
{
    return int(value >= low ? std::min(value, maxStrokes) : low);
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

void paintBond(QPainter& painter, const Document& doc, const Bond& bond, const DrawingStyle& style,
               const std::vector<bool>& labelShown, const std::vector<std::vector<int>>& bondTable,
               const std::vector<QPointF>& crossings)
{
    const QPointF u = unitBetween(doc.atoms[bond.a].pos, doc.atoms[bond.b].pos);
    const QPointF n(-u.y(), u.x());
    const bool labelA = labelShown[bond.a];
    const bool labelB = labelShown[bond.b];
    QPointF p = doc.atoms[bond.a].pos;
    QPointF q = doc.atoms[bond.b].pos;
    if (labelA)
        p += style.labelMargin * u;
    if (labelB)
        q -= style.labelMargin * u;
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
        const int k = strokeCount(std::round(len / 3), 2);
        QPainterPath path(p);
        for (int c = 0; c < k; ++c) {
            const QPointF from = p + (double(c) / k) * (q - p);
            const QPointF to = p + (double(c + 1) / k) * (q - p);
            const double s = c % 2 == 0 ? 1 : -1;
            path.quadTo((from + to) / 2 + s * 2.6 * n, to);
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

    const double m = style.bondSpacing * 14.4;
    const BondLineContext line{pen, bond, style, painter, crossings};
    if (bond.order == 3) {
        painter.drawLine(QLineF(p, q));
        painter.drawLine(QLineF(p + m * n, q + m * n));
        painter.drawLine(QLineF(p - m * n, q - m * n));
    } else if (bond.order == 2) {
        const int side = doubleBondSide(doc, bond, bondTable);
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
