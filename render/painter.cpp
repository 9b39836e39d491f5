/*
 * Paints a prepared drawing onto any QPainter in a fixed layer order, each layer drawn over the
 * ones before it. The order is coloured fills under atom polygons, bonds, aromatic circles, the
 * atom layer, arrows and free texts, then the electron, bracket, number and stereo layers.
 * paintDocument builds the PaintContext with preparePaint and hands it to paintPrepared, which
 * reads its labels, bond table, chemistry and crossings. KeptPainterState puts the caller's pen,
 * brush and hints back however paintPrepared exits.
 */
#include "render/painter.h"

#include "document/document.h"
#include "render/bond_painter.h"
#include "render/drawing_style.h"
#include "render/geometry.h"
#include "render/label_painter.h"
#include "render/paint_context.h"
#include "render/text_painting.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

constexpr double pi = 3.14159265358979323846;
// An aromatic circle's radius as a fraction of the inscribed radius of its ring.
constexpr double circleFraction = 0.62;

double length(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

// Puts back the painter's pen, brush and render hints, all that a paint changes, on every way out, an
// exception included. QPainter::save and restore would do as well, but an SVG picture writes the painter's
// whole state as a group at each of them.
struct KeptPainterState {
    explicit KeptPainterState(QPainter& painter)
        : painter(painter), pen(painter.pen()), brush(painter.brush()), hints(painter.renderHints())
    {
    }
    ~KeptPainterState()
    {
        painter.setPen(pen);
        painter.setBrush(brush);
        // setRenderHints only switches the given hints on or off, so every hint not kept is
        // cleared first and the kept ones are then set again, leaving exactly the saved set.
        painter.setRenderHints(~hints, false);
        painter.setRenderHints(hints, true);
    }
    KeptPainterState(const KeptPainterState&) = delete;
    KeptPainterState& operator=(const KeptPainterState&) = delete;
    QPainter& painter;
    QPen pen;
    QBrush brush;
    QPainter::RenderHints hints;
};

// The first bond joining atoms a and b, found through a's bonds; -1 for none.
int bondBetween(const PaintContext& ctx, int a, int b)
{
    for (int k : ctx.bondTable[a]) {
        const Bond& bond = ctx.doc.bonds[k];
        if ((bond.a == a && bond.b == b) || (bond.a == b && bond.b == a))
            return k;
    }
    return -1;
}

// Aromatic rings that get a circle: those the drawing circles unless overridden, or circles by override.
std::vector<std::vector<int>> circledRings(const PaintContext& ctx)
{
    const Document& doc = ctx.doc;
    std::vector<std::vector<int>> circled;
    for (const std::vector<int>& ring : ctx.chemistry.aromaticRings) {
        std::vector<int> sorted = ring;
        std::sort(sorted.begin(), sorted.end());
        const auto& overrides = doc.aromaticCircleOverrides;
        // The ring is sorted first so that an override matches however the ring lists its atoms;
        // the ring is circled when this differs from the drawing's default, e.g. circles on and
        // not overridden, or circles off and overridden.
        const bool overridden = std::find(overrides.begin(), overrides.end(), sorted) != overrides.end();
        if (doc.aromaticCircles != overridden)
            circled.push_back(ring);
    }
    return circled;
}

// The point d back from the end of a polyline, measured along it.
QPointF pointBack(std::vector<QPointF> line, double d)
{
    // Whole segments shorter than what remains are dropped from the end; if d exceeds the whole
    // length, the first point is returned. For example, (0,0),(10,0) with d 4.8 gives (5.2,0).
    double r = d;
    while (line.size() > 1) {
        const QPointF q = line[line.size() - 2];
        const QPointF end = line.back();
        const double len = length(end - q);
        if (len >= r)
            return end - r * (len > 1e-9 ? (end - q) / len : QPointF(1, 0));
        r -= len;
        line.pop_back();
    }
    return line.front();
}

// Cuts d off the end of a polyline, keeping at least two points 0.01 apart at the end.
void shortenEnd(std::vector<QPointF>& line, double d)
{
    double r = d;
    // For example, (0,0),(3,0),(10,0) with d 4.2 keeps all three points and moves the end to
    // (5.8,0). The end never passes within 0.01 of the point before it, and the line needs at
    // least two points.
    while (line.size() > 2 && length(line.back() - line[line.size() - 2]) <= r) {
        r -= length(line.back() - line[line.size() - 2]);
        line.pop_back();
    }
    const QPointF q = line[line.size() - 2];
    QPointF& end = line.back();
    const double len = length(end - q);
    const QPointF towards = len > 1e-9 ? (q - end) / len : QPointF(1, 0);
    end += std::min(len - 0.01, r) * towards;
}

void paintArrow(QPainter& painter, const Arrow& arrow)
{
    // Kinds from Line on, in the enum's order, are drawn whole as the path arrowPath gives.
    if (arrow.kind >= ArrowKind::Line) {
        painter.drawPath(arrowPath(arrow));
        return;
    }
    const QPointF s = arrow.start;
    const QPointF e = arrow.end;
    const double len = length(e - s);
    const QPointF u = len > 1e-9 ? (e - s) / len : QPointF(1, 0);
    const QPointF n(-u.y(), u.x());
    // The offset that sets the two shafts of a retro or equilibrium arrow 1.6 either side of the
    // axis.
    const QPointF o = 1.6 * n;

    switch (arrow.kind) {
    case ArrowKind::Retro: {
        // The shafts stop 4.4 before the tip, inside the open head, whose arms start 6 back and
        // 3.8 either side of the axis.
        const QPointF shaftEnd = e - 6 * u + 1.6 * u;
        painter.drawLine(QLineF(s + o, shaftEnd + o));
        painter.drawLine(QLineF(s - o, shaftEnd - o));
        const QPointF head[] = {e - 6 * u + 3.8 * n, e, e - 6 * u - 3.8 * n};
        painter.drawPolyline(head, 3);
        return;
    }
    case ArrowKind::Equilibrium:
        painter.drawLine(QLineF(s - o, e - o - 4.8 * u));
        drawArrowHead(painter, -1, e - o, u);
        painter.drawLine(QLineF(e + o, s + o + 4.8 * u));
        drawArrowHead(painter, -1, s + o, -u);
        return;
    default:
        break;
    }

    std::vector<QPointF> line = arrowPolyline(arrow);
    const bool resonance = arrow.kind == ArrowKind::Resonance;
    const QPointF last = line.back();
    // The head directions come from the last 4.8 of the line before it is cut 4.2 at each headed
    // end.
    const QPointF back = pointBack(line, 4.8);
    const QPointF first = line.front();
    const QPointF ahead =
        resonance ? pointBack(std::vector<QPointF>(line.rbegin(), line.rend()), 4.8) : first;
    shortenEnd(line, 4.2);
    if (resonance) {
        std::reverse(line.begin(), line.end());
        shortenEnd(line, 4.2);
    }
    painter.drawPolyline(line.data(), int(line.size()));
    // Only a fishhook takes a side: -1 when its bend is zero or positive, 1 otherwise.
    const int side = arrow.kind != ArrowKind::Fishhook ? 0 : arrow.bend >= 0 ? -1 : 1;
    drawArrowHead(painter, side, e, last - back);
    if (resonance)
        drawArrowHead(painter, 0, s, first - ahead);
}

} // namespace

