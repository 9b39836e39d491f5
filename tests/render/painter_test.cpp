/*
 * Tests paintDocument and the text-filling helpers by painting onto a RecordingDevice and checking
 * the primitives it records: their kind, pen, brush, geometry, transform and antialiasing. Most
 * tests build a small Document, often from the benzene or ethene helpers, pass it through
 * recordPaint, and filter the result with ofKind. Parameterised suites vary one input at a time:
 * line width, style name, aromatic-circle overrides, carbon label mode, arrow kind and shape.
 * Geometry is compared within a tolerance, or with samePath against what arrowPath or textPath
 * build for the same input. A few tests paint with a QPainter directly, so they can also check
 * that the painter's own state is the same afterwards.
 */
#include "recording_device.h"

#include "document/document.h"
#include "render/drawing_style.h"
#include "render/geometry.h"
#include "render/painter.h"
#include "render/text_painting.h"
#include "support/records.h"
#include "support/test_names.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Kind = Recorded::Kind;
// π to double precision, used for every ring and substituent angle below.
constexpr double pi = 3.14159265358979323846;

// Kekulé benzene of side 14.4 centred on centre, double bonds at even bond indices.
Document benzene(QPointF centre = QPointF(0, 0))
{
    // The vertices lie at 30°, 90°, 150° and so on, on a circle of radius 14.4. For a regular
    // hexagon this radius equals the side, so every bond is 14.4 long. With k = 0 the first atom
    // is at centre + (12.47, 7.2).
    Document doc;
    for (int k = 0; k < 6; ++k) {
        const double angle = pi / 6 + k * pi / 3;
        doc.addAtom(centre + 14.4 * QPointF(std::cos(angle), std::sin(angle)), 6);
    }
    // Bond k joins atoms k and k+1, wrapping from 5 back to 0. Bonds 0, 2 and 4 are double, so the
    // ring draws 9 lines without a circle: six bonds plus three second lines.
    for (int k = 0; k < 6; ++k)
        addBond(doc, k, (k + 1) % 6, k % 2 == 0 ? 2 : 1);
    return doc;
}

// Two carbons joined by a double bond whose second line lies on the right-hand side.
Document ethene(const QString& style = QString())
{
    // With a single bond along +x, the right-hand side is +y in the painter's y-down coordinates,
    // so the second line is drawn below the first.
    Document doc;
    doc.style = style;
    doc.addAtom(QPointF(0, 0), 6);
    doc.addAtom(QPointF(14.4, 0), 6);
    addBond(doc, 0, 1, 2);
    // Set after addBond because that call creates the bond; it is the only one, at index 0.
    doc.bonds[0].position = BondPosition::Right;
    return doc;
}

// The pen, brush and hint are all set away from their defaults, so any change that paintDocument
// left behind would show up. The device's items are read only after end().
TEST(PaintDocument, EmptyDocumentDrawsNothingAndRestoresThePainter)
{
    RecordingDevice device;
    QPainter painter(&device);
    const QPen pen(Qt::red, 3);
    painter.setPen(pen);
    painter.setBrush(Qt::blue);
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintDocument(painter, Document(), RenderStyle());
    EXPECT_EQ(painter.pen(), pen);
    EXPECT_EQ(painter.brush(), QBrush(Qt::blue));
    EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing));
    painter.end();
    EXPECT_TRUE(device.items.empty());
}

// This document has a label, an isotope, a charge, a lone pair, atom numbers and free text, so
// each kind of decoration is checked. Each one must arrive as outlines rather than as text items,
// antialiased, under the caller's translate-then-scale transform.
TEST(PaintDocument, DrawsAntialiasedInTheCallersTransformAndNeverAsPainterText)
{
    Document doc = benzene();
    doc.atoms[0].label = "OMe";
    doc.atoms[2].z = 7;
    doc.atoms[3].charge = -1;
    doc.atoms[4].lonePairs = 1;
    doc.showAtomNumbers = true;
    Text text;
    text.text = "CH3CO2H";
    doc.texts.push_back(text);

    RecordingDevice device;
    QPainter painter(&device);
    painter.translate(10, 20);
    painter.scale(2, 2);
    paintDocument(painter, doc, RenderStyle());
    painter.end();
    ASSERT_FALSE(device.items.empty());
    for (const Recorded& item : device.items) {
        EXPECT_NE(item.kind, Kind::Text);
        EXPECT_TRUE(item.antialiased);
        EXPECT_EQ(item.transform, QTransform::fromTranslate(10, 20).scale(2, 2));
    }
}

// The width given in RenderStyle, and the pen width every stroke is expected to use.
struct WidthCase {
    double given;
    double used;
};

class LineWidth : public ::testing::TestWithParam<WidthCase> {};

