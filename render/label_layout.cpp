#include "render/label_layout.h"

#include "chem/elements.h"
#include "document/document.h"
#include "render/bond_painter.h"
#include "render/clearance.h"
#include "render/drawing_style.h"
#include "render/geometry.h"
#include "render/paint_context.h"
#include "render/text_painting.h"

#include <QFontMetricsF>
#include <QPolygonF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

constexpr double pi = 3.14159265358979323846;

// Distances tied to the bonds are fractions of the internal bond length, so marks keep their place relative
// to the bonds whatever the style prints.

// A neighbour closer than this in x or y does not count as lying to that side.
constexpr double sideThreshold = 0.3 * internalBondLength;
// Electrons stand this far from the atom's centre: beyond a label, or close to a bare vertex.
constexpr double labelledElectronDistance = 0.66 * internalBondLength;
constexpr double vertexElectronDistance = 0.3 * internalBondLength;
// A partial charge is centred this much beyond its electron distance.
constexpr double partialBeyond = 2.5;
// Half the distance between the two dots of a lone pair.
constexpr double lonePairHalfSpacing = 1.6;
// Brackets stand off their atoms sideways and vertically; ticks and bows in proportion.
constexpr double bracketSideMargin = 0.55 * internalBondLength;
constexpr double bracketVerticalMargin = 0.6 * internalBondLength;
constexpr double bracketTick = 0.2 * internalBondLength;
constexpr double bracketBow = 0.12 * internalBondLength;
// The bracket label's baseline starts this far right of and below the bracket's lower right corner.
constexpr QPointF bracketLabelOffset(1.5, 1);
// Atom and map numbers stand off a label, or closer to a bare vertex.
constexpr double labelledNumberDistance = 0.8 * internalBondLength;
constexpr double vertexNumberDistance = 0.4 * internalBondLength;
// Stereo labels stand off their atom along its free direction, or off their bond's midpoint.
constexpr double atomStereoDistance = 0.55 * internalBondLength;
constexpr double bondStereoDistance = 0.45 * internalBondLength;
// The charge of a bare vertex has its baseline start here, up and to the right of the vertex.
constexpr QPointF vertexChargeOffset(2, -3);
// Heights in cap heights of the label font: hydrogens above or below the symbol, subscript drop, charge rise.
constexpr double hydrogenRise = 1.35;
constexpr double subscriptDrop = 0.35;
constexpr double chargeRise = 0.7;
// Space between two placed marks, and between brackets and the marks of the atoms they enclose.
constexpr double markClearance = 0.03 * internalBondLength;
constexpr double bracketClearance = 0.1 * internalBondLength;
// When a place is taken, a mark moves outwards by this step, at most this many times.
constexpr double stepOut = 0.1 * internalBondLength;
constexpr int farthestStep = 8;
// A number or stereo label reads as its atom's while it is at most this many times farther from it than from
// a neighbour, as in the angle between two bonds; a charge must be nearer to its atom than to any neighbour.
constexpr double annotationSlack = 1.35;
// The charge of a bare vertex is at most this many times farther from the vertex than from its bonds, and it
// moves no nearer to the vertex than this when its places are taken.
constexpr double vertexSlack = 1.35;
constexpr double nearestToVertex = 0.25 * internalBondLength;
// A charge at the end of a chain stands off the line of its bond by this angle.
constexpr double chargeTurn = pi / 3;
// Valence-error ring round a bare vertex.
constexpr double errorRingRadius = 3;

const QString minusSign = QStringLiteral("\u2212");

QFont italic(QFont font)
{
    font.setItalic(true);
    return font;
}

// The label font at the factors the decorations use, with their metrics, and the paint's store of shaped
// texts.
struct Fonts {
    Fonts(const DrawingStyle& style, TextShapes& shapes)
        : f1(labelFont(style, 1)), f07(labelFont(style, 0.7)), f06(labelFont(style, 0.6)),
          italic07(italic(f07)), m1(f1), m07(f07), m06(f06), mItalic07(italic07), shapes(shapes)
    {
    }
    // Glyphs of text in one of the fonts, baseline starting at origin.
    Glyphs glyphsAt(const QString& text, const QFont& font, QPointF origin) const
    {
        Glyphs glyphs;
        glyphs.path = shapes.path(text, font, origin);
        glyphs.box = glyphs.path.boundingRect();
        return glyphs;
    }
    double advance(const QString& text, const QFont& font) const { return shapes.advance(text, font); }
    // Text of a decoration centred on the origin: its advance centred horizontally, its cap height
    // vertically.
    Glyphs centred(const QString& text, const QFont& font, const QFontMetricsF& metrics) const
    {
        return glyphsAt(text, font, QPointF(-advance(text, font) / 2, metrics.capHeight() / 2));
    }
    QFont f1, f07, f06, italic07;
    QFontMetricsF m1, m07, m06, mItalic07;
    TextShapes& shapes;
};

Glyphs moved(const Glyphs& glyphs, QPointF by)
{
    return {glyphs.path.translated(by), glyphs.box.translated(by)};
}

QPointF unit(double angle)
{
    return QPointF(std::cos(angle), std::sin(angle));
}