void paintDocument(QPainter& painter, const Document& doc, const RenderStyle& render)
{
    const DrawingStyle& style = drawingStyle(doc.style);
    paintPrepared(painter, preparePaint(doc, render.lineWidth > 0 ? render.lineWidth : style.lineWidth),
                  render);
}

void paintPrepared(QPainter& painter, const PaintContext& ctx, const RenderStyle& render)
{
    const Document& doc = ctx.doc;
    const double lineWidth = ctx.lineWidth;
    const KeptPainterState kept(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // Fills come first so that bonds and labels paint over them; odd-even filling leaves the
    // overlaps of a self-crossing polygon empty.
    for (const Fill& fill : doc.fills) {
        QPolygonF polygon;
        for (int atom : fill.atoms)
            polygon << doc.atoms[atom].pos;
        painter.setBrush(fill.color);
        painter.drawPolygon(polygon, Qt::OddEvenFill);
    }
    painter.setBrush(Qt::NoBrush);

    const std::vector<std::vector<int>> rings = circledRings(ctx);
    std::set<int> ringBonds;
    for (const std::vector<int>& ring : rings) {
        for (size_t i = 0; i < ring.size(); ++i)
            ringBonds.insert(bondBetween(ctx, ring[i], ring[(i + 1) % ring.size()]));
    }

    // A paint past the crossing search's budget stays bounded, drawing no gaps.
    const std::vector<std::vector<QPointF>> noCrossings(doc.bonds.size());
    // Crossings are indexed by bond; without them each bond gets an empty list.
    const std::vector<std::vector<QPointF>>& crossings = ctx.crossings ? *ctx.crossings : noCrossings;
    for (size_t i = 0; i < doc.bonds.size(); ++i) {
        const Bond& bond = doc.bonds[i];
        painter.setPen(solidPen(ownColor(bond.color, render.ink), lineWidth, Qt::RoundCap, Qt::RoundJoin));
        // Only non-stereo double bonds of a circled ring are drawn single, with their ends worked
        // out again from that single bond.
        if (bond.order == 2 && bond.stereo == BondStereo::None && ringBonds.count(int(i))) {
            // A double bond of a circled ring is drawn as a single one, which ends where a single one would.
            Bond single = bond;
            single.order = 1;
            paintBond(painter, ctx, single, crossings[i],
                      bondEnds(ctx, ctx.labels.atoms, single, paintedBands(ctx, single)));
        } else {
            paintBond(painter, ctx, bond, crossings[i], ctx.labels.bondEnds[i]);
        }
    }

    // Circles are drawn in the ink, not in any bond's colour.
    painter.setPen(solidPen(render.ink, lineWidth, Qt::SquareCap, Qt::BevelJoin));
    for (const std::vector<int>& ring : rings) {
        const int k = int(ring.size());
        QPointF centre;
        for (int atom : ring)
            centre += doc.atoms[atom].pos;
        centre /= k;
        // The inscribed radius of a regular k-gon of side L is L / (2 tan(pi/k)); for a hexagon
        // this is 0.866 L, so the circle's radius is about 0.54 L.
        const double radius = internalBondLength / (2 * std::tan(pi / k)) * circleFraction;
        painter.drawEllipse(centre, radius, radius);
    }

    paintAtomLayer(painter, ctx, render);

    for (const Arrow& arrow : doc.arrows) {
        QPen pen = solidPen(ownColor(arrow.color, render.ink), lineWidth, Qt::FlatCap, Qt::MiterJoin);
        // Qt measures a dash pattern in pen widths, so the dashes scale with the line width.
        if (arrow.dashed)
            pen.setDashPattern({3, 2.5});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        paintArrow(painter, arrow);
    }

    for (size_t i = 0; i < doc.texts.size(); ++i) {
        const QBrush brush(ownColor(doc.texts[i].color, render.ink));
        for (const QPainterPath& line : ctx.labels.texts[i]) {
            // Empty text lines are skipped; fillOutlines sets the pen to none and the brush to the
            // text's colour.
            if (!line.isEmpty())
                fillOutlines(painter, line, brush);
        }
    }

    // These layers come after the texts, so they paint over everything before them.
    paintElectronLayer(painter, ctx, render);
    paintBracketLayer(painter, ctx, render);
    paintNumberLayer(painter, ctx, render);
    paintStereoLayer(painter, ctx, render);
}