// The document strokes two bond lines plus the arrow's shaft and head. Items with no pen, such as
// filled label outlines, are skipped. A width of 0 or below falls back to 0.6, while a positive
// width is used as it is.
TEST_P(LineWidth, EveryStrokeUsesTheRenderWidthOrTheStyles)
{
    Document doc = ethene();
    Arrow arrow;
    arrow.start = QPointF(0, 30);
    arrow.end = QPointF(40, 30);
    doc.arrows.push_back(arrow);
    RenderStyle style;
    style.lineWidth = GetParam().given;
    int strokes = 0;
    for (const Recorded& item : recordPaint(doc, style)) {
        if (item.pen.style() == Qt::NoPen)
            continue;
        EXPECT_DOUBLE_EQ(item.pen.widthF(), GetParam().used);
        ++strokes;
    }
    EXPECT_EQ(strokes, 4); // two bond lines, the shaft and the head
}

// The sign is spelled as a word, so the cases for 0 and -1 get different names.
INSTANTIATE_TEST_SUITE_P(PaintDocument, LineWidth,
                         ::testing::Values(WidthCase{0, 0.6}, WidthCase{-1, 0.6}, WidthCase{1.5, 1.5}),
                         [](const auto& info) {
                             const double given = info.param.given;
                             return testName((given < 0 ? "given minus " : "given ") +
                                             QString::number(std::abs(given)).toStdString());
                         });

struct StyleCase {
    const char* name;
    // Each value is a fraction of the 14.4 bond: 2.88 is 20% of it and 2.592 is 18%.
    double spacing; // distance of a double bond's second line
};

class StyleLookup : public ::testing::TestWithParam<StyleCase> {};

// The spacing is measured as the y difference between the second line and the first. This is why
// ethene puts the second line on the right, at +y.
TEST_P(StyleLookup, DocumentStyleNameSelectsTheBondSpacing)
{
    const auto lines = ofKind(recordPaint(ethene(GetParam().name)), Kind::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[1].line.y1() - lines[0].line.y1(), GetParam().spacing, 1e-9);
}

// Only the exact name "RSC" selects the wider spacing. Lower case, a trailing space, an empty name
// and an unknown name all get the default.
INSTANTIATE_TEST_SUITE_P(PaintDocument, StyleLookup,
                         ::testing::Values(StyleCase{"RSC", 2.88}, StyleCase{"rsc", 2.592},
                                           StyleCase{"RSC ", 2.592}, StyleCase{"", 2.592},
                                           StyleCase{"KLV", 2.592}),
                         [](const auto& info) {
                             // The index keeps apart names that differ only in case or spaces.
                             return testName(info.param.name) + "_" + std::to_string(info.index);
                         });

// circles is the document-wide setting, overrides lists rings by atom index, and circled is
// whether the ring is expected to get its circle.
struct CircleCase {
    const char* name;
    bool circles;
    std::vector<std::vector<int>> overrides;
    bool circled;
};

class AromaticCircle : public ::testing::TestWithParam<CircleCase> {};

// The bonds are coloured green so the test can show that the circle uses ink (black) instead. The
// expected radius is 0.62 of the hexagon's inradius: 14.4·cos 30° = 12.47, and 12.47 × 0.62 =
// 7.732. With the circle, only the six single strokes remain and the second lines of the double
// bonds are dropped. Without it, all 9 lines are drawn.
TEST_P(AromaticCircle, CircleReplacesTheDoubleBondsOfACircledRing)
{
    Document doc = benzene(QPointF(50, 40));
    for (Bond& bond : doc.bonds)
        bond.color = Qt::green;
    doc.aromaticCircles = GetParam().circles;
    doc.aromaticCircleOverrides = GetParam().overrides;
    const auto items = recordPaint(doc);
    const auto ellipses = ofKind(items, Kind::Ellipse);
    const auto lines = ofKind(items, Kind::Line);
    if (GetParam().circled) {
        ASSERT_EQ(ellipses.size(), 1u);
        EXPECT_NEAR(ellipses[0].rect.center().x(), 50, 1e-9);
        EXPECT_NEAR(ellipses[0].rect.center().y(), 40, 1e-9);
        EXPECT_NEAR(ellipses[0].rect.width(), 2 * 7.732, 2e-3);
        EXPECT_NEAR(ellipses[0].rect.height(), ellipses[0].rect.width(), 1e-12);
        EXPECT_EQ(ellipses[0].pen.color(), QColor(Qt::black));
        EXPECT_EQ(ellipses[0].pen.capStyle(), Qt::SquareCap);
        EXPECT_EQ(ellipses[0].pen.joinStyle(), Qt::BevelJoin);
        EXPECT_EQ(ellipses[0].brush.style(), Qt::NoBrush);
        EXPECT_EQ(lines.size(), 6u);
    } else {
        EXPECT_TRUE(ellipses.empty());
        EXPECT_EQ(lines.size(), 9u);
    }
}

