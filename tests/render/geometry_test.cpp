/*
 * Tests for the render geometry: arrow outlines from arrowPath and the points from arrowPolyline,
 * the arc through a bend's apex, arrowheads painted by drawArrowHead onto a RecordingDevice, and
 * formula text from textPath with subscripts, tabs and line breaks. Arrow cases check the path's
 * elements against the polyline point for point, so both must change together. Text cases build
 * their expected outline with laidOut, which calls textPath on single runs placed by hand; a
 * mismatch shows up through samePath to 1e-9.
 */
#include "document/document.h"
#include "render/drawing_style.h"
#include "render/geometry.h"
#include "support/records.h"
#include "support/test_names.h"
#include "tests/render/recording_device.h"

#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The first of the drawing styles, which every text test here lays out in; only
// ScaleAndStyleSetTheFont also uses the RSC style.
const DrawingStyle& acs()
{
    return drawingStyles().front();
}

// Euclidean distance between two points, used for the arc radius and spacing checks.
double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

// The box is given with its far corner first, so it only matches (0, 0, 10, 20) if arrowPath
// normalises the rectangle; the point (2, 2) lies in the ellipse's bounding box but outside the
// ellipse.
TEST(ArrowPath, ShapesUseTheNormalisedRectangle)
{
    const QRectF box = arrowPath(makeArrow({10, 20}, {0, 0}, ArrowKind::Box)).boundingRect();
    EXPECT_EQ(box, QRectF(0, 0, 10, 20));
    const QPainterPath ellipse = arrowPath(makeArrow({0, 0}, {40, 20}, ArrowKind::Ellipse));
    EXPECT_EQ(ellipse.boundingRect(), QRectF(0, 0, 40, 20));
    EXPECT_TRUE(ellipse.contains(QPointF(20, 10)));
    EXPECT_FALSE(ellipse.contains(QPointF(2, 2)));
}

TEST(ArrowPath, RoundedBoxCornersHaveAnAbsoluteRadius)
{
    // Points just inside and outside a corner arc of radius 5.04, for a wide and a narrow box.
    for (QPointF far : {QPointF(200, 100), QPointF(12, 12)}) {
        const QPainterPath path = arrowPath(makeArrow(far, {0, 0}, ArrowKind::RoundedBox));
        EXPECT_EQ(path.boundingRect(), QRectF(QPointF(0, 0), far));
        // On the diagonal, the corner arc of radius 5.04 centred at (5.04, 5.04) lies at 5.04 -
        // 5.04/√2 ≈ 1.476 on each axis, so (1.376, 1.376) is cut off and (1.576, 1.576) is inside.
        // The 12 by 12 box keeps the same radius.
        const double inset = 5.04 - 5.04 / std::sqrt(2.0);
        EXPECT_FALSE(path.contains(QPointF(inset - 0.1, inset - 0.1)));
        EXPECT_TRUE(path.contains(QPointF(inset + 0.1, inset + 0.1)));
    }
}

TEST(ArrowPath, EveryLineKindFollowsItsBend)
{
    for (ArrowKind kind : {ArrowKind::Reaction, ArrowKind::Equilibrium, ArrowKind::Resonance,
                           ArrowKind::Retro, ArrowKind::Fishhook, ArrowKind::Line}) {
        // A bend of 14.4 on a chord of 28.8 makes a half circle; a positive bend goes towards
        // negative y, so its top is at -14.4.
        const Arrow a = makeArrow({0, 0}, {28.8, 0}, kind, 14.4);
        const QPainterPath path = arrowPath(a);
        const std::vector<QPointF> points = arrowPolyline(a);
        // Each path element must match a polyline point, so the path is built from those points
        // alone.
        ASSERT_EQ(path.elementCount(), int(points.size()));
        for (int i = 0; i < path.elementCount(); ++i)
            EXPECT_EQ(QPointF(path.elementAt(i)), points[i]);
        EXPECT_NEAR(path.boundingRect().top(), -14.4, 1e-9);
    }
}

struct ArcCase {
    const char* name;
    QPointF end;
    double bend;
    double radius;
    int segments;
    QPointF apex;
};

class ArrowArc : public testing::TestWithParam<ArcCase> {};

