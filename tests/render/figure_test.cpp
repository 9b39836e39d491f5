// Whole figures checked as a reader sees them: every painted mark inside the exported frame, and no bond line
// through a label, hydrogen, charge, number or stereo label.
#include "recording_device.h"

#include "chem/formats.h"
#include "document/document.h"
#include "render/bond_painter.h"
#include "render/bounds.h"
#include "render/drawing_style.h"
#include "render/paint_context.h"
#include "render/painter.h"
#include "support/shared_data.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>

namespace {

using Kind = Recorded::Kind;

// A painted stroke: a bond line or the outline of a wedge, bracket or wavy bond, with its pen.
struct Stroke {
    QPainterPath outline; // the area the pen covers
    QRectF box;
    QColor colour;
};

// What a figure paints, sorted into filled glyphs and strokes.
struct Figure {
    std::vector<QRectF> glyphs;
    std::vector<QPainterPath> glyphOutlines; // beside glyphs
    std::vector<Stroke> strokes;
    std::vector<QRectF> extents; // every item, strokes with their pen
};

QPainterPath strokedOutline(const QPainterPath& path, const QPen& pen)
{
    QPainterPathStroker stroker(pen);
    stroker.setDashPattern(Qt::SolidLine);
    return stroker.createStroke(path);
}

Figure figureOf(const std::vector<Recorded>& items)
{
    Figure figure;
    for (const Recorded& item : items) {
        QPainterPath path;
        switch (item.kind) {
        case Kind::Line:
            path.moveTo(item.line.p1());
            path.lineTo(item.line.p2());
            break;
        case Kind::Polygon:
        case Kind::Polyline:
            path.addPolygon(item.polygon);
            if (item.kind == Kind::Polygon)
                path.closeSubpath();
            break;
        case Kind::Path:
            path = item.path;
            break;
        case Kind::Ellipse:
            path.addEllipse(item.rect);
            break;
        case Kind::Rect:
            path.addRect(item.rect);
            break;
        case Kind::Text:
        case Kind::Other:
            ADD_FAILURE() << "painter text or pixmaps in a figure";
            continue;
        }
        const bool stroked = item.pen.style() != Qt::NoPen;
        // Glyphs and electron dots are filled without a pen.
        const bool filledGlyphs = !stroked && (item.kind == Kind::Path || item.kind == Kind::Ellipse);
        if (filledGlyphs) {
            figure.glyphs.push_back(path.boundingRect());
            figure.glyphOutlines.push_back(path);
        }
        if (stroked) {
            const QPainterPath outline = strokedOutline(path, item.pen);
            figure.strokes.push_back({outline, outline.boundingRect(), item.pen.color()});
            figure.extents.push_back(outline.boundingRect());
        } else {
            figure.extents.push_back(path.boundingRect());
        }
    }
    return figure;
}

// Whether the drawing puts two atoms nearer than 0.6 bond lengths, or an atom nearer than 0.4 bond lengths to
// a bond of others, as the toolkit's layout of some bridged, caged and crowded molecules does: no painter
// keeps those labels clear of each other's bonds.
bool overlappingLayout(const Document& doc)
{
    const double nearAtom = 0.4 * internalBondLength;
    const double near = 0.4 * internalBondLength;
    for (size_t i = 0; i < doc.atoms.size(); ++i) {
        const QPointF p = doc.atoms[i].pos;
        for (size_t j = i + 1; j < doc.atoms.size(); ++j) {
            const QPointF q = doc.atoms[j].pos;
            if (std::hypot(p.x() - q.x(), p.y() - q.y()) < nearAtom)
                return true;
        }
        for (const Bond& bond : doc.bonds) {
            if (bond.a == int(i) || bond.b == int(i))
                continue;
            const QPointF a = doc.atoms[bond.a].pos, b = doc.atoms[bond.b].pos;
            const QPointF d = b - a;
            const double len2 = QPointF::dotProduct(d, d);
            const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0;
            const QPointF nearest = a + t * d;
            if (std::hypot(p.x() - nearest.x(), p.y() - nearest.y()) < near)
                return true;
        }
    }
    return false;
}

// Strokes across glyph boxes. A bond between two labels whose glyphs leave it no room outside their boxes may
// thread between the letters' curves: that is no fault while it touches no glyph itself; such bonds are
// counted in threaded.
void reportCrossings(const Figure& figure, const std::function<bool(const QColor&)>& betweenLabels,
                     std::ostringstream& faults, int& threaded)
{
    for (size_t g = 0; g < figure.glyphs.size(); ++g) {
        const QRectF& glyph = figure.glyphs[g];
        for (const Stroke& stroke : figure.strokes) {
            if (!stroke.box.intersects(glyph) || !stroke.outline.intersects(glyph))
                continue;
            if (betweenLabels(stroke.colour) && !stroke.outline.intersects(figure.glyphOutlines[g])) {
                ++threaded;
                continue;
            }
            faults << "stroke of colour " << stroke.colour.name().toStdString() << " through the glyphs at ("
                   << glyph.left() << ", " << glyph.top() << ", " << glyph.right() << ", " << glyph.bottom()
                   << ")\n";
        }
    }
}

// Bonds are painted each in a colour of its own, so that the primitives of a bond can be told apart.
QColor bondColour(size_t bond)
{
    return QColor::fromRgb(QRgb(0xff000000u | unsigned(bond + 1)));
}

// Atoms too, their labels and marks, in colours apart from the bonds'.
constexpr unsigned atomColours = 0x800000u;

QColor atomColour(size_t atom)
{
    return QColor::fromRgb(QRgb(0xff000000u | atomColours | unsigned(atom + 1)));
}

// The bond a primitive was painted for, or -1 for glyphs and everything not painted in a bond colour.
int paintedBond(const Recorded& item, size_t bondCount)
{
    const QColor colour = item.pen.style() != Qt::NoPen ? item.pen.color() : item.brush.color();
    const int bond = int(colour.rgb() & 0xffffffu) - 1;
    return bond >= 0 && bond < int(atomColours) - 1 && size_t(bond) < bondCount ? bond : -1;
}

// The atom whose label or mark a filled glyph is, or -1.
int paintedAtom(const Recorded& item, size_t atomCount)
{
    if (item.kind != Kind::Path || item.pen.style() != Qt::NoPen)
        return -1;
    const unsigned rgb = item.brush.color().rgb() & 0xffffffu;
    const int atom = int(rgb & ~atomColours) - 1;
    return (rgb & atomColours) && atom >= 0 && size_t(atom) < atomCount ? atom : -1;
}

// The points of a primitive that bound it along any axis.
std::vector<QPointF> outlinePoints(const Recorded& item)
{
    switch (item.kind) {
    case Kind::Line:
        return {item.line.p1(), item.line.p2()};
    case Kind::Polygon:
    case Kind::Polyline:
        return std::vector<QPointF>(item.polygon.begin(), item.polygon.end());
    case Kind::Path: {
        std::vector<QPointF> points;
        for (int k = 0; k < item.path.elementCount(); ++k)
            points.emplace_back(item.path.elementAt(k).x, item.path.elementAt(k).y);
        return points;
    }
    default:
        return {};
    }
}

// What a painted figure shows of its bonds and which ends show labels.
struct PaintedFigure {
    std::vector<Recorded> items;
    std::vector<double> inked; // per bond: the extent of its ink along its axis, as a fraction of its length
    // Per bond with one labelled end: its ink as a fraction of the room its label's symbol leaves it, from
    // the unlabelled end to the edge of the symbol's box along the axis; otherwise as inked.
    std::vector<double> inkedOfRoom;
    std::vector<bool> labelShown;
    QRectF frame;
    mutable int threaded = 0; // bonds between labels threaded between the letters, counted by figureFaults
    int overprinted = 0;      // pairs of glyphs of two atoms that overlap, not both symbols
};

PaintedFigure paintFigure(Document doc)
{
    for (size_t k = 0; k < doc.bonds.size(); ++k)
        doc.bonds[k].color = bondColour(k);
    for (size_t k = 0; k < doc.atoms.size(); ++k)
        doc.atoms[k].color = atomColour(k);
    // Prepared once for painting and bounds, as an export does.
    const PaintContext ctx = preparePaint(doc, drawingStyle(doc.style).lineWidth);
    RecordingDevice device;
    QPainter painter(&device);
    paintPrepared(painter, ctx, RenderStyle());
    painter.end();
    PaintedFigure figure{device.items, {}, {}, ctx.labelShown, preparedBounds(ctx)};
    std::vector<std::pair<double, double>> extent(doc.bonds.size(), {1e300, -1e300});
    for (const Recorded& item : figure.items) {
        const int k = paintedBond(item, doc.bonds.size());
        if (k < 0)
            continue;
        const QPointF a = doc.atoms[doc.bonds[k].a].pos;
        const QLineF axis(a, doc.atoms[doc.bonds[k].b].pos);
        const QPointF u = axis.length() > 0 ? (axis.p2() - a) / axis.length() : QPointF(1, 0);
        for (QPointF p : outlinePoints(item)) {
            const double t = QPointF::dotProduct(item.transform.map(p) - a, u);
            extent[k] = {std::min(extent[k].first, t), std::max(extent[k].second, t)};
        }
    }
    std::vector<QRectF> glyphs;
    std::vector<int> owners;
    // Symbols stand where their atoms are; only the marks around them (hydrogens, counts, charges, numbers)
    // can move out of each other's way. An atom's first glyph is its symbol when it shows a label.
    std::vector<bool> symbol;
    std::vector<bool> seen(doc.atoms.size());
    for (const Recorded& item : figure.items) {
        if (item.kind == Kind::Path && item.pen.style() == Qt::NoPen) {
            const int atom = paintedAtom(item, doc.atoms.size());
            glyphs.push_back(item.transform.map(item.path).boundingRect());
            owners.push_back(atom);
            symbol.push_back(atom >= 0 && ctx.labelShown[atom] && !seen[atom]);
            if (atom >= 0)
                seen[atom] = true;
        }
    }
    for (size_t g = 0; g < glyphs.size(); ++g) {
        for (size_t h = g + 1; h < glyphs.size(); ++h) {
            const QRectF both = glyphs[g].intersected(glyphs[h]);
            if (owners[g] >= 0 && owners[h] >= 0 && owners[g] != owners[h] && !(symbol[g] && symbol[h]) &&
                both.width() > 1e-6 && both.height() > 1e-6)
                ++figure.overprinted;
        }
    }
    // Where the axis from a labelled atom's centre leaves the glyph box that holds the centre.
    const auto symbolExit = [&](QPointF centre, QPointF u) {
        double exit = 0;
        for (const QRectF& box : glyphs) {
            if (!box.contains(centre))
                continue;
            const double tx = u.x() > 0   ? (box.right() - centre.x()) / u.x()
                              : u.x() < 0 ? (box.left() - centre.x()) / u.x()
                                          : 1e300;
            const double ty = u.y() > 0   ? (box.bottom() - centre.y()) / u.y()
                              : u.y() < 0 ? (box.top() - centre.y()) / u.y()
                                          : 1e300;
            exit = std::max(exit, std::min(tx, ty));
        }
        return exit;
    };
    for (size_t k = 0; k < doc.bonds.size(); ++k) {
        const Bond& bond = doc.bonds[k];
        const QPointF a = doc.atoms[bond.a].pos, b = doc.atoms[bond.b].pos;
        const double len = QLineF(a, b).length();
        const double ink = std::max(0.0, extent[k].second - extent[k].first);
        figure.inked.push_back(ink / len);
        double room = len;
        if (ctx.labelShown[bond.a] != ctx.labelShown[bond.b] && len > 0) {
            const QPointF u = (b - a) / len;
            room -= ctx.labelShown[bond.a] ? symbolExit(a, u) : symbolExit(b, -u);
        }
        figure.inkedOfRoom.push_back(room > 0 ? ink / room : 0);
    }
    return figure;
}

// Problems of a painted figure, one line each: marks outside the frame, bonds that ink less than the least
// fraction of their length and, unless the layout puts atoms onto each other or onto bonds, strokes across
// glyphs (labels, charges, electrons, numbers, stereo labels).
std::string figureFaults(const Document& doc, const PaintedFigure& painted)
{
    const Figure figure = figureOf(painted.items);
    const QRectF frame = painted.frame.adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
    std::ostringstream faults;
    for (const QRectF& extent : figure.extents) {
        // Corners compared one by one: QRectF::contains refuses empty rectangles, such as a hash line of no
        // length.
        if (extent.left() < frame.left() || extent.top() < frame.top() || extent.right() > frame.right() ||
            extent.bottom() > frame.bottom())
            faults << "outside the frame: (" << extent.left() << ", " << extent.top() << ", "
                   << extent.right() << ", " << extent.bottom() << ")\n";
    }
    for (size_t k = 0; k < painted.inked.size(); ++k) {
        if (painted.inked[k] < leastInkedFraction - 1e-9)
            faults << "bond " << k << " inks " << painted.inked[k] << " of its length\n";
    }
    if (!overlappingLayout(doc))
        reportCrossings(
            figure,
            [&](const QColor& colour) {
                const int k = int(colour.rgb() & 0xffffffu) - 1;
                return k >= 0 && size_t(k) < doc.bonds.size() && painted.labelShown[doc.bonds[k].a] &&
                       painted.labelShown[doc.bonds[k].b];
            },
            faults, painted.threaded);
    return faults.str();
}

std::string figureFaults(const Document& doc)
{
    return figureFaults(doc, paintFigure(doc));
}

const char* const styles[] = {"ACS 1996", "KLV", "RSC"};

struct NamedMolecule {
    const char* name;
    const char* smiles;
};

// The species whose figures once showed something else: charges on bonds, bonds through symbols, clipped
// marks.
const NamedMolecule namedMolecules[] = {
    {"ethylammonium", "CC[NH3+]"},
    {"ammonium", "[NH4+]"},
    {"alanine", "C[C@H](N)C(=O)O"},
    {"nitrobenzene", "c1ccc(cc1)[N+](=O)[O-]"},
    {"tetramethylammonium", "C[N+](C)(C)C"},
    {"methylpyridinium", "C[n+]1ccccc1"},
    {"pyridineOxide", "[O-][n+]1ccccc1"},
    {"phenyltrimethylphosphonium", "C[P+](C)(C)c1ccccc1"},
    {"acetate", "CC(=O)[O-]"},
    {"glycineZwitterion", "[NH3+]CC(=O)[O-]"},
    {"sulfate", "[O-]S(=O)(=O)[O-]"},
    {"sulfurDication", "C[S+2]([O-])([O-])C"},
    {"flankedMagnesium", "C[Mg]C"},
    {"bisTriphenylphosphinePalladiumDichloride",
     "Cl[Pd](Cl)(P(c1ccccc1)(c1ccccc1)c1ccccc1)P(c1ccccc1)(c1ccccc1)c1ccccc1"},
    {"cisplatin", "N[Pt](N)(Cl)Cl"},
    {"chlorobromoethane", "ClCCBr"},
    {"paracetamol", "CC(=O)Nc1ccc(O)cc1"},
    {"ylide", "[CH2-][P+](c1ccccc1)(c1ccccc1)c1ccccc1"},
    {"sodiumAcetate", "CC(=O)[O-].[Na+]"},
    // Bonds between two labels, wedges and hashes to labels, species standing alone.
    {"pyrophosphate", "OP(=O)(O)OP(=O)(O)O"},
    {"trimethylamineOxide", "C[N+](C)(C)[O-]"},
    {"phenylarsonicAcid", "O[As](=O)(O)c1ccccc1"},
    {"diazabicycloheptene", "C1CC2CC1N=N2"},
    {"naltrexone", "O=C1CC[C@@]2(O)[C@H]3Cc4ccc(O)c5O[C@@H]1[C@]2(CCN3CC1CC1)c45"},
    {"water", "O"},
    {"hydrogenChloride", "Cl"},
    {"carbanion", "[CH2-]CCC"},
    {"hydroxide", "[OH-]"},
};

struct FigureCase {
    NamedMolecule molecule;
    const char* style;
    bool annotated;
};

std::vector<FigureCase> figureCases()
{
    std::vector<FigureCase> cases;
    for (const NamedMolecule& molecule : namedMolecules)
        for (const char* style : styles)
            for (bool decorated : {false, true})
                cases.push_back({molecule, style, decorated});
    return cases;
}

std::string figureCaseName(const testing::TestParamInfo<FigureCase>& info)
{
    std::string style = info.param.style;
    style.erase(std::remove(style.begin(), style.end(), ' '), style.end());
    return std::string(info.param.molecule.name) + "_" + style + (info.param.annotated ? "_numbered" : "");
}

} // namespace