// Angles of the bonds around an atom, in neighbour order.
std::vector<double> neighbourAngles(const PaintContext& ctx, int atom)
{
    const QPointF a = ctx.doc.atoms[atom].pos;
    std::vector<double> angles;
    for (int n : neighborsVia(ctx.doc, ctx.bondTable, atom)) {
        const QPointF d = ctx.doc.atoms[n].pos - a;
        angles.push_back(std::atan2(d.y(), d.x()));
    }
    return angles;
}

// Gaps (start, width) between sorted angles, the wrap-around gap last.
std::vector<std::pair<double, double>> angleGaps(const std::vector<double>& sorted)
{
    std::vector<std::pair<double, double>> gaps;
    for (size_t k = 0; k < sorted.size(); ++k) {
        const double next = k + 1 < sorted.size() ? sorted[k + 1] : sorted.front() + 2 * pi;
        gaps.emplace_back(sorted[k], next - sorted[k]);
    }
    return gaps;
}

// Directions into the free angles round an atom, widest gap first, then every sixteenth of a turn for crowded
// places.
std::vector<QPointF> freeDirections(std::vector<double> occupied)
{
    std::vector<QPointF> directions;
    if (!occupied.empty()) {
        std::sort(occupied.begin(), occupied.end());
        auto gaps = angleGaps(occupied);
        std::stable_sort(gaps.begin(), gaps.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        for (const auto& [start, width] : gaps)
            directions.push_back(unit(start + width / 2));
    }
    for (int k = 0; k < 16; ++k)
        directions.push_back(unit(-pi / 2 + k * pi / 8));
    return directions;
}

// How far along direction a box moves, step by step, to stand free; not at all when it never does.
QPointF pushedOut(const Clearance& clearance, const QRectF& box, QPointF direction)
{
    for (int step = 0; step <= farthestStep; ++step) {
        const QPointF shift = step * stepOut * direction;
        if (clearance.isFree(box.translated(shift)))
            return shift;
    }
    return QPointF(0, 0);
}

// The atom a mark belongs to (or -1 for none) and how a place is judged to read as that atom's.
struct Owner {
    int atom = -1;
    double slack = 1;            // how many times farther from the atom than from a neighbour the mark may be
    bool trustPreferred = false; // whether the preferred place needs only to be free
    bool vertex = false;         // whether the atom is a bare vertex, which the mark must sit at
};

// Whether a mark centred on point reads as its owner's. A mark of a bare vertex must also be about as near to
// the vertex as to any of its bonds, or it reads as the bond's.
bool readsAsOwn(const PaintContext& ctx, const Owner& owner, QPointF point)
{
    if (owner.atom < 0)
        return true;
    const QPointF a = ctx.doc.atoms[owner.atom].pos;
    const double own = std::hypot(point.x() - a.x(), point.y() - a.y());
    for (int n : neighborsVia(ctx.doc, ctx.bondTable, owner.atom)) {
        const QPointF p = ctx.doc.atoms[n].pos;
        if (owner.slack * std::hypot(point.x() - p.x(), point.y() - p.y()) < own)
            return false;
        if (owner.vertex && vertexSlack * distanceToRect(QLineF(a, p), QRectF(point, QSizeF(0, 0))) < own)
            return false;
    }
    return true;
}

// A mark centred on a point at a distance along a direction from centre: the first free place, direction by
// direction and then farther out, that reads as its owner's.
std::optional<Glyphs> placeAround(const PaintContext& ctx, const Clearance& clearance, const Glyphs& centred,
                                  QPointF centre, double distance, const std::vector<QPointF>& directions,
                                  const Owner& owner)
{
    for (int step = 0; step <= farthestStep; ++step) {
        for (size_t k = 0; k < directions.size(); ++k) {
            const QPointF at = centre + (distance + step * stepOut) * directions[k];
            const QRectF box = centred.box.translated(at);
            const bool preferred = owner.trustPreferred && step == 0 && k == 0;
            if (clearance.isFree(box) && (preferred || readsAsOwn(ctx, owner, box.center())))
                return moved(centred, at);
        }
    }
    return std::nullopt;
}

// Directions from an atom to its hydrogens and to its charge, where it shows them, for the marks placed later
// to keep out of.
struct TakenAngles {
    std::optional<double> hydrogens;
    std::optional<double> charge;
};

// The angles round an atom taken by its bonds, its hydrogens and its charge (when the charge is to count).
std::vector<double> occupiedAngles(const PaintContext& ctx, int atom, const TakenAngles& taken,
                                   bool withCharge = true)
{
    std::vector<double> angles = neighbourAngles(ctx, atom);
    if (taken.hydrogens)
        angles.push_back(*taken.hydrogens);
    if (withCharge && taken.charge)
        angles.push_back(*taken.charge);
    return angles;
}

// Where the hydrogens stand: on the far side from the bonds, or above or below a symbol between two bonds.
double hydrogenAngle(const NeighbourSides& sides, bool below)
{
    if (sides.flanked)
        return below ? pi / 2 : -pi / 2;
    return sides.reversed ? pi : 0;
}

// Where an atom's charge may go: the preferred place first, then upper left, lower right, lower left, above
// and below, mirrored about the label's run of symbol and hydrogens (or about a bare vertex).
struct ChargeAnchor {
    QPointF origin;     // baseline start of the preferred place, upper right
    double mirrorX = 0; // vertical axis of the left places
    double mirrorY = 0; // horizontal axis of the lower places
    QRectF core;        // label glyphs that the places above and below clear; a point for a bare vertex
    double coreGap = 0; // space between the core and a place above or below it
    bool drawn = false;
    bool vertex = false; // a bare vertex rather than a label
};

struct ChargePlace {
    Glyphs glyphs;
    double angle = -pi / 4; // direction of the place from the atom, for the electrons to avoid
};

ChargePlace placeCharge(const PaintContext& ctx, const Clearance& clearance, int atom,
                        const TakenAngles& taken, const ChargeAnchor& anchor, const QString& text,
                        const Fonts& fonts)
{
    const QPointF a = ctx.doc.atoms[atom].pos;
    const Glyphs preferred = fonts.glyphsAt(text, fonts.f07, anchor.origin);
    const QRectF& b = preferred.box;
    const double left = 2 * anchor.mirrorX - b.right() - b.left();
    const double low = 2 * anchor.mirrorY - b.bottom() - b.top();
    const double centre = a.x() - b.center().x();
    const double above = anchor.core.top() - anchor.coreGap - b.bottom();
    const double below = anchor.core.bottom() + anchor.coreGap - b.top();
    struct Place {
        QPointF shift;
        double angle;
    };
    std::vector<Place> places = {
        {QPointF(0, 0), -pi / 4},         {QPointF(left, 0), -3 * pi / 4},   {QPointF(0, low), pi / 4},
        {QPointF(left, low), 3 * pi / 4}, {QPointF(centre, above), -pi / 2}, {QPointF(centre, below), pi / 2},
    };
    const std::vector<int> around = neighborsVia(ctx.doc, ctx.bondTable, atom);
    if (anchor.vertex && around.size() == 1) {
        // The end of a chain: next best, the charge close beside the vertex, clear of the bond's cap, turned
        // off the bond's line (so it does not read as a dash that continues the bond), upwards first.
        const QPointF d = a - ctx.doc.atoms[around.front()].pos;
        const double away = std::atan2(d.y(), d.x());
        std::vector<Place> ends;
        for (double turn : {chargeTurn, -chargeTurn}) {
            const QPointF u = unit(away + turn);
            const double support = std::abs(u.x()) * b.width() / 2 + std::abs(u.y()) * b.height() / 2;
            const QPointF at = a + (support + ctx.lineWidth / 2 + lineClearance + markClearance) * u;
            ends.push_back({at - b.center(), away + turn});
        }
        const double rise = ends[0].shift.y() - ends[1].shift.y();
        if (rise > 1e-6 || (rise > -1e-6 && ends[1].shift.x() > ends[0].shift.x()))
            std::swap(ends[0], ends[1]);
        places.insert(places.begin() + 1, ends.begin(), ends.end());
    }
    // The places round the label are laid out against its own glyphs, which they need only not overlap; round
    // a bare vertex they must also read as the vertex's.
    const Owner owner{atom, 1, false, anchor.vertex};
    for (const auto& place : places) {
        const QRectF box = b.translated(place.shift);
        if (clearance.isFree(box, atom) && (!anchor.vertex || readsAsOwn(ctx, owner, box.center())))
            return {moved(preferred, place.shift), place.angle};
    }
    // Crowded round the label, or no place at the vertex: the free angles round the atom, from as near as the
    // preferred place (or close to the vertex) and farther.
    const QPointF offset = b.center() - a;
    const double distance = anchor.vertex ? nearestToVertex : std::hypot(offset.x(), offset.y());
    const Glyphs centred = moved(preferred, -b.center());
    const std::vector<QPointF> directions = freeDirections(occupiedAngles(ctx, atom, taken, false));
    if (const auto placed = placeAround(ctx, clearance, centred, a, distance, directions, owner)) {
        const QPointF d = placed->box.center() - a;
        return {*placed, std::atan2(d.y(), d.x())};
    }
    return {preferred, -pi / 4};
}

// Lays out a custom label as typed, or reversed to read towards its bond.
Glyphs customLabel(const PaintContext& ctx, int atom, const Fonts& fonts)
{
    const Atom& a = ctx.doc.atoms[atom];
    const bool reversed = neighbourSides(ctx.doc, ctx.bondTable, atom).reversed;
    const QString text = reversed ? labelReversals().value(a.label, a.label) : a.label;
    Text record;
    record.pos = QPointF(0, a.pos.y() + fonts.m1.capHeight() / 2);
    record.text = text;
    const QPainterPath path = textPath(record, ctx.style, fonts.shapes);
    const double shift =
        reversed ? a.pos.x() + fonts.advance(text.back(), fonts.f1) / 2 - path.boundingRect().right()
                 : a.pos.x() - fonts.advance(text.front(), fonts.f1) / 2;
    Glyphs glyphs;
    glyphs.path = path.translated(shift, 0);
    glyphs.box = glyphs.path.boundingRect();
    return glyphs;
}

// Where an element symbol goes: its advance centred on the atom, its cap height centred vertically.
struct SymbolPlace {
    QString text;
    double x0;    // baseline start
    double width; // advance
    double base;  // baseline
};

SymbolPlace symbolPlace(const Atom& a, const Fonts& fonts)
{
    // An atomic number outside the periodic table shows as "?".
    const QString symbol = QString::fromStdString(chem::symbol(a.z));
    const double w = fonts.advance(symbol, fonts.f1);
    return {symbol, a.pos.x() - w / 2, w, a.pos.y() + fonts.m1.capHeight() / 2};
}

// Whether a hydride stands alone written hydrogens first, as H2O, HCl and H2S are printed: the hydrides of
// the chalcogens and halogens, though not hydroxide, which is printed OH-. Those of other elements keep their
// hydrogens after the symbol (NH3, CH4, PH3).
bool hydrogensFirst(const Atom& a, int hydrogens, bool alone)
{
    static constexpr int chalcogensAndHalogens[] = {8, 9, 16, 17, 34, 35, 52, 53, 84, 85};
    const bool hydroxide = a.z == 8 && hydrogens == 1 && a.charge < 0;
    return alone && !hydroxide &&
           std::find(std::begin(chalcogensAndHalogens), std::end(chalcogensAndHalogens), a.z) !=
               std::end(chalcogensAndHalogens);
}

// Lays out the hydrogens of an element label after its symbol; returns where its charge may go. They stand on
// the side that the neighbours leave free, or on the opposite side when a bond or another label takes that
// place.
ChargeAnchor elementHydrogens(const PaintContext& ctx, int atom, const Fonts& fonts, const Clearance& crowd,
                              std::vector<Glyphs>& label, TakenAngles& taken)
{
    const Atom& a = ctx.doc.atoms[atom];
    const double cap = fonts.m1.capHeight();
    const SymbolPlace symbol = symbolPlace(a, fonts);
    double left = symbol.x0;
    double right = symbol.x0 + symbol.width;

    const int hydrogens = ctx.doc.hideImplicitH ? 0 : ctx.chemistry.atoms[atom].implicitHs;
    if (hydrogens >= 1) {
        const NeighbourSides sides = neighbourSides(ctx.doc, ctx.bondTable, atom);
        const QString count = hydrogens == 1 ? QString() : QString::number(hydrogens);
        const double wH = fonts.advance(QStringLiteral("H"), fonts.f1);
        const double wN = fonts.advance(count, fonts.f07);
        struct Place {
            std::vector<Glyphs> glyphs;
            double angle;
        };
        const auto placeAt = [&](double xH, double yH, double angle) {
            Place place{{fonts.glyphsAt(QStringLiteral("H"), fonts.f1, QPointF(xH, yH))}, angle};
            if (!count.isEmpty())
                place.glyphs.push_back(
                    fonts.glyphsAt(count, fonts.f07, QPointF(xH + wH, yH + subscriptDrop * cap)));
            return place;
        };
        // The neighbours' choice first, then the opposite side, then the other two sides.
        const double xMid = a.pos.x() - (wH + wN) / 2;
        const Place above = placeAt(xMid, symbol.base - hydrogenRise * cap, -pi / 2);
        const Place below = placeAt(xMid, symbol.base + hydrogenRise * cap, pi / 2);
        const Place onLeft = placeAt(symbol.x0 - wH - wN, symbol.base, pi);
        const Place onRight = placeAt(right, symbol.base, 0);
        std::vector<const Place*> places;
        if (hydrogensFirst(a, hydrogens, ctx.bondTable[atom].empty()))
            places = {&onLeft, &onRight, &above, &below};
        else if (sides.flanked)
            places = sides.above ? std::vector{&below, &above, &onRight, &onLeft}
                                 : std::vector{&above, &below, &onRight, &onLeft};
        else
            places = sides.reversed ? std::vector{&onLeft, &onRight, &above, &below}
                                    : std::vector{&onRight, &onLeft, &above, &below};
        const auto isFree = [&](const Place* place) {
            return std::all_of(place->glyphs.begin(), place->glyphs.end(),
                               [&](const Glyphs& g) { return crowd.isFree(g.box, atom); });
        };
        const auto found = std::find_if(places.begin(), places.end(), isFree);
        const Place& chosen = found != places.end() ? **found : *places.front();
        if (chosen.angle == pi)
            left = symbol.x0 - wH - wN;
        else if (chosen.angle == 0)
            right += wH + wN;
        label.insert(label.end(), chosen.glyphs.begin(), chosen.glyphs.end());
        taken.hydrogens = chosen.angle;
    }
    QRectF core;
    for (const Glyphs& glyphs : label)
        core = core.united(glyphs.box);
    return {QPointF(right, symbol.base - chargeRise * cap),
            (left + right) / 2,
            a.pos.y(),
            core,
            lineClearance,
            true};
}

// The charge of an atom without a label, up and to the right of its vertex unless a bond is there.
ChargeAnchor vertexCharge(const Atom& a, const Fonts& fonts)
{
    const Glyphs preferred = fonts.glyphsAt(chargeText(a.charge), fonts.f07, a.pos + vertexChargeOffset);
    return {a.pos + vertexChargeOffset,         a.pos.x(), a.pos.y(), QRectF(a.pos, QSizeF(0, 0)),
            a.pos.y() - preferred.box.bottom(), true,      true};
}

// Files every line of every bond where it is drawn, stopped at the labels laid out so far; returns where each
// bond's lines start and end.
std::vector<std::pair<QPointF, QPointF>> fileBonds(const PaintContext& ctx,
                                                   const std::vector<AtomMarks>& labels, Clearance& clearance)
{
    std::vector<std::pair<QPointF, QPointF>> ends;
    ends.reserve(ctx.doc.bonds.size());
    for (const Bond& bond : ctx.doc.bonds) {
        const QPointF p = ctx.doc.atoms[bond.a].pos;
        const QPointF q = ctx.doc.atoms[bond.b].pos;
        const double len = std::hypot(q.x() - p.x(), q.y() - p.y());
        const QPointF u = len > 1e-9 ? (q - p) / len : QPointF(1, 0);
        const QPointF n(-u.y(), u.x());
        const std::vector<BondBand> bands = paintedBands(ctx, bond);
        ends.push_back(bondEnds(ctx, labels, bond, bands));
        const auto [start, end] = ends.back();
        const double stroke = ctx.lineWidth / 2;
        for (const BondBand& band : bands) {
            const QPointF from = start + band.offset * n;
            const QPointF to = end + band.offset * n;
            if (band.halfWidthA == band.halfWidthB) {
                clearance.addLine(QLineF(from, to), band.halfWidthA);
                continue;
            }
            // A wedge widens along the bond: its edges and lines between them, no farther apart than a dot.
            for (double k : {-1.0, -0.5, 0.0, 0.5, 1.0})
                clearance.addLine(QLineF(from + k * (band.halfWidthA - stroke) * n,
                                         to + k * (band.halfWidthB - stroke) * n),
                                  stroke);
        }
    }
    return ends;
}

void layoutAtoms(const PaintContext& ctx, const Fonts& fonts, Clearance& clearance, LabelLayout& layout,
                 std::vector<TakenAngles>& taken)
{
    const int count = int(ctx.doc.atoms.size());
    // Symbols and custom labels first; then the hydrogens, clear of the bonds (stopped at the symbols) and of
    // the other labels.
    Clearance crowd(lineClearance, markClearance);
    for (int i = 0; i < count; ++i) {
        const Atom& a = ctx.doc.atoms[i];
        if (ctx.labelShown[i] && !a.label.isEmpty()) {
            layout.atoms[i].label.push_back(customLabel(ctx, i, fonts));
        } else if (ctx.labelShown[i]) {
            const SymbolPlace symbol = symbolPlace(a, fonts);
            layout.atoms[i].label.push_back(
                fonts.glyphsAt(symbol.text, fonts.f1, QPointF(symbol.x0, symbol.base)));
        }
        for (const Glyphs& glyphs : layout.atoms[i].label)
            crowd.addBox(glyphs.box, i);
    }
    fileBonds(ctx, layout.atoms, crowd);
    std::vector<ChargeAnchor> anchors(count);
    for (int i = 0; i < count; ++i) {
        const Atom& a = ctx.doc.atoms[i];
        AtomMarks& marks = layout.atoms[i];
        if (ctx.labelShown[i] && !a.label.isEmpty()) {
            // A custom label shows neither hydrogens nor charge, but its electrons still keep out of their
            // way.
            if (ctx.chemistry.atoms[i].implicitHs != 0 && !ctx.doc.hideImplicitH) {
                const NeighbourSides sides = neighbourSides(ctx.doc, ctx.bondTable, i);
                taken[i].hydrogens = hydrogenAngle(sides, sides.above);
            }
            if (a.charge != 0)
                taken[i].charge = -pi / 4;
        } else if (ctx.labelShown[i]) {
            anchors[i] = elementHydrogens(ctx, i, fonts, crowd, marks.label, taken[i]);
            for (size_t k = 1; k < marks.label.size(); ++k)
                crowd.addBox(marks.label[k].box, i);
        } else {
            if (a.charge != 0)
                anchors[i] = vertexCharge(a, fonts);
            if (ctx.chemistry.atoms[i].valenceError) {
                marks.errorRing = QRectF(a.pos - QPointF(errorRingRadius, errorRingRadius),
                                         QSizeF(2 * errorRingRadius, 2 * errorRingRadius));
                clearance.addBox(marks.errorRing, i);
            }
        }
        for (const Glyphs& glyphs : marks.label)
            clearance.addBox(glyphs.box, i);
    }
    // The bonds stop at the labels; the charges go once every label and bond stands, clear of all of them.
    layout.bondEnds = fileBonds(ctx, layout.atoms, clearance);
    for (int i = 0; i < count; ++i) {
        const Atom& a = ctx.doc.atoms[i];
        if (a.charge == 0 || !anchors[i].drawn)
            continue;
        const ChargePlace place =
            placeCharge(ctx, clearance, i, taken[i], anchors[i], chargeText(a.charge), fonts);
        layout.atoms[i].charge = place.glyphs;
        taken[i].charge = place.angle;
        clearance.addBox(place.glyphs.box);
    }
    // The ends of bonds whose atoms now show a charge, which the bond may stop at too.
    for (size_t k = 0; k < ctx.doc.bonds.size(); ++k) {
        const Bond& bond = ctx.doc.bonds[k];
        if (layout.atoms[bond.a].charge.box.isNull() && layout.atoms[bond.b].charge.box.isNull())
            continue;
        layout.bondEnds[k] = bondEnds(ctx, layout.atoms, bond, paintedBands(ctx, bond));
    }
}

void layoutElectrons(const PaintContext& ctx, const Fonts& fonts, Clearance& clearance,
                     const std::vector<TakenAngles>& taken, LabelLayout& layout)
{
    const double dot = 0.9 * ctx.lineWidth + 0.4;
    const auto dotAt = [&](QPointF c) { return QRectF(c - QPointF(dot, dot), QSizeF(2 * dot, 2 * dot)); };
    for (int i = 0; i < int(ctx.doc.atoms.size()); ++i) {
        const Atom& a = ctx.doc.atoms[i];
        // Counts outside their ranges draw nothing rather than run past the directions.
        const int radicals = std::max(a.radicals, 0);
        const int lonePairs = std::max(a.lonePairs, 0);
        const int count = (a.partial != 0 ? 1 : 0) + lonePairs + radicals;
        if (count <= 0)
            continue;

        std::vector<double> angles = occupiedAngles(ctx, i, taken[i]);
        std::vector<QPointF> directions;
        if (angles.empty()) {
            directions.emplace_back(0, -1);
            angles.push_back(-pi / 2);
        }
        std::sort(angles.begin(), angles.end());
        std::vector<std::pair<double, double>> gaps = angleGaps(angles);
        while (int(directions.size()) < count) {
            size_t widest = 0;
            for (size_t k = 1; k < gaps.size(); ++k) {
                if (gaps[k].second > gaps[widest].second)
                    widest = k;
            }
            const double half = gaps[widest].second / 2;
            const double mid = gaps[widest].first + half;
            directions.push_back(unit(mid));
            gaps[widest].second = half;
            gaps.emplace_back(mid, half);
        }

        const double r = ctx.labelShown[i] ? labelledElectronDistance : vertexElectronDistance;
        ElectronMarks& marks = layout.electrons[i];
        // Each radical, lone pair or partial charge moves out along its direction until it stands clear.
        const auto placeGroup = [&](std::vector<QRectF> boxes, QPointF d) {
            QRectF group;
            for (const QRectF& box : boxes)
                group = group.united(box);
            const QPointF shift = pushedOut(clearance, group, d);
            clearance.addBox(group.translated(shift));
            return shift;
        };
        size_t next = 0;
        for (int k = 0; k < radicals; ++k) {
            const QPointF d = directions[next++];
            const QRectF box = dotAt(a.pos + r * d);
            marks.dots.push_back(box.translated(placeGroup({box}, d)));
        }
        for (int k = 0; k < lonePairs; ++k) {
            const QPointF d = directions[next++];
            const QPointF across(d.y(), -d.x());
            const QRectF first = dotAt(a.pos + r * d + lonePairHalfSpacing * across);
            const QRectF second = dotAt(a.pos + r * d - lonePairHalfSpacing * across);
            const QPointF shift = placeGroup({first, second}, d);
            marks.dots.push_back(first.translated(shift));
            marks.dots.push_back(second.translated(shift));
        }
        if (a.partial != 0) {
            const QPointF d = directions[next];
            const QString text =
                a.partial > 0 ? QStringLiteral("\u03B4+") : QStringLiteral("\u03B4") + minusSign;
            const Glyphs centred = fonts.centred(text, fonts.f07, fonts.m07);
            const Glyphs at = moved(centred, a.pos + (r + partialBeyond) * d);
            marks.partial = moved(at, placeGroup({at.box}, d));
        }
    }
}

void addPolyline(Clearance& clearance, const std::vector<QPointF>& points, double halfWidth)
{
    for (size_t k = 1; k < points.size(); ++k)
        clearance.addLine(QLineF(points[k - 1], points[k]), halfWidth);
}

void layoutBrackets(const PaintContext& ctx, const Fonts& fonts, Clearance& clearance, LabelLayout& layout)
{
    const double reach = ctx.lineWidth / 2 + bracketClearance;
    for (const Bracket& bracket : ctx.doc.brackets) {
        QPolygonF points;
        QRectF marks;
        for (int atom : bracket.atoms) {
            points << ctx.doc.atoms[atom].pos;
            for (const Glyphs& glyphs : layout.atoms[atom].label)
                marks = marks.united(glyphs.box);
            marks = marks.united(layout.atoms[atom].charge.box);
            for (const QRectF& dot : layout.electrons[atom].dots)
                marks = marks.united(dot);
            marks = marks.united(layout.electrons[atom].partial.box);
        }
        const QRectF box = points.boundingRect();
        // The brackets keep their distance from the atoms and stand clear of every mark of the atoms inside.
        double l = box.left() - bracketSideMargin;
        double r = box.right() + bracketSideMargin;
        double t = box.top() - bracketVerticalMargin;
        double b = box.bottom() + bracketVerticalMargin;
        if (!marks.isNull()) {
            // A round bracket bows in to its ticks at both ends: the sides keep a tick more.
            l = std::min(l, marks.left() - reach - bracketTick);
            r = std::max(r, marks.right() + reach + bracketTick);
            t = std::min(t, marks.top() - reach);
            b = std::max(b, marks.bottom() + reach);
        }
        const double m = (t + b) / 2;
        // One half of the pair: x is its outer edge, inward +1 or -1 the way its ticks point.
        const auto half = [&](double x, double inward) {
            const QPointF top(x + inward * bracketTick, t);
            const QPointF bottom(x + inward * bracketTick, b);
            QPainterPath path(top);
            if (bracket.square) {
                path.lineTo(x, t);
                path.lineTo(x, b);
                path.lineTo(bottom);
                addPolyline(clearance, {top, QPointF(x, t), QPointF(x, b), bottom}, ctx.lineWidth / 2);
            } else {
                const QPointF control(x - inward * bracketBow, m);
                path.quadTo(control, bottom);
                addPolyline(clearance, {top, control, bottom}, ctx.lineWidth / 2);
            }
            return path;
        };
        BracketMarks shape;
        shape.left = half(l, 1);
        shape.right = half(r, -1);
        if (!bracket.label.isEmpty()) {
            shape.label = fonts.glyphsAt(bracket.label, fonts.f07, QPointF(r, b) + bracketLabelOffset);
            clearance.addBox(shape.label.box);
        }
        layout.brackets.push_back(shape);
    }
}

// The direction of an atom's numbers: the middle of the widest gap between its bonds, the one facing away
// from the centroid among gaps of about the same width; the free direction with fewer than two bonds.
QPointF numberDirection(const PaintContext& ctx, int atom)
{
    std::vector<double> angles = neighbourAngles(ctx, atom);
    if (angles.size() < 2)
        return ctx.doc.awayDirection(atom);
    std::sort(angles.begin(), angles.end());
    const QPointF fromCentre = ctx.doc.atoms[atom].pos - ctx.centroid;
    QPointF direction;
    double bestWidth = -1;
    double bestScore = 0;
    for (const auto& [start, width] : angleGaps(angles)) {
        const double mid = start + width / 2;
        const double score = std::cos(mid) * fromCentre.x() + std::sin(mid) * fromCentre.y();
        if (width > bestWidth + 0.1 || (width > bestWidth - 0.1 && score > bestScore)) {
            direction = unit(mid);
            bestScore = score;
            bestWidth = std::max(bestWidth, width);
        }
    }
    return direction;
}

// The preferred direction first, then the free directions round the atom.
std::vector<QPointF> directionsFrom(QPointF preferred, const std::vector<double>& occupied)
{
    std::vector<QPointF> directions = {preferred};
    for (QPointF d : freeDirections(occupied))
        directions.push_back(d);
    return directions;
}

void layoutNumbers(const PaintContext& ctx, const Fonts& fonts, Clearance& clearance,
                   const std::vector<TakenAngles>& taken, LabelLayout& layout)
{
    for (int i = 0; i < int(ctx.doc.atoms.size()); ++i) {
        const Atom& a = ctx.doc.atoms[i];
        QStringList parts;
        if (ctx.doc.showAtomNumbers)
            parts << QString::number(i + 1);
        if (a.map != 0)
            parts << QStringLiteral(":") + QString::number(a.map);
        if (parts.isEmpty())
            continue;
        const Glyphs centred = fonts.centred(parts.join(QLatin1Char(' ')), fonts.f06, fonts.m06);
        const double distance = ctx.labelShown[i] ? labelledNumberDistance : vertexNumberDistance;
        const std::vector<QPointF> directions =
            directionsFrom(numberDirection(ctx, i), occupiedAngles(ctx, i, taken[i]));
        layout.numbers[i] =
            placeAround(ctx, clearance, centred, a.pos, distance, directions, {i, annotationSlack, true})
                .value_or(moved(centred, a.pos + distance * directions.front()));
        clearance.addBox(layout.numbers[i].box);
    }
}

void layoutStereo(const PaintContext& ctx, const Fonts& fonts, Clearance& clearance,
                  const std::vector<TakenAngles>& taken, LabelLayout& layout)
{
    if (!ctx.doc.showStereo)
        return;
    for (const chem::StereoLabel& label : ctx.chemistry.stereoLabels) {
        const Glyphs centred = fonts.centred(QStringLiteral("(") + label.label + QStringLiteral(")"),
                                             fonts.italic07, fonts.mItalic07);
        Glyphs placed;
        if (label.atom >= 0 && label.atom < int(ctx.doc.atoms.size())) {
            const std::vector<QPointF> directions = directionsFrom(
                ctx.doc.awayDirection(label.atom), occupiedAngles(ctx, label.atom, taken[label.atom]));
            const QPointF a = ctx.doc.atoms[label.atom].pos;
            placed = placeAround(ctx, clearance, centred, a, atomStereoDistance, directions,
                                 {label.atom, annotationSlack, true})
                         .value_or(moved(centred, a + atomStereoDistance * directions.front()));
        } else if (label.atom < 0 && label.bond >= 0 && label.bond < int(ctx.doc.bonds.size())) {
            const Bond& bond = ctx.doc.bonds[label.bond];
            const QPointF p = ctx.doc.atoms[bond.a].pos;
            const QPointF q = ctx.doc.atoms[bond.b].pos;
            const double len = std::hypot(q.x() - p.x(), q.y() - p.y());
            const QPointF u = len > 1e-9 ? (q - p) / len : QPointF(1, 0);
            const QPointF n(-u.y(), u.x());
            const double s = doubleBondSide(ctx.doc, bond, ctx.bondTable) == 1 ? 1 : -1;
            // Away from the second line first, then across the bond.
            const QPointF mid = (p + q) / 2;
            placed =
                placeAround(ctx, clearance, centred, mid, bondStereoDistance, {-s * n, s * n}, {-1, 1, true})
                    .value_or(moved(centred, mid - bondStereoDistance * s * n));
        } else {
            continue;
        }
        clearance.addBox(placed.box);
        layout.stereo.push_back(placed);
    }
}

} // namespace

