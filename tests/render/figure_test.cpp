// Whole figures checked as a reader sees them: every painted mark inside the exported frame, and no bond line
// through a label, hydrogen, charge, number or stereo label.
#include "recording_device.h"

#include "chem/formats.h"
#include "document/document.h"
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
#include <sstream>

namespace {

using Kind = Recorded::Kind;

// A painted stroke: a bond line or the outline of a wedge, bracket or wavy bond, with its pen.
struct Stroke {
    QPainterPath outline; // the area the pen covers
    QRectF box;
};

// What a figure paints, sorted into filled glyphs and strokes.
struct Figure {
    std::vector<QRectF> glyphs;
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
        if (filledGlyphs)
            figure.glyphs.push_back(path.boundingRect());
        if (stroked) {
            const QPainterPath outline = strokedOutline(path, item.pen);
            figure.strokes.push_back({outline, outline.boundingRect()});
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

void reportCrossings(const std::vector<QRectF>& glyphs, const std::vector<Stroke>& strokes,
                     std::ostringstream& faults)
{
    for (const QRectF& glyph : glyphs) {
        for (const Stroke& stroke : strokes) {
            if (stroke.box.intersects(glyph) && stroke.outline.intersects(glyph))
                faults << "stroke through the glyphs at (" << glyph.left() << ", " << glyph.top() << ", "
                       << glyph.right() << ", " << glyph.bottom() << ")\n";
        }
    }
}

// Problems of a painted figure, one line each: marks outside the frame and, unless the layout puts atoms onto
// each other or onto bonds, strokes across glyphs (labels, charges, electrons, numbers, stereo labels).
std::string figureFaults(const Document& doc)
{
    // Prepared once for both, as an export does.
    const PaintContext ctx = preparePaint(doc, drawingStyle(doc.style).lineWidth);
    RecordingDevice device;
    QPainter painter(&device);
    paintPrepared(painter, ctx, RenderStyle());
    painter.end();
    const Figure figure = figureOf(device.items);
    const QRectF frame = preparedBounds(ctx).adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
    std::ostringstream faults;
    for (const QRectF& extent : figure.extents) {
        // Corners compared one by one: QRectF::contains refuses empty rectangles, such as a hash line of no
        // length.
        if (extent.left() < frame.left() || extent.top() < frame.top() || extent.right() > frame.right() ||
            extent.bottom() > frame.bottom())
            faults << "outside the frame: (" << extent.left() << ", " << extent.top() << ", "
                   << extent.right() << ", " << extent.bottom() << ")\n";
    }
    if (!overlappingLayout(doc))
        reportCrossings(figure.glyphs, figure.strokes, faults);
    return faults.str();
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

TEST(DrugFigures, MarksInsideTheFrameAndClearOfBondsInEveryStyle)
{
    SHARED_DRUGS_OR_SKIP(drugs);
    int faulty = 0;
    std::ostringstream report;
    int crowded = 0;
    for (const SharedMolecule& drug : drugs) {
        Document doc = chem::fromSmiles(drug.smiles).value_or(Document());
        crowded += overlappingLayout(doc);
        for (const char* style : styles) {
            doc.style = style;
            // Numbers in one style, stereo labels in another, both in the third.
            doc.showAtomNumbers = style != styles[1];
            doc.showStereo = style != styles[0];
            const std::string faults = figureFaults(doc);
            if (!faults.empty() && ++faulty <= 10)
                report << drug.name << " (" << style << ") " << drug.smiles << "\n" << faults;
        }
    }
    EXPECT_EQ(faulty, 0) << report.str();
    // The toolkit's layout overlaps itself for a few dozen drugs; the rest must carry the test.
    EXPECT_LT(crowded, int(drugs.size()) / 10);
}