class NamedFigure : public testing::TestWithParam<FigureCase> {};

TEST_P(NamedFigure, MarksInsideTheFrameAndClearOfBonds)
{
    const FigureCase& c = GetParam();
    Document doc = chem::fromSmiles(c.molecule.smiles).value_or(Document());
    ASSERT_FALSE(doc.atoms.empty());
    doc.style = c.style;
    doc.showAtomNumbers = c.annotated;
    doc.showStereo = c.annotated;
    if (c.annotated) {
        doc.atoms[0].map = 7;
        doc.atoms[0].radicals = 1;
        doc.atoms.back().partial = 1;
    }
    EXPECT_EQ(figureFaults(doc), "");
}

INSTANTIATE_TEST_SUITE_P(Figures, NamedFigure, testing::ValuesIn(figureCases()), figureCaseName);

TEST(LabelFigures, BondsStopAtCustomLabelsOnEitherSideAndBetweenBonds)
{
    // A zig-zag of five atoms: labels at both ends (read towards their bond) and, when short enough to stand
    // between two bonds of a zig-zag, in the middle.
    for (const char* label : {"OMe", "CO2Me", "NO2", "CF3", "OTs", "Boc", "CO2H", "CN", "Bpin"}) {
        for (const char* style : styles) {
            Document doc;
            doc.style = style;
            for (int i = 0; i < 5; ++i)
                doc.addAtom(QPointF(12.47 * i, i % 2 == 0 ? 0 : -7.2), 6);
            for (int i = 0; i < 4; ++i)
                doc.bonds.push_back(Bond{i, i + 1});
            for (int i : {0, 2, 4}) {
                if (i == 2 && std::strlen(label) > 3)
                    continue;
                doc.atoms[i].z = 0;
                doc.atoms[i].label = label;
            }
            EXPECT_EQ(figureFaults(doc), "") << label << " in " << style;
        }
    }
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

TEST(DrugFigures, MarksInsideTheFrameClearOfBondsAndEveryBondShownInEveryStyle)
{
    SHARED_DRUGS_OR_SKIP(drugs);
    int faulty = 0;
    std::ostringstream report;
    int crowded = 0;
    // Inked fractions of single bonds from an unlabelled atom to a labelled one: plain lines, wedges, hashes.
    std::vector<double> plain, wedges, hashes;
    std::vector<double> plainOfRoom, wedgesOfRoom, hashesOfRoom;
    double least = 1;
    int threaded = 0;
    int overprinted = 0;
    std::ostringstream overprints;
    for (const SharedMolecule& drug : drugs) {
        Document doc = chem::fromSmiles(drug.smiles).value_or(Document());
        crowded += overlappingLayout(doc);
        for (const char* style : styles) {
            doc.style = style;
            // Numbers in one style, stereo labels in another, both in the third.
            doc.showAtomNumbers = style != styles[1];
            doc.showStereo = style != styles[0];
            const PaintedFigure painted = paintFigure(doc);
            const std::string faults = figureFaults(doc, painted);
            threaded += painted.threaded > 0;
            if (!overlappingLayout(doc) && painted.overprinted > 0 && ++overprinted <= 5)
                overprints << drug.name << " (" << style << ") " << drug.smiles << "\n";
            if (!faults.empty() && ++faulty <= 10)
                report << drug.name << " (" << style << ") " << drug.smiles << "\n" << faults;
            for (size_t k = 0; k < doc.bonds.size(); ++k) {
                const Bond& bond = doc.bonds[k];
                least = std::min(least, painted.inked[k]);
                if (bond.order != 1 || painted.labelShown[bond.a] == painted.labelShown[bond.b])
                    continue;
                const auto add = [&](std::vector<double>& inked, std::vector<double>& ofRoom) {
                    inked.push_back(painted.inked[k]);
                    ofRoom.push_back(painted.inkedOfRoom[k]);
                };
                if (bond.stereo == BondStereo::None)
                    add(plain, plainOfRoom);
                else if (bond.stereo == BondStereo::Wedge)
                    add(wedges, wedgesOfRoom);
                else if (bond.stereo == BondStereo::Hash)
                    add(hashes, hashesOfRoom);
            }
        }
    }
    EXPECT_EQ(faulty, 0) << report.str();
    // The toolkit's layout overlaps itself for a few dozen drugs; the rest must carry the test.
    EXPECT_LT(crowded, int(drugs.size()) / 10);
    ASSERT_FALSE(plain.empty() || wedges.empty() || hashes.empty());
    // Wedges and hashes reach their labelled atom as far as plain bonds on the same molecules do.
    const double plainMedian = median(plain);
    EXPECT_GT(median(wedges), plainMedian - 0.03);
    EXPECT_GT(median(hashes), plainMedian - 0.03);
    EXPECT_GE(least, leastInkedFraction - 1e-9);
    // Marks of an atom overlap another atom's glyphs in layouts that leave them no free side, which are rare
    // (eight of the three thousand figures).
    EXPECT_LT(overprinted, int(drugs.size()) / 100) << overprints.str();
    // Labels so close that a bond between them threads between the letters are rare.
    EXPECT_LT(threaded, int(drugs.size()) / 100);
    // Of the room the label's symbol leaves, plain bonds ink at least 0.70 and wedges and hashes 0.65.
    EXPECT_GE(median(plainOfRoom), 0.70);
    EXPECT_GE(median(wedgesOfRoom), 0.65);
    EXPECT_GE(median(hashesOfRoom), 0.65);
    std::printf(
        "inked fractions to a labelled atom, medians of the bond length (of the room the symbol leaves): "
        "plain %.3f (%.3f, %zu bonds), wedge %.3f (%.3f, %zu), hash %.3f (%.3f, %zu); least of all bonds "
        "%.3f; figures with bonds threaded between letters %d, with marks over another atom's glyphs %d\n",
        plainMedian, median(plainOfRoom), plain.size(), median(wedges), median(wedgesOfRoom), wedges.size(),
        median(hashes), median(hashesOfRoom), hashes.size(), least, threaded, overprinted);
}

struct StandingAlone {
    const char* name;
    const char* smiles;
    bool hydrogensFirst;
};

class HydrideAlone : public testing::TestWithParam<StandingAlone> {};

// An atom without bonds writes its hydrogens as journals print the formula: H2O, HCl, H2S, H3O+, but NH3, CH4
// and OH-.
TEST_P(HydrideAlone, HydrogensStandOnTheSideThatTheFormulaWrites)
{
    for (const char* style : styles) {
        Document doc = chem::fromSmiles(GetParam().smiles).value_or(Document());
        ASSERT_EQ(doc.atoms.size(), 1u);
        doc.style = style;
        const std::vector<Recorded> glyphs = ofKind(recordPaint(doc), Kind::Path);
        ASSERT_GE(glyphs.size(), 2u);
        const QRectF symbol = glyphs[0].path.boundingRect();
        const QRectF hydrogen = glyphs[1].path.boundingRect();
        if (GetParam().hydrogensFirst)
            EXPECT_LE(hydrogen.right(), symbol.left()) << style;
        else
            EXPECT_GE(hydrogen.left(), symbol.right()) << style;
        EXPECT_EQ(figureFaults(doc), "") << style;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Figures, HydrideAlone,
    testing::Values(StandingAlone{"water", "O", true}, StandingAlone{"hydrogenChloride", "Cl", true},
                    StandingAlone{"hydrogenSulfide", "S", true}, StandingAlone{"hydrogenFluoride", "F", true},
                    StandingAlone{"hydronium", "[OH3+]", true}, StandingAlone{"ammonia", "N", false},
                    StandingAlone{"methane", "C", false}, StandingAlone{"phosphine", "P", false},
                    StandingAlone{"hydroxide", "[OH-]", false}),
    [](const testing::TestParamInfo<StandingAlone>& info) { return info.param.name; });

TEST(LabelFigures, ChargeOfATerminalCarbanionSitsAtItsVertex)
{
    // The chain runs up and to the right from its charged end, which takes the charge's first place.
    for (const char* style : styles) {
        Document doc = chem::fromSmiles("[CH2-]CCC").value_or(Document());
        doc.style = style;
        const std::vector<Recorded> glyphs = ofKind(recordPaint(doc), Kind::Path);
        ASSERT_EQ(glyphs.size(), 1u);
        const QPointF centre = glyphs[0].path.boundingRect().center() - doc.atoms[0].pos;
        EXPECT_LT(std::hypot(centre.x(), centre.y()), 0.4 * internalBondLength) << style;
        EXPECT_EQ(figureFaults(doc), "") << style;
    }
}