const QHash<QString, QString>& labelReversals()
{
    static const QHash<QString, QString> table = {
        {"OMe", "MeO"}, {"CO2Me", "MeO2C"}, {"CO2Et", "EtO2C"}, {"CO2H", "HO2C"},   {"NO2", "O2N"},
        {"CF3", "F3C"}, {"OAc", "AcO"},     {"CHO", "OHC"},     {"SO2Me", "MeO2S"}, {"OTf", "TfO"},
        {"OTs", "TsO"}, {"OTBS", "TBSO"},   {"CN", "NC"},       {"Bpin", "pinB"},
    };
    return table;
}

NeighbourSides neighbourSides(const Document& doc, const std::vector<std::vector<int>>& bondTable, int atom)
{
    NeighbourSides sides;
    const QPointF a = doc.atoms[atom].pos;
    double sumX = 0;
    for (int n : neighborsVia(doc, bondTable, atom)) {
        const QPointF d = doc.atoms[n].pos - a;
        sides.right = sides.right || d.x() > sideThreshold;
        sides.left = sides.left || d.x() < -sideThreshold;
        sides.above = sides.above || d.y() < -sideThreshold;
        sumX += d.x();
    }
    sides.flanked = sides.right && sides.left;
    sides.reversed = sumX > 0.1 && !sides.flanked;
    return sides;
}

