#include "render/bond_painter.h"

#include "document/budget.h"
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
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <tuple>

namespace {

// Half of the gap cut into a bond where a later bond crosses it, wider than a second line's offset.
constexpr double halfGap = 0.18 * internalBondLength;
// How far the second line of a double bond stops short of an unlabelled end.
constexpr double secondLineInset = 0.15 * internalBondLength;
// Height of a wavy bond's arches (their control points) and length of one arch.
constexpr double waveHeight = 2.6;
constexpr double waveLength = 3;
// What a bond end keeps beyond its cap from glyphs where labels leave it no room for the glyph gap.
constexpr double capSpare = 0.01;
// Space between a label's glyphs and the end of a bond that stops at them.
constexpr double glyphGap = 0.1 * internalBondLength;
static_assert(glyphGap >= lineClearance, "a bond stops no nearer to a glyph than marks keep from bonds");
static_assert(leastInkedFraction > 0.1 && leastInkedFraction < 0.5,
              "a bond shows, and leaves room for labels");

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

// Points of a polygon clipped on the way; room for a clipped box or a glyph's polygon without allocating.
using ClipPoints = QVarLengthArray<QPointF, 32>;

// The outline of a box as QPolygonF(box) gives it, closed.
std::array<QPointF, 5> boxOutline(const QRectF& box)
{
    const QPointF topLeft(box.x(), box.y());
    return {topLeft, QPointF(box.x() + box.width(), box.y()),
            QPointF(box.x() + box.width(), box.y() + box.height()), QPointF(box.x(), box.y() + box.height()),
            topLeft};
}

// How far from an atom's centre, along direction, the cross-section of a bond (its bands, from offset - half
// width to offset + half width across the bond) last meets the outline of count points: the largest distance
// at which some point of it lies in the outline; -1 when none does ahead of the centre.
double crossSectionExit(QPointF centre, QPointF direction, QPointF normal, const std::vector<BondBand>& bands,
                        bool atB, const QPointF* outline, qsizetype count)
{
    // The outline in the bond's frame: t along direction, s across it. Clipped to each band's strip, the
    // farthest corner left is where the band leaves the outline.
    ClipPoints corners;
    for (qsizetype k = 0; k < count; ++k) {
        const QPointF c = outline[k] - centre;
        corners.append(QPointF(dot(c, direction), dot(c, normal)));
    }
    const auto clip = [](const ClipPoints& polygon, double bound, double sign, ClipPoints& out) {
        out.clear();
        for (qsizetype k = 0; k < polygon.size(); ++k) {
            const QPointF p = polygon[k];
            const QPointF q = polygon[(k + 1) % polygon.size()];
            const bool pIn = sign * (p.y() - bound) <= 0;
            const bool qIn = sign * (q.y() - bound) <= 0;
            if (pIn)
                out.append(p);
            if (pIn != qIn)
                out.append(p + (q - p) * ((bound - p.y()) / (q.y() - p.y())));
        }
    };
    double exit = -1;
    ClipPoints below, strip;
    for (const BondBand& band : bands) {
        const double half = atB ? band.halfWidthB : band.halfWidthA;
        clip(corners, band.offset + half, 1, below);
        clip(below, band.offset - half, -1, strip);
        for (QPointF corner : strip)
            exit = std::max(exit, corner.x());
    }
    return exit;
}

// Where the bands of a bond leave an atom's glyphs, as a distance along direction from the atom's centre:
// where they also keep the glyph gap (spaced), at the edge of the glyphs' boxes with a stroke's cap to spare
// (tight), and at the glyphs' outlines themselves (outline), for labels so close that only the space between
// the letters' curves is left. A band meets a glyph when it comes nearer than the clearance that placed marks
// keep from lines, so a charge or hydrogen placed beside a bond does not cut it short.
struct EndReach {
    double spaced = 0;
    double box = 0;
    double outline = 0;
};

EndReach endReach(const PaintContext& ctx, const AtomMarks& marks, int atom, QPointF direction,
                  QPointF normal, const std::vector<BondBand>& bands, bool atB, bool outlines)
{
    const QPointF centre = ctx.doc.atoms[atom].pos;
    const double cap = ctx.lineWidth / 2;
    EndReach reach{cap, cap, cap};
    const auto exit = [&](const QPointF* outline, qsizetype count) {
        return crossSectionExit(centre, direction, normal, bands, atB, outline, count);
    };
    const auto boxExit = [&](const QRectF& box) {
        const std::array<QPointF, 5> outline = boxOutline(box);
        return exit(outline.data(), qsizetype(outline.size()));
    };
    const auto stopAt = [&](const Glyphs& glyphs) {
        if (glyphs.box.isNull())
            return;
        // Marks placed at exactly the clearance stay clear.
        const double grow = lineClearance - 1e-10;
        const double box = boxExit(glyphs.box);
        const double near = boxExit(glyphs.box.adjusted(-grow, -grow, grow, grow));
        if (near >= 0)
            reach.spaced = std::max(reach.spaced, near + glyphGap - lineClearance + cap);
        if (box < 0)
            return;
        reach.box = std::max(reach.box, box + cap + capSpare);
        if (!outlines)
            return;
        for (const QPolygonF& polygon : glyphs.path.toFillPolygons())
            reach.outline =
                std::max(reach.outline, exit(polygon.constData(), polygon.size()) + cap + capSpare);
    };
    for (const Glyphs& glyphs : marks.label)
        stopAt(glyphs);
    stopAt(marks.charge);
    if (!outlines)
        reach.outline = reach.box;
    reach.spaced = std::max(reach.spaced, reach.box);
    return reach;
}

// The glyph boxes of a wedge's or hash's labelled ends that come near its outline (within area), grown by the
// clearance that marks keep from lines and the stroke: the parts of the wedge that are cut away so that its
// wide end stops short of the glyphs as a plain bond's end does.
std::vector<QRectF> wedgeKeepOut(const PaintContext& ctx, const Bond& bond, const QRectF& area)
{
    std::vector<QRectF> boxes;
    const double grow = lineClearance + ctx.lineWidth / 2;
    for (int atom : {bond.a, bond.b}) {
        if (!ctx.labelShown[atom])
            continue;
        const AtomMarks& marks = ctx.labels.atoms[atom];
        const auto add = [&](const QRectF& box) {
            const QRectF grown = box.adjusted(-grow, -grow, grow, grow);
            if (!box.isNull() && grown.intersects(area))
                boxes.push_back(grown);
        };
        for (const Glyphs& glyphs : marks.label)
            add(glyphs.box);
        add(marks.charge.box);
    }
    return boxes;
}

// The extent of points along the axis through origin in direction u; 0 for no points.
double axisExtent(const QPolygonF& points, QPointF origin, QPointF u)
{
    if (points.isEmpty())
        return 0;
    double low = 1e300, high = -1e300;
    for (QPointF point : points) {
        const double t = dot(point - origin, u);
        low = std::min(low, t);
        high = std::max(high, t);
    }
    return high - low;
}

// The parts of a line outside every box.
std::vector<QLineF> linePieces(const QLineF& line, const std::vector<QRectF>& boxes)
{
    std::vector<std::pair<double, double>> pieces = {{0, 1}};
    const QPointF o = line.p1();
    const QPointF d = line.p2() - line.p1();
    for (const QRectF& box : boxes) {
        // The parameter range of the line inside the box, cut out of every piece.
        const std::optional<std::pair<double, double>> inside = segmentInside(line, box);
        if (!inside)
            continue;
        const auto [t0, t1] = *inside;
        std::vector<std::pair<double, double>> kept;
        for (const auto& [from, to] : pieces) {
            if (t0 > from)
                kept.emplace_back(from, std::min(to, t0));
            if (t1 < to)
                kept.emplace_back(std::max(from, t1), to);
        }
        pieces = kept;
    }
    std::vector<QLineF> lines;
    for (const auto& [from, to] : pieces) {
        if (to > from || line.length() == 0)
            lines.emplace_back(o + from * d, o + to * d);
    }
    return lines;
}

QRectF bondBox(const Document& doc, const Bond& bond)
{
    const QPointF a = doc.atoms[bond.a].pos;
    const QPointF b = doc.atoms[bond.b].pos;
    return QRectF(a, QSizeF(b.x() - a.x(), b.y() - a.y())).normalized();
}

} // namespace