// A listed ring flips the document setting, either way. The same atoms listed in reverse do not
// match, so the setting stays off. A list that is not a ring (0, 1, 2) is ignored, so the
// document's circle stays.
INSTANTIATE_TEST_SUITE_P(PaintDocument, AromaticCircle,
                         ::testing::Values(CircleCase{"circles", true, {}, true},
                                           CircleCase{"overriddenOff", true, {{0, 1, 2, 3, 4, 5}}, false},
                                           CircleCase{"overriddenOn", false, {{0, 1, 2, 3, 4, 5}}, true},
                                           CircleCase{
                                               "overrideOutOfOrder", false, {{5, 4, 3, 2, 1, 0}}, false},
                                           CircleCase{"overrideOfNoRing", true, {{0, 1, 2}}, true},
                                           CircleCase{"none", false, {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two rings of side 14.4, a pentagon and a heptagon, placed 60 apart along x. Each has
// circumradius 14.4 / (2 sin(π/k)).
TEST(PaintDocument, CircleRadiusDependsOnTheRingSize)
{
    Document doc;
    const int sizes[] = {5, 7};
    double x = 0;
    for (int k : sizes) {
        const int first = int(doc.atoms.size());
        const double r = 14.4 / (2 * std::sin(pi / k));
        for (int i = 0; i < k; ++i)
            doc.addAtom(QPointF(x + r * std::cos(2 * pi * i / k), r * std::sin(2 * pi * i / k)), 6);
        for (int i = 0; i < k; ++i)
            addBond(doc, first + i, first + (i + 1) % k);
        x += 60;
    }
    // Cyclopentadienyl anion and tropylium cation: aromatic with one charged atom each.
    doc.atoms[0].charge = -1;
    // The pentagon takes atoms 0–4 and bonds 0–4; the heptagon takes atoms 5–11 and bonds 5–11.
    for (int i : {1, 3})
        doc.bonds[i].order = 2;
    doc.atoms[5].charge = 1;
    for (int i : {6, 8, 10})
        doc.bonds[i].order = 2;
    doc.aromaticCircles = true;
    // The expected radii again follow 0.62 × inradius. For the pentagon, 14.4 / (2 tan 36°) =
    // 9.910 and × 0.62 = 6.144. For the heptagon, 14.4 / (2 tan(π/7)) = 14.951 and × 0.62 = 9.270.
    const auto ellipses = ofKind(recordPaint(doc), Kind::Ellipse);
    ASSERT_EQ(ellipses.size(), 2u);
    EXPECT_NEAR(ellipses[0].rect.width() / 2, 6.144, 1e-3);
    EXPECT_NEAR(ellipses[1].rect.width() / 2, 9.270, 1e-3);
}

// The bold stereo bond 0 keeps its second line even inside the circled ring, so 6 bond lines plus
// 1 are drawn.
TEST(PaintDocument, StereoDoubleBondInACircledRingKeepsItsSecondLine)
{
    Document doc = benzene();
    doc.bonds[0].stereo = BondStereo::Bold;
    doc.aromaticCircles = true;
    EXPECT_EQ(ofKind(recordPaint(doc), Kind::Line).size(), 7u);
}

struct CarbonCase {
    CarbonLabels mode;
    int degree;
    bool shown;
};

class CarbonLabel : public ::testing::TestWithParam<CarbonCase> {};

// Indexing by int(mode) assumes that None, Terminal and All have the values 0, 1 and 2.
std::string carbonCaseName(const ::testing::TestParamInfo<CarbonCase>& info)
{
    const char* modes[] = {"none", "terminal", "all"};
    return std::string(modes[int(info.param.mode)]) + "_degree" + std::to_string(info.param.degree);
}

// The carbon sits at the origin and gets `degree` nitrogen neighbours 120° apart, each 14.4 away.
// Only a label path whose box covers the origin counts, so the nitrogen labels never add to the
// tally.
TEST_P(CarbonLabel, CarbonShowsItsSymbolByDegreeAndMode)
{
    Document doc;
    doc.carbonLabels = GetParam().mode;
    doc.hideImplicitH = true;
    doc.addAtom(QPointF(0, 0), 6);
    for (int i = 0; i < GetParam().degree; ++i) {
        const double angle = 2 * pi * i / 3;
        addBond(doc, 0, doc.addAtom(14.4 * QPointF(std::cos(angle), std::sin(angle)), 7));
    }
    const auto items = recordPaint(doc);
    int labels = 0;
    for (const Recorded& item : ofKind(items, Kind::Path))
        labels += item.path.boundingRect().contains(QPointF(0, 0)) ? 1 : 0;
    EXPECT_EQ(labels, GetParam().shown ? 1 : 0);
}

// A carbon with no bonds is shown even in None mode. Terminal shows it only at degree 1, and All
// shows it at any degree.
INSTANTIATE_TEST_SUITE_P(PaintDocument, CarbonLabel,
                         ::testing::Values(CarbonCase{CarbonLabels::None, 0, true},
                                           CarbonCase{CarbonLabels::None, 1, false},
                                           CarbonCase{CarbonLabels::Terminal, 1, true},
                                           CarbonCase{CarbonLabels::Terminal, 2, false},
                                           CarbonCase{CarbonLabels::All, 2, true},
                                           CarbonCase{CarbonLabels::All, 3, true}),
                         carbonCaseName);

// Atomic number 0 draws nothing until it has a label, and then draws only that label's path.
TEST(PaintDocument, PseudoAtomShowsOnlyItsLabel)
{
    Document doc;
    doc.addAtom(QPointF(0, 0), 0);
    EXPECT_TRUE(recordPaint(doc).empty());
    doc.atoms[0].label = "R";
    EXPECT_EQ(ofKind(recordPaint(doc), Kind::Path).size(), 1u);
}

// In this atom order the quadrilateral crosses itself (a bow-tie). The fill must be drawn first,
// with its vertices in atom order, the odd-even rule and no pen. No later item may reuse its
// colour.
TEST(PaintDocument, FillIsAnOddEvenPolygonWithoutPen)
{
    Document doc;
    for (QPointF p : {QPointF(0, 0), QPointF(20, 20), QPointF(20, 0), QPointF(0, 20)})
        doc.addAtom(p, 6);
    Fill fill;
    fill.atoms = {0, 1, 2, 3};
    fill.color = QColor(10, 200, 30, 128);
    doc.fills.push_back(fill);
    const auto items = recordPaint(doc);
    ASSERT_GE(items.size(), 1u);
    EXPECT_EQ(items[0].kind, Kind::Polygon);
    EXPECT_EQ(items[0].fillRule, Qt::OddEvenFill);
    EXPECT_EQ(items[0].polygon, QPolygonF({QPointF(0, 0), QPointF(20, 20), QPointF(20, 0), QPointF(0, 20)}));
    EXPECT_EQ(items[0].brush, QBrush(fill.color));
    EXPECT_EQ(items[0].pen.style(), Qt::NoPen);
    for (size_t i = 1; i < items.size(); ++i)
        EXPECT_NE(items[i].brush.color(), fill.color);
}

// The layer an item belongs to in the drawing built by LayersAreDrawnInOrder.
int layerOf(const Recorded& item)
{
    const QColor pen = item.pen.style() == Qt::NoPen ? QColor() : item.pen.color();
    const QColor brush = item.brush.style() == Qt::NoBrush ? QColor() : item.brush.color();
    if (brush == QColor(1, 0, 0))
        return 1; // fill
    if (pen == QColor(2, 0, 0))
        return 2; // bonds
    if (item.kind == Kind::Ellipse && pen == QColor(Qt::black))
        return 3; // aromatic circle
    if (item.kind == Kind::Path && brush == QColor(4, 0, 0))
        return 4; // atom label
    if (pen == QColor(5, 0, 0))
        return 5; // arrow
    if (brush == QColor(6, 0, 0))
        return 6; // free text
    if (item.kind == Kind::Ellipse && brush == QColor(4, 0, 0))
        return 7; // electrons
    if (item.kind == Kind::Path && pen == QColor(Qt::black))
        return 8; // brackets
    if (brush == QColor(9, 0, 0))
        return 9; // numbers
    return 0;
}

// Consecutive items of the same layer are merged, so the list equals 1..9 only if every layer is
// drawn in one run and in this order. Any interleaving would repeat a number.
TEST(PaintDocument, LayersAreDrawnInOrder)
{
    Document doc = benzene();
    for (Bond& bond : doc.bonds)
        bond.color = QColor(2, 0, 0);
    doc.aromaticCircles = true;
    doc.atoms[3].color = QColor(9, 0, 0);
    doc.atoms[3].map = 7;
    // An unbonded nitrogen in colour 4 supplies the label, its lone pair supplies the electrons,
    // and the bracket is drawn around it. Ring atom 3 in colour 9 with map 7 supplies the number
    // layer.
    const int n = doc.addAtom(QPointF(60, 0), 7);
    doc.atoms[n].color = QColor(4, 0, 0);
    doc.atoms[n].lonePairs = 1;
    Fill fill;
    fill.atoms = {0, 1, 2};
    fill.color = QColor(1, 0, 0);
    doc.fills.push_back(fill);
    Arrow arrow;
    arrow.start = QPointF(0, 40);
    arrow.end = QPointF(40, 40);
    arrow.color = QColor(5, 0, 0);
    doc.arrows.push_back(arrow);
    Text text;
    text.pos = QPointF(0, 60);
    text.text = "heat";
    text.color = QColor(6, 0, 0);
    doc.texts.push_back(text);
    Bracket bracket;
    bracket.atoms = {n};
    doc.brackets.push_back(bracket);

    std::vector<int> layers;
    for (const Recorded& item : recordPaint(doc)) {
        const int layer = layerOf(item);
        ASSERT_NE(layer, 0);
        if (layers.empty() || layers.back() != layer)
            layers.push_back(layer);
    }
    EXPECT_EQ(layers, std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// A carbon with five fluorine neighbours. Bond 0 keeps its own green and atom 1 its own blue,
// while everything else takes style.ink.
TEST(PaintDocument, OwnColoursInkAndErrorColour)
{
    Document doc;
    const int c = doc.addAtom(QPointF(0, 0), 6);
    for (int i = 0; i < 5; ++i) // a carbon with five bonds
        addBond(doc, c, doc.addAtom(14.4 * QPointF(std::cos(2 * pi * i / 5), std::sin(2 * pi * i / 5)), 9));
    doc.bonds[0].color = Qt::green;
    doc.atoms[1].color = Qt::blue;
    RenderStyle style;
    style.ink = QColor(30, 30, 30);
    style.errorColor = Qt::magenta;
    const auto items = recordPaint(doc, style);

    const auto lines = ofKind(items, Kind::Line);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].pen.color(), QColor(Qt::green));
    EXPECT_EQ(lines[0].pen.capStyle(), Qt::RoundCap);
    EXPECT_EQ(lines[0].pen.joinStyle(), Qt::RoundJoin);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].pen.color(), style.ink);

    const auto ring = ofKind(items, Kind::Ellipse);
    ASSERT_EQ(ring.size(), 1u);
    // The over-bonded carbon is marked by an unfilled ring of radius 3 centred on it, drawn in
    // errorColor.
    EXPECT_EQ(ring[0].rect, QRectF(-3, -3, 6, 6));
    EXPECT_EQ(ring[0].pen.color(), QColor(Qt::magenta));
    EXPECT_EQ(ring[0].brush.style(), Qt::NoBrush);

    const auto labels = ofKind(items, Kind::Path);
    // Only the fluorines are labelled; the carbon, with its five bonds, gets no label.
    ASSERT_EQ(labels.size(), 5u); // the five fluorines
    EXPECT_EQ(labels[0].brush.color(), QColor(Qt::blue));
    for (size_t i = 1; i < labels.size(); ++i)
        EXPECT_EQ(labels[i].brush.color(), style.ink);
}

// The expected primitives, sorted by kind: plain lines, open polylines, and filled heads in the
// arrow's colour.
struct ArrowCase {
    const char* name;
    ArrowKind kind;
    double bend;
    std::vector<QLineF> lines;
    std::vector<QPolygonF> polylines;
    std::vector<QPolygonF> heads;
};

class StraightArrow : public ::testing::TestWithParam<ArrowCase> {};

// The arrow runs from (0,0) to (40,0). Every primitive must use the arrow colour with flat caps
// and miter joins, and any other kind of primitive fails the test. Points are compared within
// 1e-9, and polygons must match in count and in vertex order.
TEST_P(StraightArrow, ShaftsAndHeadsOfAnArrowAlongX)
{
    Document doc;
    Arrow arrow;
    arrow.start = QPointF(0, 0);
    arrow.end = QPointF(40, 0);
    arrow.kind = GetParam().kind;
    arrow.bend = GetParam().bend;
    arrow.color = Qt::darkRed;
    doc.arrows.push_back(arrow);
    const auto items = recordPaint(doc);
    std::vector<QLineF> lines;
    std::vector<QPolygonF> polylines;
    std::vector<QPolygonF> heads;
    for (const Recorded& item : items) {
        EXPECT_EQ(item.pen.color(), QColor(Qt::darkRed));
        EXPECT_EQ(item.pen.capStyle(), Qt::FlatCap);
        EXPECT_EQ(item.pen.joinStyle(), Qt::MiterJoin);
        if (item.kind == Kind::Line)
            lines.push_back(item.line);
        else if (item.kind == Kind::Polyline)
            polylines.push_back(item.polygon);
        else if (item.kind == Kind::Polygon && item.brush == QBrush(Qt::darkRed))
            heads.push_back(item.polygon);
        else
            ADD_FAILURE() << "unexpected primitive";
    }
    const auto near = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-9; };
    const auto samePolygons = [&](const std::vector<QPolygonF>& got, const std::vector<QPolygonF>& want) {
        if (got.size() != want.size())
            return false;
        for (size_t i = 0; i < got.size(); ++i) {
            if (got[i].size() != want[i].size())
                return false;
            for (int k = 0; k < got[i].size(); ++k)
                if (!near(got[i][k], want[i][k]))
                    return false;
        }
        return true;
    };
    ASSERT_EQ(lines.size(), GetParam().lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(near(lines[i].p1(), GetParam().lines[i].p1())) << i;
        EXPECT_TRUE(near(lines[i].p2(), GetParam().lines[i].p2())) << i;
    }
    EXPECT_TRUE(samePolygons(polylines, GetParam().polylines));
    EXPECT_TRUE(samePolygons(heads, GetParam().heads));
}

using P = QPointF;
using Poly = QPolygonF;
// In the reaction case the tip is at 40, the barbs are 6 back at ±2.2, and the notch is 4.8 back
// at 35.2. The shaft stops 4.2 short of the tip, at 35.8, so it ends inside the head. A resonance
// arrow mirrors this at the start and shortens its shaft at both ends. A fishhook keeps only the
// −y barb.
INSTANTIATE_TEST_SUITE_P(PaintDocument, StraightArrow,
                         ::testing::Values(ArrowCase{"reaction",
                                                     ArrowKind::Reaction,
                                                     0,
                                                     {},
                                                     {Poly({P(0, 0), P(35.8, 0)})},
                                                     {Poly({P(40, 0), P(34, 2.2), P(35.2, 0), P(34, -2.2)})}},
                                           ArrowCase{"resonance",
                                                     ArrowKind::Resonance,
                                                     0,
                                                     {},
                                                     {Poly({P(35.8, 0), P(4.2, 0)})},
                                                     {Poly({P(40, 0), P(34, 2.2), P(35.2, 0), P(34, -2.2)}),
                                                      Poly({P(0, 0), P(6, -2.2), P(4.8, 0), P(6, 2.2)})}},
                                           ArrowCase{"fishhook",
                                                     ArrowKind::Fishhook,
                                                     0,
                                                     {},
                                                     {Poly({P(0, 0), P(35.8, 0)})},
                                                     {Poly({P(40, 0), P(35.2, 0), P(34, -2.2)})}},
                                           ArrowCase{"equilibrium",
                                                     ArrowKind::Equilibrium,
                                                     5, // ignored
                                                     {QLineF(0, -1.6, 35.2, -1.6), QLineF(40, 1.6, 4.8, 1.6)},
                                                     {},
                                                     {Poly({P(40, -1.6), P(35.2, -1.6), P(34, -3.8)}),
                                                      Poly({P(0, 1.6), P(4.8, 1.6), P(6, 3.8)})}},
                                           ArrowCase{"retro",
                                                     ArrowKind::Retro,
                                                     5, // ignored
                                                     {QLineF(0, 1.6, 35.6, 1.6), QLineF(0, -1.6, 35.6, -1.6)},
                                                     {Poly({P(34, 3.8), P(40, 0), P(34, -3.8)})},
                                                     {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A negative bend moves the single barb to the other side from the straight fishhook's −y barb.
TEST(PaintDocument, FishhookWithNegativeBendTakesTheRightBarb)
{
    Document doc;
    Arrow arrow;
    arrow.end = QPointF(40, 0);
    arrow.kind = ArrowKind::Fishhook;
    arrow.bend = -6;
    doc.arrows.push_back(arrow);
    const auto heads = ofKind(recordPaint(doc), Kind::Polygon);
    ASSERT_EQ(heads.size(), 1u);
    ASSERT_EQ(heads[0].polygon.size(), 3);
    EXPECT_EQ(heads[0].polygon[0], QPointF(40, 0));
    // The barb lies on the right of the arrival direction, the notch follows it.
    const QPointF tip = heads[0].polygon[0];
    const QPointF barb = heads[0].polygon[1];
    const QPointF notch = heads[0].polygon[2];
    // The expression is the cross product of the arrival direction with the notch-to-barb vector.
    // For dir = (1,0) and a barb at +2.2 it gives 2.2 > 0, which puts the barb at +y, the right
    // side in y-down coordinates.
    const QPointF dir = tip - notch;
    EXPECT_GT(-dir.y() * (barb - notch).x() + dir.x() * (barb - notch).y(), 0);
}

// A dashed arrow yields exactly two items, the shaft and the head. Both carry the 3, 2.5 dash
// pattern with flat caps, and the head polygon is still filled solid.
TEST(PaintDocument, DashedArrowDashesShaftAndHeadOutlineAndStillFillsTheHead)
{
    Document doc;
    Arrow arrow;
    arrow.end = QPointF(40, 0);
    arrow.dashed = true;
    doc.arrows.push_back(arrow);
    const auto items = recordPaint(doc);
    ASSERT_EQ(items.size(), 2u);
    for (const Recorded& item : items) {
        EXPECT_EQ(item.pen.dashPattern(), QList<qreal>({3, 2.5}));
        EXPECT_EQ(item.pen.capStyle(), Qt::FlatCap);
    }
    EXPECT_EQ(items[1].kind, Kind::Polygon);
    EXPECT_EQ(items[1].brush.style(), Qt::SolidPattern);
}

// With no length there is no direction, so the head is drawn as if pointing along +x. Its tip is
// at (10,10), with the same 6, 4.8 and ±2.2 offsets as the reaction head.
TEST(PaintDocument, ArrowWithoutLengthPointsAlongX)
{
    Document doc;
    Arrow arrow;
    arrow.start = arrow.end = QPointF(10, 10);
    doc.arrows.push_back(arrow);
    const auto heads = ofKind(recordPaint(doc), Kind::Polygon);
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].polygon, QPolygonF({P(10, 10), P(4, 12.2), P(5.2, 10), P(4, 7.8)}));
}

// A bend of 14.4 over a chord of 28.8 makes a half circle about (14.4,0). The shaft polyline is an
// approximation of that arc, so its points are checked within 0.05.
TEST(PaintDocument, BentResonanceArrowAimsBothHeadsAlongTheArc)
{
    Document doc;
    Arrow arrow;
    arrow.end = QPointF(28.8, 0);
    arrow.kind = ArrowKind::Resonance;
    arrow.bend = 14.4; // half circle about (14.4, 0)
    doc.arrows.push_back(arrow);
    const auto items = recordPaint(doc);
    const auto polylines = ofKind(items, Kind::Polyline);
    const auto heads = ofKind(items, Kind::Polygon);
    ASSERT_EQ(polylines.size(), 1u);
    ASSERT_EQ(heads.size(), 2u);
    const QPointF centre(14.4, 0);
    const auto radius = [&](QPointF p) { return std::hypot(p.x() - centre.x(), p.y() - centre.y()); };
    const QPolygonF& line = polylines[0].polygon;
    for (QPointF p : line)
        EXPECT_NEAR(radius(p), 14.4, 0.05);
    // Shortened by 4.2 along the arc at both ends.
    EXPECT_NEAR(std::hypot(line.front().x() - 28.8, line.front().y()), 4.2, 0.02);
    EXPECT_NEAR(std::hypot(line.back().x(), line.back().y()), 4.2, 0.02);
    for (const Recorded& head : heads) {
        ASSERT_EQ(head.polygon.size(), 4);
        EXPECT_NEAR(radius(head.polygon[2]), 14.4, 0.05); // the notch sits on the arc
        // The notch lies 4.8 back along the arc, about 0.333 rad from the tip, so its y is
        // −14.4·sin 0.333 ≈ −4.7. The arc therefore bulges toward −y.
        EXPECT_LT(head.polygon[2].y(), -4);
    }
    // The head at the end is recorded first, and the head at the start second.
    EXPECT_EQ(heads[0].polygon[0], QPointF(28.8, 0));
    EXPECT_EQ(heads[1].polygon[0], QPointF(0, 0));
}

class Shape : public ::testing::TestWithParam<ArrowKind> {};

// Subtracting ArrowKind::Line assumes that Line, Box, RoundedBox and Ellipse are consecutive enum
// values in this order.
std::string shapeName(const ::testing::TestParamInfo<ArrowKind>& info)
{
    const char* kinds[] = {"line", "box", "roundedBox", "ellipse"};
    return kinds[int(info.param) - int(ArrowKind::Line)];
}

// The start lies after the end on both axes, so the shape is drawn from reversed corners. It must
// still be a single unfilled path equal to arrowPath.
TEST_P(Shape, IsOneUnfilledOutline)
{
    Document doc;
    Arrow arrow;
    arrow.start = QPointF(30, 20);
    arrow.end = QPointF(0, 0);
    arrow.kind = GetParam();
    doc.arrows.push_back(arrow);
    const auto items = recordPaint(doc);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, Kind::Path);
    EXPECT_EQ(items[0].brush.style(), Qt::NoBrush);
    EXPECT_TRUE(samePath(items[0].path, arrowPath(arrow)));
}

INSTANTIATE_TEST_SUITE_P(PaintDocument, Shape,
                         ::testing::Values(ArrowKind::Line, ArrowKind::Box, ArrowKind::RoundedBox,
                                           ArrowKind::Ellipse),
                         shapeName);

// Text with no colour of its own is filled in the default ink, black, with no pen. Its outline
// equals textPath under the default style drawingStyle("").
TEST(PaintDocument, FreeTextIsFilledInItsColourOrInk)
{
    Document doc;
    Text plain;
    plain.text = "CH3";
    Text red = plain;
    red.pos = QPointF(0, 30);
    red.color = Qt::red;
    doc.texts = {plain, red};
    const auto items = recordPaint(doc);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, Kind::Path);
    EXPECT_EQ(items[0].pen.style(), Qt::NoPen);
    EXPECT_EQ(items[0].brush, QBrush(Qt::black));
    EXPECT_TRUE(samePath(items[0].path, textPath(plain, drawingStyle(""))));
    EXPECT_EQ(items[1].brush, QBrush(Qt::red));
}

// The empty third line has no glyphs, so four lines give three fills. Their union must be the same
// outline textPath builds for the whole text.
TEST(PaintDocument, TextsAreFilledLineByLine)
{
    Document doc;
    Text text;
    text.text = "CH3\nOH\n\nNa";
    doc.texts = {text};
    const auto paths = ofKind(recordPaint(doc), Kind::Path);
    // One fill per line that has glyphs; together they are the text's outline.
    ASSERT_EQ(paths.size(), 3u);
    QPainterPath all;
    for (const Recorded& item : paths)
        all.addPath(item.path);
    EXPECT_TRUE(samePath(all, textPath(text, drawingStyle(""))));
}

// 600 letters make 1800 outlines. At no more than 300 outlines per piece that needs at least 6
// pieces, hence more than 4.
TEST(PaintDocument, LongTextsAreFilledInPiecesOfWholeGlyphs)
{
    // 600 letters B of three outlines each: pieces of a few hundred outlines, never a letter split between
    // two.
    Document doc;
    Text text;
    text.text = QString(600, u'B');
    doc.texts = {text};
    const auto paths = ofKind(recordPaint(doc), Kind::Path);
    ASSERT_GT(paths.size(), 4u);
    QPainterPath all;
    for (const Recorded& item : paths) {
        int outlines = 0;
        for (int i = 0; i < item.path.elementCount(); ++i)
            outlines += item.path.elementAt(i).isMoveTo() ? 1 : 0;
        // Each outline begins with a moveTo, so a count that is a multiple of 3 means no B was
        // split between two pieces.
        EXPECT_EQ(outlines % 3, 0);
        EXPECT_LE(outlines, 300);
        all.addPath(item.path);
    }
    EXPECT_TRUE(samePath(all, textPath(text, drawingStyle(""))));
}

// On a raster a long text is filled a few glyphs at a time; the picture is the one its whole outline makes,
// letters with counters and letters that overhang their neighbours alike.
TEST(FillOutlines, RasterPiecesPaintWhatTheWholeOutlineDoes)
{
    QFont font = labelFont(drawingStyle(""), 3);
    QPainterPath outlines;
    outlines.addText(4, 40, font, QString("WAVE@g%8BOQ").repeated(12));
    // The 8-pixel margin leaves room for antialiased edges. The image spans from the origin to the
    // outline's lower-right corner.
    const QRect size = outlines.boundingRect().toAlignedRect().adjusted(0, 0, 8, 8);
    const auto paint = [&](bool pieces) {
        QImage image(size.right(), size.bottom(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        if (pieces) {
            fillOutlines(painter, outlines, QBrush(Qt::black));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawPath(outlines);
        }
        return image;
    };
    const QImage pieces = paint(true);
    const QImage whole = paint(false);
    long ink = 0;
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y) {
        for (int x = 0; x < whole.width(); ++x) {
            // ink counts mostly opaque pixels, to show the text really was drawn. differing counts
            // pixels whose alpha differs by more than 32 between the piecewise and the whole fill.
            ink += qAlpha(whole.pixel(x, y)) > 128 ? 1 : 0;
            differing += std::abs(qAlpha(pieces.pixel(x, y)) - qAlpha(whole.pixel(x, y))) > 32 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, 10000);
    EXPECT_LE(differing, 0) << "of " << ink;
}

// fillText paints the outline of the text with the pen's colour as the brush and no pen, and the
// painter's own brush is still yellow afterwards.
TEST(FillText, FillsOutlinesInThePenColourAndKeepsTheBrush)
{
    RecordingDevice device;
    QPainter painter(&device);
    painter.setPen(QPen(Qt::darkCyan));
    painter.setBrush(Qt::yellow);
    QFont font("Arial");
    font.setPixelSize(10);
    fillText(painter, "NH", font, 5, 7);
    EXPECT_EQ(painter.brush(), QBrush(Qt::yellow));
    painter.end();
    ASSERT_EQ(device.items.size(), 1u);
    QPainterPath expected;
    expected.addText(5, 7, font, "NH");
    EXPECT_TRUE(samePath(device.items[0].path, expected));
    EXPECT_EQ(device.items[0].brush, QBrush(Qt::darkCyan));
    EXPECT_EQ(device.items[0].pen.style(), Qt::NoPen);
}

TEST(PaintDocument, UnknownElementsPaintAsQuestionMarks)
{
    // Atomic numbers the periodic table lacks, one of them past what the toolkit holds in a byte.
    Document doc;
    doc.addAtom(QPointF(0, 0), 6);
    doc.addAtom(QPointF(14.4, 0), 999);
    doc.addAtom(QPointF(-14.4, 0), 150);
    doc.addAtom(QPointF(0, 14.4), 300);
    for (int i = 1; i < 4; ++i)
        addBond(doc, 0, i);
    RecordingDevice device;
    QPainter painter(&device);
    const QPen pen(Qt::red);
    painter.setPen(pen);
    // The pen is set to red beforehand, so the check afterwards shows that paintDocument restored
    // it.
    paintDocument(painter, doc, RenderStyle());
    EXPECT_EQ(painter.pen(), pen);
    painter.end();
    const auto paths = ofKind(device.items, Kind::Path);
    ASSERT_EQ(paths.size(), 3u);
    // Each unknown element must be a "?" centred on its atom. It is shifted left by half its
    // advance and placed with its baseline half a cap height below the atom, so the cap height is
    // centred vertically on the atom. The bonded carbon itself is unlabelled.
    const QFont f = labelFont(drawingStyle(""), 1);
    const QFontMetricsF metrics(f);
    for (int i = 0; i < 3; ++i) {
        QPainterPath mark;
        mark.addText(doc.atoms[i + 1].pos +
                         QPointF(-metrics.horizontalAdvance("?") / 2, metrics.capHeight() / 2),
                     f, "?");
        EXPECT_TRUE(samePath(paths[i].path, mark)) << i;
    }
    // The three bonds are still drawn, one line each.
    EXPECT_EQ(ofKind(device.items, Kind::Line).size(), 3u);
}

} // namespace