QString chargeText(int charge)
{
    if (charge == 0)
        return QString();
    const QString sign = charge > 0 ? QStringLiteral("+") : minusSign;
    const long long magnitude = std::llabs(static_cast<long long>(charge));
    return magnitude >= 2 ? QString::number(magnitude) + sign : sign;
}

LabelLayout layoutLabels(const PaintContext& ctx)
{
    const int count = int(ctx.doc.atoms.size());
    LabelLayout layout;
    layout.atoms.resize(count);
    layout.electrons.resize(count);
    layout.numbers.resize(count);
    TextShapes shapes;
    const Fonts fonts(ctx.style, shapes);
    Clearance clearance(lineClearance, markClearance);
    std::vector<TakenAngles> taken(count);
    layoutAtoms(ctx, fonts, clearance, layout, taken);
    layoutElectrons(ctx, fonts, clearance, taken, layout);
    layoutBrackets(ctx, fonts, clearance, layout);
    // Stereo labels are larger than numbers and need the wider places, so they choose first.
    layoutStereo(ctx, fonts, clearance, taken, layout);
    layoutNumbers(ctx, fonts, clearance, taken, layout);
    for (const Text& text : ctx.doc.texts)
        layout.texts.push_back(textLinePaths(text, ctx.style, shapes));
    return layout;
}

QRectF layoutBounds(const LabelLayout& layout, double lineWidth)
{
    const double half = lineWidth / 2;
    QRectF bounds;
    const auto add = [&](const QRectF& box) { bounds = bounds.united(box); };
    for (const AtomMarks& marks : layout.atoms) {
        for (const Glyphs& glyphs : marks.label)
            add(glyphs.box);
        add(marks.charge.box);
        if (!marks.errorRing.isNull())
            add(marks.errorRing.adjusted(-half, -half, half, half));
    }
    for (const ElectronMarks& marks : layout.electrons) {
        for (const QRectF& dot : marks.dots)
            add(dot);
        add(marks.partial.box);
    }
    for (const BracketMarks& marks : layout.brackets) {
        add(marks.left.boundingRect().adjusted(-half, -half, half, half));
        add(marks.right.boundingRect().adjusted(-half, -half, half, half));
        add(marks.label.box);
    }
    for (const Glyphs& glyphs : layout.numbers)
        add(glyphs.box);
    for (const Glyphs& glyphs : layout.stereo)
        add(glyphs.box);
    return bounds;
}