TEST_P(ArrowArc, SamplesTheCircleThroughTheApex)
{
    const ArcCase& c = GetParam();
    const std::vector<QPointF> points = arrowPolyline(makeArrow({0, 0}, c.end, ArrowKind::Reaction, c.bend));
    ASSERT_EQ(int(points.size()), c.segments + 1);
    EXPECT_EQ(points.front(), QPointF(0, 0));
    EXPECT_EQ(points.back(), c.end);

    // The centre lies on the chord's perpendicular bisector, radius away from the apex.
    const double len = std::hypot(c.end.x(), c.end.y());
    // The chord direction turned a quarter turn: for end (28.8, 0) it is (0, -1), so the half
    // circle's centre is (14.4, -14.4) - 14.4 · (0, -1) = (14.4, 0), the chord's midpoint.
    const QPointF v(c.end.y() / len, -c.end.x() / len);
    const QPointF centre = c.apex - (c.bend > 0 ? 1 : -1) * c.radius * v;
    double nearestToApex = 1e9;
    for (QPointF p : points) {
        EXPECT_NEAR(distance(p, centre), c.radius, 1e-9);
        nearestToApex = std::min(nearestToApex, distance(p, c.apex));
    }
    // The apex need not be a sample, but some sample must lie within 1.5 of it.
    EXPECT_LT(nearestToApex, 1.5);
    // Consecutive points are evenly spaced along the arc.
    const double step = distance(points[0], points[1]);
    for (size_t i = 1; i + 1 < points.size(); ++i)
        EXPECT_NEAR(distance(points[i], points[i + 1]), step, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Bends, ArrowArc,
    testing::Values(ArcCase{"halfCircleBulgingLeft", {28.8, 0}, 14.4, 14.4, 30, {14.4, -14.4}},
                    ArcCase{"halfCircleBulgingRight", {28.8, 0}, -14.4, 14.4, 30, {14.4, 14.4}},
                    ArcCase{"shallow", {14.4, 0}, 1, 26.42, 9, {7.2, -1}},
                    ArcCase{"fewestSegments", {7.2, 0}, 0.5, 13.21, 8, {3.6, -0.5}}, // the rule gives 4
                    ArcCase{"moreThanAHalfCircle", {28.8, 0}, 40, 22.592, 73, {14.4, -40}},
                    ArcCase{"downwardsLeftIsPlusX", {0, 28.8}, 14.4, 14.4, 30, {14.4, 14.4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArrowArc, LongSweepTurnsThroughTheApex)
{
    const std::vector<QPointF> points = arrowPolyline(makeArrow({0, 0}, {28.8, 0}, ArrowKind::Reaction, 40));
    double top = 0;
    for (QPointF p : points)
        top = std::min(top, p.y());
    // With bend 40 the arc sweeps more than a half circle (radius 22.592), and its lowest y must
    // reach the apex at -40.
    EXPECT_NEAR(top, -40, 0.05);
    // The arc leaves the chord outwards: it first goes left of x = 0, away from the end.
    EXPECT_LT(points[5].x(), 0);
}

TEST(ArrowArc, SegmentsStopAtTheCap)
{
    // A half circle of radius 3820 (8000 steps of 1.5) is longer than any arc that fits an A0 page: sampled
    // in full. A huge bend on a short chord, or a huge chord with a small bend, stops at 8192 segments.
    EXPECT_EQ(arrowPolyline(makeArrow({0, 0}, {7640, 0}, ArrowKind::Reaction, 3820)).size(), 8001u);
    for (const Arrow& huge : {makeArrow({0, 0}, {10, 0}, ArrowKind::Reaction, 1e9),
                              makeArrow({0, 0}, {1e9, 0}, ArrowKind::Reaction, 5)}) {
        const std::vector<QPointF> points = arrowPolyline(huge);
        // 8193 points are the cap of 8192 segments plus the start; the ends stay exact.
        ASSERT_EQ(points.size(), 8193u);
        EXPECT_EQ(points.front(), huge.start);
        EXPECT_EQ(points.back(), huge.end);
    }
}

TEST(ArrowArc, StraightOrDegenerateArrowsAreTheirEndPoints)
{
    const std::vector<QPointF> straight = arrowPolyline(makeArrow({1, 2}, {30, 40}, ArrowKind::Reaction, 0));
    // A zero bend, or a start equal to the end, yields only the two end points, whatever the bend.
    EXPECT_EQ(straight, (std::vector<QPointF>{{1, 2}, {30, 40}}));
    const std::vector<QPointF> coincident = arrowPolyline(makeArrow({5, 5}, {5, 5}, ArrowKind::Reaction, 10));
    EXPECT_EQ(coincident, (std::vector<QPointF>{{5, 5}, {5, 5}}));
}

struct HeadCase {
    int side;
    QPointF direction;
    std::vector<QPointF> polygon;
};

class ArrowHead : public testing::TestWithParam<HeadCase> {};

TEST_P(ArrowHead, PaintsTheFilledBarbs)
{
    RecordingDevice device;
    QPainter painter(&device);
    painter.setPen(QPen(QColor(10, 200, 30), 0.5));
    drawArrowHead(painter, GetParam().side, {10, 0}, GetParam().direction);
    // The painter's brush and pen are unchanged after the call, yet the recorded polygon is filled
    // solid in the pen's colour.
    EXPECT_EQ(painter.brush().style(), Qt::NoBrush);
    EXPECT_EQ(painter.pen().color(), QColor(10, 200, 30));
    painter.end();

    const std::vector<Recorded> polygons = ofKind(device.items, Recorded::Kind::Polygon);
    ASSERT_EQ(polygons.size(), 1u);
    const Recorded& head = polygons.front();
    ASSERT_EQ(head.polygon.size(), qsizetype(GetParam().polygon.size()));
    for (size_t i = 0; i < GetParam().polygon.size(); ++i) {
        EXPECT_NEAR(head.polygon[i].x(), GetParam().polygon[i].x(), 1e-12);
        EXPECT_NEAR(head.polygon[i].y(), GetParam().polygon[i].y(), 1e-12);
    }
    EXPECT_EQ(head.fillRule, Qt::OddEvenFill);
    EXPECT_EQ(head.brush.style(), Qt::SolidPattern);
    EXPECT_EQ(head.brush.color(), QColor(10, 200, 30));
}

INSTANTIATE_TEST_SUITE_P(
    Sides, ArrowHead,
    testing::Values(HeadCase{0, {1, 0}, {{10, 0}, {4, 2.2}, {5.2, 0}, {4, -2.2}}},
                    HeadCase{1, {1, 0}, {{10, 0}, {4, 2.2}, {5.2, 0}}},
                    HeadCase{-1, {1, 0}, {{10, 0}, {5.2, 0}, {4, -2.2}}},
                    HeadCase{5, {25, 0}, {{10, 0}, {4, 2.2}, {5.2, 0}}}, // only the direction counts
                    HeadCase{0, {0, 0}, {{10, 0}, {4, 2.2}, {5.2, 0}, {4, -2.2}}}, // zero vector: +x
                    HeadCase{0, {0, 2}, {{10, 0}, {7.8, -6}, {10, -4.8}, {12.2, -6}}}),
    [](const auto& info) {
        const HeadCase& c = info.param;
        // Side 0 names a full head, positive sides "right" with their number, negative sides
        // "left"; testName turns the text into a valid test name.
        const std::string side = c.side == 0  ? "full"
                                 : c.side > 0 ? "right" + std::to_string(c.side)
                                              : "left";
        return testName(side + " towards " + std::to_string(int(c.direction.x())) + " " +
                        std::to_string(int(c.direction.y())));
    });

namespace {

// A run of glyphs as the layout should place it: main font, or subscript below the baseline.
struct Run {
    QString text;
    bool subscript;
};

// Expected outline of runs set one after another from pos, spaces advancing by one space width.
QPainterPath laidOut(const std::vector<Run>& runs, QPointF pos)
{
    // Metrics of the main font and of the 0.7-scaled subscript font, which give the advances
    // between runs.
    const QFontMetricsF main(labelFont(acs(), 1));
    const QFontMetricsF sub(labelFont(acs(), 0.7));
    QPainterPath path;
    double x = pos.x();
    for (const Run& run : runs) {
        // A space run adds no outline and only advances by the main font's space width.
        if (run.text == " ") {
            x += main.horizontalAdvance(QChar(u' '));
            continue;
        }
        // A subscript is the 0.7-scaled text dropped by 0.35 cap heights of the main font.
        const double y = pos.y() + (run.subscript ? 0.35 * main.capHeight() : 0);
        path.addPath(textPath(makeText(run.text, {x, y}, run.subscript ? 0.7 : 1), acs()));
        // Each run advances by the width in its own font, so subscript digits move the pen less.
        x += (run.subscript ? sub : main).horizontalAdvance(run.text);
    }
    return path;
}

struct SubscriptCase {
    const char* text;
    std::vector<Run> runs;
};

} // namespace

class TextSubscripts : public testing::TestWithParam<SubscriptCase> {};

TEST_P(TextSubscripts, DigitsAfterLettersAndBracketsDrop)
{
    const QPointF pos(12, 30);
    const QPainterPath actual = textPath(makeText(QString::fromUtf8(GetParam().text), pos), acs());
    EXPECT_TRUE(samePath(actual, laidOut(GetParam().runs, pos), 1e-9));
}

INSTANTIATE_TEST_SUITE_P(
    Formulae, TextSubscripts,
    testing::Values(SubscriptCase{"CH3", {{"CH", false}, {"3", true}}},
                    SubscriptCase{"(CH3)2", {{"(CH", false}, {"3", true}, {")", false}, {"2", true}}},
                    SubscriptCase{"2H2O", {{"2H", false}, {"2", true}, {"O", false}}},
                    SubscriptCase{"Fe3+", {{"Fe", false}, {"3", true}, {"+", false}}},
                    SubscriptCase{"C 12", {{"C", false}, {" ", false}, {"12", false}}},
                    SubscriptCase{"[Cu]2+", {{"[Cu]", false}, {"2", true}, {"+", false}}},
                    SubscriptCase{"C10H22", {{"C", false}, {"10", true}, {"H", false}, {"22", true}}},
                    // Non-ASCII letters and digits count too.
                    SubscriptCase{"Ä٣", {{"Ä", false}, {"٣", true}}}),
    [](const auto& info) { return testName(info.param.text, "nonAscii"); });

TEST(TextPath, SubscriptsUseTheSmallerFontBelowTheBaseline)
{
    const QFontMetricsF main(labelFont(acs(), 1));
    const QRectF ch = textPath(makeText("CH"), acs()).boundingRect();
    const QRectF ch3 = textPath(makeText("CH3"), acs()).boundingRect();
    // The digit sits on a baseline 0.35 cap heights lower.
    EXPECT_NEAR(ch3.bottom() - ch.bottom(), 0.35 * main.capHeight(), 0.3);
    // Appending the digit widens the box by less than a main-font "3", as it is set in the smaller
    // font.
    EXPECT_LT(ch3.width() - ch.width(), main.horizontalAdvance("3"));
}

TEST(TextPath, TabsMoveToTheNextStop)
{
    const double space = QFontMetricsF(labelFont(acs(), 1)).horizontalAdvance(QChar(u' '));
    // Tab stops fall every eight space widths.
    const double stop = 8 * space;
    auto at = [](double x) { return textPath(makeText("C", {x, 0}), acs()); };
    EXPECT_TRUE(samePath(textPath(makeText("\tC"), acs()), at(stop), 1e-9));
    EXPECT_TRUE(samePath(textPath(makeText("\t\tC"), acs()), at(2 * stop), 1e-9));
    // Eight spaces reach a stop exactly; a tab there moves on to the next one.
    EXPECT_TRUE(samePath(textPath(makeText("        \tC"), acs()), at(2 * stop), 1e-9));
    // A space before a tab still lands on the first stop.
    EXPECT_TRUE(samePath(textPath(makeText(" \tC"), acs()), at(stop), 1e-9));
}

TEST(TextPath, LinesStepByTheLineSpacing)
{
    const double spacing = QFontMetricsF(labelFont(acs(), 1)).lineSpacing();
    QPainterPath expected = textPath(makeText("A", {5, 7}), acs());
    // Two newlines leave one empty line, so B sits two line spacings below A.
    expected.addPath(textPath(makeText("B", {5, 7 + 2 * spacing}), acs()));
    EXPECT_TRUE(samePath(textPath(makeText("A\n\nB", {5, 7}), acs()), expected, 1e-9));
    // Empty text, or text of only whitespace and line breaks, gives an empty outline.
    EXPECT_TRUE(textPath(makeText(""), acs()).isEmpty());
    EXPECT_TRUE(textPath(makeText("\n \t\n"), acs()).isEmpty());
}

TEST(TextPath, ScaleAndStyleSetTheFont)
{
    const QRectF small = textPath(makeText("H"), acs()).boundingRect();
    const QRectF large = textPath(makeText("H", {}, 2), acs()).boundingRect();
    // Scale 2 roughly doubles the glyph height, within 0.25.
    EXPECT_NEAR(large.height() / small.height(), 2, 0.25);
    const QRectF rsc = textPath(makeText("H"), drawingStyle("RSC")).boundingRect();
    // The RSC style sets the same letter shorter than the first style.
    EXPECT_LT(rsc.height(), small.height());
}