Result<std::vector<std::vector<QPointF>>> bondCrossingsWithin(const Document& doc, CrossingBudget budget)
{
    const int count = int(doc.bonds.size());
    std::vector<std::vector<QPointF>> crossings(count);
    std::vector<QRectF> boxes;
    std::vector<QLineF> lines;
    boxes.reserve(count);
    lines.reserve(count);
    for (const Bond& bond : doc.bonds) {
        boxes.push_back(bondBox(doc, bond));
        lines.emplace_back(doc.atoms[bond.a].pos, doc.atoms[bond.b].pos);
    }

    long pairs = 0;
    long found = 0;
    const auto within = [&] { return pairs <= budget.pairs && found <= budget.crossings; };
    const auto test = [&](int i, int j) {
        const int lo = std::min(i, j);
        const int hi = std::max(i, j);
        const QRectF& loBox = boxes[lo];
        const QRectF& hiBox = boxes[hi];
        // Touching boxes count as overlapping.
        if (loBox.left() > hiBox.right() || hiBox.left() > loBox.right() || loBox.top() > hiBox.bottom() ||
            hiBox.top() > loBox.bottom())
            return;
        const Bond& l = doc.bonds[lo];
        const Bond& h = doc.bonds[hi];
        if (l.a == h.a || l.a == h.b || l.b == h.a || l.b == h.b)
            return;
        QPointF at;
        if (lines[size_t(lo)].intersects(lines[size_t(hi)], &at) == QLineF::BoundedIntersection) {
            crossings[lo].push_back(at);
            ++found;
        }
    };
    // Bonds filed on levelled grids, each compared with the bonds it meets in its cells on its own grid and
    // the coarser ones; a bond that no grid holds is compared with every other one instead.
    LevelledGrid grid;
    for (int i = 0; i < count; ++i)
        grid.addLine(lines[size_t(i)], 0, i);
    std::vector<int> metBy(size_t(count), -1);
    for (int i = 0; i < count && within(); ++i) {
        const int level = grid.level(i);
        if (level < 0)
            continue;
        grid.eachAlong(lines[size_t(i)], 0, level, [&](int j) {
            ++pairs;
            if (metBy[size_t(j)] == i)
                return;
            metBy[size_t(j)] = i;
            // Each pair once: from the bond on the finer grid, or from the later of two on one grid.
            const int other = grid.level(j);
            if (other > level || (other == level && j < i))
                test(j, i);
        });
    }
    for (int i = 0; i < count && within(); ++i) {
        if (grid.level(i) >= 0)
            continue;
        pairs += count;
        for (int j = 0; j < count; ++j) {
            // A pair of two such bonds once, from the lower index.
            if (grid.level(j) >= 0 || j > i)
                test(i, j);
        }
    }
    if (pairs > budget.pairs)
        return pastBudget("pairs of bonds near each other", 0, budget.pairs);
    if (found > budget.crossings)
        return pastBudget("bond crossings", 0, budget.crossings);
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
        if (bond.order == 2)
            return {{m / 2, stroke, stroke}, {-m / 2, stroke, stroke}};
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

std::vector<BondBand> paintedBands(const PaintContext& ctx, const Bond& bond)
{
    const int side = bond.order == 2 ? doubleBondSide(ctx.doc, bond, ctx.bondTable) : 0;
    return bondBands(bond, side, ctx.style, ctx.lineWidth);
}

std::pair<QPointF, QPointF> bondEnds(const PaintContext& ctx, const std::vector<AtomMarks>& marks,
                                     const Bond& bond, const std::vector<BondBand>& drawn)
{
    // A wedge or hash ends where a plain bond on its axis would, and is cut back where its wide end would
    // come near the glyphs (wedgeKeepOut).
    const bool wedge = bond.stereo == BondStereo::Wedge || bond.stereo == BondStereo::Hash;
    const double stroke = ctx.lineWidth / 2;
    const std::vector<BondBand> bands = wedge ? std::vector<BondBand>{{0, stroke, stroke}} : drawn;
    const QPointF a = ctx.doc.atoms[bond.a].pos;
    const QPointF b = ctx.doc.atoms[bond.b].pos;
    const double len = length(b - a);
    const QPointF u = unitBetween(a, b);
    const QPointF n(-u.y(), u.x());
    const bool labelA = ctx.labelShown[bond.a];
    const bool labelB = ctx.labelShown[bond.b];
    if (!labelA && !labelB)
        return {a, b};
    const double margin = ctx.style.labelMargin;
    const double least = leastInkedFraction * len;
    const EndReach none;
    const auto reachAt = [&](bool outlines) {
        return std::pair(labelA ? endReach(ctx, marks[bond.a], bond.a, u, n, bands, false, outlines) : none,
                         labelB ? endReach(ctx, marks[bond.b], bond.b, -u, n, bands, true, outlines) : none);
    };
    auto [reachA, reachB] = reachAt(false);
    // The glyphs' outlines only where their boxes leave too little.
    if (len - reachA.box - reachB.box < least)
        std::tie(reachA, reachB) = reachAt(true);
    // Each end as far in as it may come, one step at a time while the line stays shorter than the least that
    // reads as a bond: the style's margin and the glyph gap; the glyph gap alone; the glyphs' boxes; their
    // outlines.
    const double levels[][2] = {
        {labelA ? std::max(margin, reachA.spaced) : 0, labelB ? std::max(margin, reachB.spaced) : 0},
        {reachA.spaced, reachB.spaced},
        {reachA.box, reachB.box},
        {reachA.outline, reachB.outline},
    };
    double ta = levels[0][0], tb = levels[0][1];
    for (size_t k = 1; k < std::size(levels) && len - ta - tb < least; ++k) {
        const double shrinkA = std::max(0.0, ta - levels[k][0]), shrinkB = std::max(0.0, tb - levels[k][1]);
        const double wanted = least - (len - ta - tb);
        const double whole = shrinkA + shrinkB;
        // Both ends give up room in proportion to what they have, no more than needed.
        const double part = whole > wanted ? wanted / whole : 1;
        ta -= part * shrinkA;
        tb -= part * shrinkB;
    }
    if (len - ta - tb < least) {
        // The glyphs themselves leave too little: the least line, centred between them, drawn over their
        // edges.
        const double mid = (ta + len - tb) / 2;
        ta = mid - least / 2;
        tb = len - mid - least / 2;
    }
    return {a + ta * u, b - tb * u};
}

void paintBond(QPainter& painter, const PaintContext& ctx, const Bond& bond,
               const std::vector<QPointF>& crossings, const std::pair<QPointF, QPointF>& ends)
{
    const Document& doc = ctx.doc;
    const DrawingStyle& style = ctx.style;
    const QPointF u = unitBetween(doc.atoms[bond.a].pos, doc.atoms[bond.b].pos);
    const QPointF n(-u.y(), u.x());
    const bool labelA = ctx.labelShown[bond.a];
    const bool labelB = ctx.labelShown[bond.b];
    const int side = bond.order == 2 ? doubleBondSide(doc, bond, ctx.bondTable) : 0;
    // Named points rather than a structured binding, which a lambda cannot capture before C++20.
    const QPointF p = ends.first;
    const QPointF q = ends.second;
    const double len = length(q - p);
    const double halfWidth = style.wedgeWidth / 2;
    const double bondLength = length(doc.atoms[bond.b].pos - doc.atoms[bond.a].pos);
    const double least = leastInkedFraction * bondLength;
    const QPen pen = painter.pen();

    switch (bond.stereo) {
    case BondStereo::Wedge: {
        const QBrush brush = painter.brush();
        painter.setBrush(QBrush(pen.color()));
        const QPolygonF triangle({p, q + halfWidth * n, q - halfWidth * n});
        const std::vector<QRectF> keepOut = wedgeKeepOut(ctx, bond, triangle.boundingRect());
        QPainterPath cut;
        if (!keepOut.empty()) {
            cut.addPolygon(triangle);
            cut.closeSubpath();
            for (const QRectF& box : keepOut) {
                QPainterPath boxPath;
                boxPath.addRect(box);
                cut = cut.subtracted(boxPath);
            }
        }
        // Glyphs crowded onto the wedge leave it whole rather than cut below what shows as a bond.
        if (keepOut.empty() || axisExtent(cut.toFillPolygon(), p, u) < least)
            painter.drawPolygon(triangle, Qt::OddEvenFill);
        else
            painter.drawPath(cut);
        painter.setBrush(brush);
        return;
    }
    case BondStereo::Hash: {
        const int k = strokeCount(std::floor(len / style.hashSpacing), 3);
        const std::vector<QRectF> keepOut =
            wedgeKeepOut(ctx, bond, QPolygonF({p, q + halfWidth * n, q - halfWidth * n}).boundingRect());
        const auto hashLines = [&](const std::vector<QRectF>& boxes) {
            std::vector<QLineF> lines;
            for (int i = 0; i <= k; ++i) {
                const double v = double(i) / k;
                const QPointF c = p + v * (q - p);
                const double h = v * halfWidth;
                for (const QLineF& piece : linePieces(QLineF(c + h * n, c - h * n), boxes))
                    lines.push_back(piece);
            }
            return lines;
        };
        std::vector<QLineF> lines = hashLines(keepOut);
        QPolygonF ends;
        for (const QLineF& line : lines)
            ends << line.p1() << line.p2();
        // Glyphs crowded onto the hash leave it whole rather than cut below what shows as a bond.
        if (axisExtent(ends, p, u) < least)
            lines = hashLines({});
        for (const QLineF& line : lines)
            painter.drawLine(line);
        return;
    }
    case BondStereo::Wavy: {
        if (bond.order == 2) {
            // A double bond of either configuration: its two lines crossed.
            const QPointF half = style.bondSpacing * internalBondLength / 2 * n;
            painter.drawLine(QLineF(p + half, q - half));
            painter.drawLine(QLineF(p - half, q + half));
            return;
        }
        const int k = strokeCount(std::round(len / waveLength), 2);
        // A long wave is stroked 16 arches at a time: the raster engine fills a stroke's outline
        // row by row across all of its edges, so one stroke of the whole wave costs the square of its arches.
        constexpr int archesPerStroke = 16;
        QPainterPath path(p);
        for (int c = 0; c < k; ++c) {
            const QPointF from = p + (double(c) / k) * (q - p);
            const QPointF to = p + (double(c + 1) / k) * (q - p);
            if (c > 0 && c % archesPerStroke == 0) {
                painter.drawPath(path);
                path = QPainterPath(from);
            }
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
    const BondLineContext line{pen, bond, style, painter, crossings, least};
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
    // The pieces between the gaps, as parameter ranges along the line.
    std::vector<std::pair<double, double>> pieces;
    double g = 0;
    double kept = 0;
    for (double t : ts) {
        // A gap that opens beyond the end leaves the line ending at its end, not past it.
        const double stop = std::min(t - e, 1.0);
        if (stop > g) {
            pieces.emplace_back(g, stop);
            kept += stop - g;
        }
        g = std::max(g, t + e);
    }
    if (ts.empty() || g < 1) {
        pieces.emplace_back(g, 1.0);
        kept += 1 - g;
    }
    // Gaps that would leave less than a bond needs to show, as crossings in a crowded layout can, leave the
    // line whole.
    if (kept * std::sqrt(len2) < line.leastLength)
        pieces = {{0.0, 1.0}};
    for (const auto& [from, to] : pieces)
        line.painter.drawLine(QLineF(start + from * d, start + to * d));
    line.painter.setPen(line.pen);
}
