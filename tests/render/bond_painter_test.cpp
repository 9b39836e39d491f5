/*
 * Tests how bonds are painted by rendering small documents through recordPaint and checking the
 * recorded lines, polygons and paths with their pens and brushes. Most drawings put atom 0 at the
 * origin with the bond along +x, so expected coordinates are written directly. These cover wedge
 * and hash widths, wave arches, double-bond offsets of 2.592 and insets of 2.16, pens for each
 * stereo kind, and stops at atom labels. Crossings found by bondCrossingsWithin are compared with
 * a check of every pair, including under a CrossingBudget, and the painter must cut gaps only in
 * the bond of lower index.
 */
#include "recording_device.h"

#include "document/document.h"
#include "render/bond_painter.h"
#include "render/drawing_style.h"
#include "render/painter.h"
#include "support/records.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using Kind = Recorded::Kind;

// One bond from (0, 0) along +x; the end atoms are nitrogens when labelled, else carbons.
Document oneBond(double length, int order, BondStereo stereo, bool labelA = false, bool labelB = false)
{
    Document doc;
    // Hiding implicit hydrogens makes a nitrogen show only its symbol, so each label is one glyph
    // path and the stops at 5.5 in the tests below hold.
    doc.hideImplicitH = true;
    doc.addAtom(QPointF(0, 0), labelA ? 7 : 6);
    doc.addAtom(QPointF(length, 0), labelB ? 7 : 6);
    addBond(doc, 0, 1, order, stereo);
    return doc;
}

bool near(QPointF a, QPointF b, double tol = 1e-9)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y()) <= tol;
}

::testing::AssertionResult sameLine(const QLineF& got, const QLineF& want)
{
    // The ends are compared in order, so a line drawn backwards fails.
    if (near(got.p1(), want.p1()) && near(got.p2(), want.p2()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got.x1() << ", " << got.y1() << ")-(" << got.x2() << ", " << got.y2() << "), want ("
           << want.x1() << ", " << want.y1() << ")-(" << want.x2() << ", " << want.y2() << ")";
}

std::vector<QLineF> linesOf(const std::vector<Recorded>& items)
{
    std::vector<QLineF> lines;
    for (const Recorded& item : ofKind(items, Kind::Line))
        lines.push_back(item.line);
    return lines;
}

struct CountCase {
    double length;
    int count;
};

class HashedWedge : public ::testing::TestWithParam<CountCase> {};

TEST_P(HashedWedge, LinesWidenFromAtomAToTheWedgeWidth)
{
    const double len = GetParam().length;
    const auto lines = linesOf(recordPaint(oneBond(len, 1, BondStereo::Hash)));
    const int k = GetParam().count - 1;
    ASSERT_EQ(int(lines.size()), k + 1);
    for (int i = 0; i <= k; ++i) {
        const double v = double(i) / k;
        EXPECT_TRUE(sameLine(lines[i], QLineF(v * len, v * 2.25, v * len, -v * 2.25))) << i;
    }
}

// A bond of 14.4 gets seven lines, and both 5 and 1 get four, so even very short bonds show a
// hash.
INSTANTIATE_TEST_SUITE_P(BondPainter, HashedWedge,
                         ::testing::Values(CountCase{14.4, 7}, CountCase{5, 4}, CountCase{1, 4}),
                         [](const auto& info) {
                             // Names carry ten times the length, as length144 for 14.4.
                             return "length" + std::to_string(int(info.param.length * 10));
                         });

TEST(BondPainter, HashesAndWavesOfAHugeBondStopAtTheCap)
{
    // A bond a million points long would take 450000 hash lines and 330000 arches.
    EXPECT_EQ(linesOf(recordPaint(oneBond(1e6, 1, BondStereo::Hash))).size(), 8193u);
    // The arches are stroked 16 at a time, each stroke starting where the last one ends.
    const auto waves = ofKind(recordPaint(oneBond(1e6, 1, BondStereo::Wavy)), Kind::Path);
    // The 8193 hash lines are 8192 spaces plus one; the waves are also 8192 arches, in 512 strokes
    // of 16.
    ASSERT_EQ(waves.size(), 8192u / 16);
    for (size_t i = 0; i < waves.size(); ++i) {
        // One moveTo plus three elements for each of 16 cubic arches make 49 elements per stroke.
        EXPECT_EQ(waves[i].path.elementCount(), 1 + 3 * 16) << i;
        if (i > 0)
            EXPECT_EQ(waves[i].path.elementAt(0), waves[i - 1].path.currentPosition()) << i;
    }
    // The last stroke still ends exactly on atom b.
    EXPECT_EQ(waves.back().path.currentPosition(), QPointF(1e6, 0));
}

class WavyBond : public ::testing::TestWithParam<CountCase> {};

TEST_P(WavyBond, ArchesAlternateStartingOnTheRight)
{
    const double len = GetParam().length;
    const auto paths = ofKind(recordPaint(oneBond(len, 1, BondStereo::Wavy)), Kind::Path);
    ASSERT_EQ(paths.size(), 1u);
    const QPainterPath& path = paths[0].path;
    EXPECT_EQ(paths[0].brush.style(), Qt::NoBrush);
    // Only CurveToElement entries are read, so each value is the first control point of one cubic.
    // Its y alternates +1.7333 and -1.7333, that is ±2.6 × 2 / 3, starting below, on the
    // right-hand side of a → b.
    std::vector<double> bulges; // y of each arch's first control point
    for (int i = 0; i < path.elementCount(); ++i) {
        if (path.elementAt(i).type == QPainterPath::CurveToElement)
            bulges.push_back(path.elementAt(i).y);
    }
    ASSERT_EQ(int(bulges.size()), GetParam().count);
    for (size_t c = 0; c < bulges.size(); ++c)
        EXPECT_NEAR(bulges[c], (c % 2 == 0 ? 1 : -1) * 2.6 * 2 / 3, 1e-9) << c;
    EXPECT_TRUE(near(path.elementAt(0), QPointF(0, 0)));
    EXPECT_TRUE(near(path.currentPosition(), QPointF(len, 0)));
}

INSTANTIATE_TEST_SUITE_P(BondPainter, WavyBond,
                         ::testing::Values(CountCase{14.4, 5}, CountCase{4, 2}, CountCase{7.5, 3}),
                         [](const auto& info) {
                             return "length" + std::to_string(int(info.param.length * 10));
                         });

TEST(BondPainter, WedgeIsAFilledTriangleNarrowAtAtomA)
{
    for (bool labelA : {false, true}) {
        Document doc = oneBond(14.4, 1, BondStereo::Wedge, labelA);
        doc.bonds[0].color = Qt::darkGreen;
        const auto items = recordPaint(doc);
        const auto wedges = ofKind(items, Kind::Polygon);
        ASSERT_EQ(wedges.size(), 1u);
        // 5.5 is the nitrogen's label margin: the wedge's tip starts there, and its base spans
        // ±2.25 at atom b.
        const double start = labelA ? 5.5 : 0;
        EXPECT_EQ(wedges[0].polygon,
                  QPolygonF({QPointF(start, 0), QPointF(14.4, 2.25), QPointF(14.4, -2.25)}));
        EXPECT_EQ(wedges[0].fillRule, Qt::OddEvenFill);
        EXPECT_EQ(wedges[0].brush, QBrush(Qt::darkGreen));
        EXPECT_EQ(wedges[0].pen.color(), QColor(Qt::darkGreen));
        for (const Recorded& item : items) // the label after it is filled by fillPath, not the wedge brush
            EXPECT_TRUE(item.kind == Kind::Polygon || item.pen.style() == Qt::NoPen);
    }
}

TEST(BondPainter, CoincidentAtomsDrawAlongX)
{
    const auto wedges = ofKind(recordPaint(oneBond(0, 1, BondStereo::Wedge)), Kind::Polygon);
    ASSERT_EQ(wedges.size(), 1u);
    // With both atoms at the origin the direction falls back to +x, so the base still spans y
    // ±2.25 at x 0.
    EXPECT_EQ(wedges[0].polygon, QPolygonF({QPointF(0, 0), QPointF(0, 2.25), QPointF(0, -2.25)}));
}

struct DoubleCase {
    const char* name;
    BondPosition position;
    bool labelB;
    QLineF main;
    QLineF second;
};

class DoubleBond : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(DoubleBond, SecondLineLiesOnItsSideWithItsInset)
{
    Document doc = oneBond(14.4, 2, BondStereo::None, false, GetParam().labelB);
    doc.bonds[0].position = GetParam().position;
    const auto lines = linesOf(recordPaint(doc));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(sameLine(lines[0], GetParam().main));
    EXPECT_TRUE(sameLine(lines[1], GetParam().second));
}

INSTANTIATE_TEST_SUITE_P(
    BondPainter, DoubleBond,
    ::testing::Values(DoubleCase{"right", BondPosition::Right, false, QLineF(0, 0, 14.4, 0),
                                 QLineF(2.16, 2.592, 12.24, 2.592)},
                      DoubleCase{"left", BondPosition::Left, false, QLineF(0, 0, 14.4, 0),
                                 QLineF(2.16, -2.592, 12.24, -2.592)},
                      DoubleCase{"rightToLabel", BondPosition::Right, true, QLineF(0, 0, 8.9, 0),
                                 QLineF(2.16, 2.592, 8.9, 2.592)},
                      DoubleCase{"centre", BondPosition::Centre, false, QLineF(0, 1.296, 14.4, 1.296),
                                 QLineF(0, -1.296, 14.4, -1.296)},
                      DoubleCase{"autoAlone", BondPosition::Auto, false, QLineF(0, 1.296, 14.4, 1.296),
                                 QLineF(0, -1.296, 14.4, -1.296)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BondPainter, AutoDoubleBondPutsItsSecondLineOnTheSideOfItsSubstituents)
{
    for (double y : {12.47, -12.47}) {
        Document doc = oneBond(14.4, 2, BondStereo::None);
        doc.bonds[0].color = Qt::red;
        // Both substituents hang on the same side, +y or -y, and the second line follows them to
        // that side with the usual inset.
        addBond(doc, 0, doc.addAtom(QPointF(-7.2, y), 6));
        addBond(doc, 1, doc.addAtom(QPointF(21.6, y), 6));
        std::vector<QLineF> lines;
        for (const Recorded& item : ofKind(recordPaint(doc), Kind::Line)) {
            // Only the red lines belong to the double bond; the substituent bonds are not red.
            if (item.pen.color() == QColor(Qt::red))
                lines.push_back(item.line);
        }
        ASSERT_EQ(lines.size(), 2u);
        const double side = y > 0 ? 2.592 : -2.592;
        EXPECT_TRUE(sameLine(lines[1], QLineF(2.16, side, 12.24, side)));
    }
}

struct PenCase {
    const char* name;
    int order;
    BondStereo stereo;
    BondPosition position;
    // Per line in drawing order: width, cap and dashes.
    std::vector<double> widths;
    std::vector<Qt::PenCapStyle> caps;
    std::vector<bool> dashed;
};

class BondPen : public ::testing::TestWithParam<PenCase> {};

// Lines are in drawing order, main line first. Bold widens only the main line, to 2.0 with flat
// caps, and Dashed dashes only the second line of a double. Dashed and Partial singles are both
// dashed 2.5 on 2.5, and a triple ignores Bold.
TEST_P(BondPen, LinesGetTheVariantOfTheirStereoKind)
{
    Document doc = oneBond(14.4, GetParam().order, GetParam().stereo);
    doc.bonds[0].position = GetParam().position;
    const auto lines = ofKind(recordPaint(doc), Kind::Line);
    ASSERT_EQ(lines.size(), GetParam().widths.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_DOUBLE_EQ(lines[i].pen.widthF(), GetParam().widths[i]) << i;
        EXPECT_EQ(lines[i].pen.capStyle(), GetParam().caps[i]) << i;
        if (GetParam().dashed[i])
            EXPECT_EQ(lines[i].pen.dashPattern(), QList<qreal>({2.5, 2.5})) << i;
        else
            EXPECT_EQ(lines[i].pen.style(), Qt::SolidLine) << i;
    }
}

constexpr Qt::PenCapStyle round = Qt::RoundCap;
constexpr Qt::PenCapStyle flat = Qt::FlatCap;
INSTANTIATE_TEST_SUITE_P(
    BondPainter, BondPen,
    ::testing::Values(
        PenCase{"plainSingle", 1, BondStereo::None, BondPosition::Auto, {0.6}, {round}, {false}},
        PenCase{"boldSingle", 1, BondStereo::Bold, BondPosition::Auto, {2.0}, {flat}, {false}},
        PenCase{"boldDouble",
                2,
                BondStereo::Bold,
                BondPosition::Right,
                {2.0, 0.6},
                {flat, round},
                {false, false}},
        PenCase{"dashedSingle", 1, BondStereo::Dashed, BondPosition::Auto, {0.6}, {round}, {true}},
        PenCase{"partialSingle", 1, BondStereo::Partial, BondPosition::Auto, {0.6}, {round}, {true}},
        PenCase{"dashedDouble",
                2,
                BondStereo::Dashed,
                BondPosition::Right,
                {0.6, 0.6},
                {round, round},
                {false, true}},
        PenCase{"dashedCentred",
                2,
                BondStereo::Dashed,
                BondPosition::Centre,
                {0.6, 0.6},
                {round, round},
                {false, true}},
        PenCase{"boldTriple",
                3,
                BondStereo::Bold,
                BondPosition::Auto,
                {0.6, 0.6, 0.6},
                {round, round, round},
                {false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BondPainter, DashedCentredDoubleDashesTheLineOnTheLeft)
{
    Document doc = oneBond(14.4, 2, BondStereo::Dashed);
    doc.bonds[0].position = BondPosition::Centre;
    const auto lines = ofKind(recordPaint(doc), Kind::Line);
    ASSERT_EQ(lines.size(), 2u);
    // The solid main line is at +y and the dashed one at -y, the left of a → b.
    EXPECT_GT(lines[0].line.y1(), 0);
    EXPECT_EQ(lines[0].pen.style(), Qt::SolidLine);
    EXPECT_LT(lines[1].line.y1(), 0);
    EXPECT_EQ(lines[1].pen.style(), Qt::CustomDashLine);
}

TEST(BondPainter, InteractionBondIsOneDottedLine)
{
    const auto items = recordPaint(oneBond(14.4, 2, BondStereo::Interaction, true));
    const auto lines = ofKind(items, Kind::Line);
    ASSERT_EQ(lines.size(), 1u);
    // Although the bond's order is 2, Interaction draws one line, starting at the nitrogen's 5.5
    // margin; round caps turn each 0.01 dash into a dot.
    EXPECT_TRUE(sameLine(lines[0].line, QLineF(5.5, 0, 14.4, 0)));
    EXPECT_EQ(lines[0].pen.dashPattern(), QList<qreal>({0.01, 2.2}));
    EXPECT_EQ(lines[0].pen.capStyle(), Qt::RoundCap);
}

TEST(BondPainter, TripleBondIsThreeWholeLines)
{
    Document doc = oneBond(28.8, 3, BondStereo::None);
    const int top = doc.addAtom(QPointF(14.4, -14.4), 6);
    addBond(doc, top, doc.addAtom(QPointF(14.4, 14.4), 6));
    const auto lines = linesOf(recordPaint(doc));
    // The vertical bond crosses the triple at x 14.4 and has the higher index, so the gap would
    // fall on the triple. All three of its lines are still whole and not inset, and the fourth
    // line is the vertical.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(sameLine(lines[0], QLineF(0, 0, 28.8, 0)));
    EXPECT_TRUE(sameLine(lines[1], QLineF(0, 2.592, 28.8, 2.592)));
    EXPECT_TRUE(sameLine(lines[2], QLineF(0, -2.592, 28.8, -2.592)));
}

// A drawing of count bonds far apart, with bond `horizontal` from (0, 0) to (28.8, 0) and the bonds listed in
// `verticals` from (x, -14.4) to (x, 14.4), x taken in order from xs.
Document crossingDrawing(int count, int horizontal, std::vector<int> verticals, std::vector<double> xs)
{
    Document doc;
    for (int i = 0; i < count; ++i) {
        // Bonds not named sit 50 apart from x 1000, far from the crossing ones, each 14.4 long.
        QPointF a(1000 + 50 * i, 1000);
        QPointF b = a + QPointF(14.4, 0);
        if (i == horizontal) {
            a = QPointF(0, 0);
            b = QPointF(28.8, 0);
        }
        for (size_t k = 0; k < verticals.size(); ++k) {
            if (verticals[k] == i) {
                a = QPointF(xs[k], -14.4);
                b = QPointF(xs[k], 14.4);
            }
        }
        const int first = doc.addAtom(a, 6);
        addBond(doc, first, doc.addAtom(b, 6));
    }
    return doc;
}

TEST(BondCrossings, GapGoesToTheLowerIndexOnly)
{
    for (const auto& [horizontal, vertical] : {std::pair(3, 7), std::pair(7, 3)}) {
        const Document doc = crossingDrawing(8, horizontal, {vertical}, {14.4});
        // Whichever of bonds 3 and 7 is horizontal, the crossing at (14.4, 0) is listed on bond 3
        // only.
        const auto crossings = *bondCrossingsWithin(doc);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(crossings[i],
                      i == 3 ? std::vector<QPointF>({QPointF(14.4, 0)}) : std::vector<QPointF>())
                << i;

        const auto lines = linesOf(recordPaint(doc));
        ASSERT_EQ(lines.size(), 9u);
        if (horizontal == 3) {
            EXPECT_TRUE(sameLine(lines[3], QLineF(0, 0, 14.4 - 2.592, 0)));
            EXPECT_TRUE(sameLine(lines[4], QLineF(14.4 + 2.592, 0, 28.8, 0)));
            EXPECT_TRUE(sameLine(lines[8], QLineF(14.4, -14.4, 14.4, 14.4)));
        } else {
            EXPECT_TRUE(sameLine(lines[3], QLineF(14.4, -14.4, 14.4, -2.592)));
            EXPECT_TRUE(sameLine(lines[4], QLineF(14.4, 2.592, 14.4, 14.4)));
            EXPECT_TRUE(sameLine(lines[8], QLineF(0, 0, 28.8, 0)));
        }
    }
}

TEST(BondCrossings, SharedAtomsAndCrossingsBeyondTheSegmentsGiveNoGap)
{
    Document doc;
    const int a = doc.addAtom(QPointF(0, 0), 6);
    addBond(doc, a, doc.addAtom(QPointF(14.4, 0), 6));
    addBond(doc, a, doc.addAtom(QPointF(0, 14.4), 6));
    // Its box overlaps bond 0's, but the lines would meet at x 16, past bond 0's end.
    const int c = doc.addAtom(QPointF(20, -5), 6);
    addBond(doc, c, doc.addAtom(QPointF(12, 5), 6));
    const auto apart = *bondCrossingsWithin(doc);
    for (const auto& list : apart)
        EXPECT_TRUE(list.empty());
    doc.atoms[c].pos = QPointF(16, -5); // now it crosses bond 0 at x 14
    EXPECT_EQ((*bondCrossingsWithin(doc))[0], std::vector<QPointF>({QPointF(14, 0)}));
}

// Every crossing of two bonds that share no atom, on the bond of lower index, found by a check of every pair.
std::vector<std::vector<QPointF>> everyPairCrossing(const Document& doc)
{
    std::vector<std::vector<QPointF>> crossings(doc.bonds.size());
    for (size_t i = 0; i < doc.bonds.size(); ++i) {
        for (size_t j = i + 1; j < doc.bonds.size(); ++j) {
            const Bond& l = doc.bonds[i];
            const Bond& h = doc.bonds[j];
            QPointF at;
            // A bounded intersection lies within both segments, so lines that would meet only when
            // extended are not counted.
            if (l.a != h.a && l.a != h.b && l.b != h.a && l.b != h.b &&
                QLineF(doc.atoms[l.a].pos, doc.atoms[l.b].pos)
                        .intersects(QLineF(doc.atoms[h.a].pos, doc.atoms[h.b].pos), &at) ==
                    QLineF::BoundedIntersection)
                crossings[i].push_back(at);
        }
    }
    return crossings;
}

// Bonds of every length, from a tenth of a bond to a thousand times the drawing's width, some along the axes
// and some sharing atoms, are found crossing as a check of every pair finds them.
TEST(BondCrossings, AreThoseOfEveryPairWhateverTheLengths)
{
    // A fixed seed gives the same 400 bonds on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(-300, 300);
    std::uniform_real_distribution<double> unit(0, 1);
    Document doc;
    for (int i = 0; i < 400; ++i) {
        const double x = place(random);
        const QPointF from(x, place(random));
        // 1.44 × 1e6^u runs from 1.44 to 1.44 million points.
        const double length = 1.44 * std::pow(1e6, unit(random));
        // Every fifth bond lies along an axis: horizontal for even i, vertical for odd i.
        const double angle = i % 5 == 0 ? (i % 2) * 1.5707963267948966 : 6.283185307179586 * unit(random);
        // Every seventh bond after the first starts on the previous bond's second atom, so some
        // pairs share an atom and must report no crossing.
        const int a = i % 7 == 0 && i > 0 ? doc.bonds.back().b : doc.addAtom(from, 6);
        addBond(doc, a,
                doc.addAtom(doc.atoms[a].pos + length * QPointF(std::cos(angle), std::sin(angle)), 6));
    }
    std::vector<std::vector<QPointF>> got = *bondCrossingsWithin(doc);
    std::vector<std::vector<QPointF>> want = everyPairCrossing(doc);
    const auto byPlace = [](QPointF p, QPointF q) {
        return std::pair(p.x(), p.y()) < std::pair(q.x(), q.y());
    };
    size_t crossings = 0;
    for (size_t i = 0; i < doc.bonds.size(); ++i) {
        // Both lists are sorted by place, since the search may list a bond's crossings in any
        // order.
        std::sort(got[i].begin(), got[i].end(), byPlace);
        std::sort(want[i].begin(), want[i].end(), byPlace);
        EXPECT_EQ(got[i], want[i]) << "bond " << i;
        crossings += want[i].size();
    }
    EXPECT_GT(crossings, 1000u) << "the bonds cross often enough to tell";
}

// Bonds of 100,000 points: rows count apart 0.5 points, which share every cell they are filed under, or count
// rows and count columns that each cross all of the others.
Document longBonds(int count, bool crossing)
{
    Document doc;
    const auto add = [&](QPointF a, QPointF b) { addBond(doc, doc.addAtom(a, 6), doc.addAtom(b, 6)); };
    for (int i = 0; i < count; ++i) {
        // Rows lie 0.5 apart from y 0. In the grid, a count of 30 puts rows and columns at 100000
        // × (i + 0.5) / 30, so 30 rows cross 30 columns 900 times.
        const double at = crossing ? 100000.0 * (i + 0.5) / count : 0.5 * i;
        add(QPointF(0, at), QPointF(100000, at));
        if (crossing)
            add(QPointF(at, 0), QPointF(at, 100000));
    }
    return doc;
}

struct CrossingBudgetCase {
    const char* name;
    Document doc;
    // The first field bounds near pairs and the second bounds crossings, as the refusal texts
    // below show; the default budget is enough for 300 close rows.
    CrossingBudget budget;
    const char* refusal; // empty for crossings found within the budget
};

class CrossingSearchBudget : public ::testing::TestWithParam<CrossingBudgetCase> {};

// Within its budget the search finds every crossing a check of every pair finds; past it, it is refused.
TEST_P(CrossingSearchBudget, FindsEveryCrossingOrIsRefused)
{
    const CrossingBudgetCase& c = GetParam();
    const Result<std::vector<std::vector<QPointF>>> got = bondCrossingsWithin(c.doc, c.budget);
    // A non-empty refusal text means the call must fail with exactly that reason.
    if (*c.refusal) {
        EXPECT_EQ(got.reason(), c.refusal);
        return;
    }
    ASSERT_TRUE(got) << got.reason();
    const std::vector<std::vector<QPointF>> want = everyPairCrossing(c.doc);
    for (size_t i = 0; i < want.size(); ++i) {
        std::vector<QPointF> found = (*got)[i];
        std::sort(found.begin(), found.end(),
                  [](QPointF p, QPointF q) { return std::pair(p.x(), p.y()) < std::pair(q.x(), q.y()); });
        EXPECT_EQ(found, want[i]) << "bond " << i;
    }
}

// The 300 rows 0.5 apart are all near one another, giving 300 × 299 / 2 = 44850 pairs, past the
// limit of 40000. The grid's 900 crossings fit a limit of 900 and fail one of 899.
INSTANTIATE_TEST_SUITE_P(
    BondCrossings, CrossingSearchBudget,
    ::testing::Values(
        CrossingBudgetCase{"CloseRowsWithin", longBonds(300, false), {}, ""},
        CrossingBudgetCase{"CloseRowsPastPairs",
                           longBonds(300, false),
                           {40000, 500000},
                           "past the budget of one call: more than 40000 pairs of bonds near each other"},
        CrossingBudgetCase{"CrossingGridAtItsCrossings", longBonds(30, true), {20000000, 900}, ""},
        CrossingBudgetCase{"CrossingGridPastCrossings",
                           longBonds(30, true),
                           {20000000, 899},
                           "past the budget of one call: more than 899 bond crossings"}),
    [](const auto& info) { return std::string(info.param.name); });

struct GapCase {
    const char* name;
    std::vector<double> xs; // x of the crossing verticals
    std::vector<QLineF> pieces;
};

class CrossingGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(CrossingGap, PiecesOfACrossedLine)
{
    const int count = 1 + int(GetParam().xs.size());
    std::vector<int> verticals;
    for (int i = 1; i < count; ++i)
        verticals.push_back(i);
    // Bond 0 runs from (0, 0) to (28.8, 0), and bonds 1 onwards are verticals crossing it at the
    // given xs.
    const auto lines = linesOf(recordPaint(crossingDrawing(count, 0, verticals, GetParam().xs)));
    const auto& pieces = GetParam().pieces;
    // Each vertical is drawn whole, so the lines are bond 0's pieces plus one per vertical.
    ASSERT_EQ(lines.size(), pieces.size() + GetParam().xs.size());
    for (size_t i = 0; i < pieces.size(); ++i)
        EXPECT_TRUE(sameLine(lines[i], pieces[i])) << i;
}

INSTANTIATE_TEST_SUITE_P(
    BondPainter, CrossingGap,
    ::testing::Values(GapCase{"merged", {17.4, 14.4}, {QLineF(0, 0, 11.808, 0), QLineF(19.992, 0, 28.8, 0)}},
                      GapCase{
                          "apart",
                          {8, 20},
                          {QLineF(0, 0, 5.408, 0), QLineF(10.592, 0, 17.408, 0), QLineF(22.592, 0, 28.8, 0)}},
                      GapCase{"nearTheEnd", {27.8}, {QLineF(0, 0, 25.208, 0)}},
                      GapCase{"atTheStart", {0.5}, {QLineF(3.092, 0, 28.8, 0)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BondPainter, CrossedDoubleBondGapsBothLinesAcrossFromTheCrossing)
{
    Document doc = crossingDrawing(2, 0, {1}, {14.4});
    doc.bonds[0].order = 2;
    doc.bonds[0].position = BondPosition::Right;
    const auto lines = linesOf(recordPaint(doc));
    // The second line, inset from 2.16 to 26.64, is cut at the same 11.808 to 16.992 as the main
    // line, so each piece faces its partner.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(sameLine(lines[0], QLineF(0, 0, 11.808, 0)));
    EXPECT_TRUE(sameLine(lines[1], QLineF(16.992, 0, 28.8, 0)));
    EXPECT_TRUE(sameLine(lines[2], QLineF(2.16, 2.592, 11.808, 2.592)));
    EXPECT_TRUE(sameLine(lines[3], QLineF(16.992, 2.592, 26.64, 2.592)));
}

TEST(BondPainter, BoldSingleWithACrossingIsTwoBoldPieces)
{
    Document doc = crossingDrawing(2, 0, {1}, {14.4});
    doc.bonds[0].stereo = BondStereo::Bold;
    const auto lines = ofKind(recordPaint(doc), Kind::Line);
    // Two bold pieces of the horizontal, then the vertical at the plain 0.6.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_DOUBLE_EQ(lines[0].pen.widthF(), 2.0);
    EXPECT_DOUBLE_EQ(lines[1].pen.widthF(), 2.0);
    EXPECT_DOUBLE_EQ(lines[2].pen.widthF(), 0.6);
}

TEST(BondPainter, GapInsideALabelMarginNeverDrawsPastTheLineEnd)
{
    Document doc = crossingDrawing(2, 0, {1}, {27});
    doc.hideImplicitH = true;
    doc.atoms[1].z = 7; // (28.8, 0) shows "N": the bond stops at 23.3
    const auto lines = linesOf(recordPaint(doc));
    ASSERT_EQ(lines.size(), 2u);
    // The cut at 27 would run from 24.408 to 29.592, all past the bond's end at 23.3. So the bond
    // is one whole piece, and the second line is the vertical.
    EXPECT_TRUE(sameLine(lines[0], QLineF(0, 0, 23.3, 0)));
}

struct MarginCase {
    const char* symbol;
    int z;
    const char* style;
    bool wider; // whether the glyphs reach beyond the style's label margin
};

class SymbolMargin : public ::testing::TestWithParam<MarginCase> {};

// An element between two bonds along x: each bond stops at the style's label margin, or where wide glyphs
// end, by the gap of 1.44 points beyond its round cap, so that no bond enters a letter of the symbol.
TEST_P(SymbolMargin, BondsStopClearOfTheGlyphs)
{
    const MarginCase& c = GetParam();
    Document doc;
    doc.style = c.style;
    doc.hideImplicitH = true;
    doc.addAtom(QPointF(-14.4, 0), 6);
    doc.addAtom(QPointF(0, 0), c.z);
    doc.addAtom(QPointF(14.4, 0), 6);
    addBond(doc, 0, 1);
    addBond(doc, 1, 2);
    const auto items = recordPaint(doc);
    const auto lines = linesOf(items);
    const auto glyphs = ofKind(items, Kind::Path);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(glyphs.size(), 1u);
    const QRectF box = glyphs[0].path.boundingRect();
    const DrawingStyle& style = drawingStyle(c.style);
    // Half the line width is how far a round cap reaches beyond a line's end.
    const double stroke = style.lineWidth / 2;
    // Each bond stops at the style's label margin, unless the glyph box plus half the line width
    // and the 1.44 gap reaches further on that side.
    const double left = std::max(style.labelMargin, -box.left() + stroke + 1.44);
    const double right = std::max(style.labelMargin, box.right() + stroke + 1.44);
    EXPECT_TRUE(sameLine(lines[0], QLineF(-14.4, 0, -left, 0)));
    EXPECT_TRUE(sameLine(lines[1], QLineF(right, 0, 14.4, 0)));
    // wider is true exactly when the glyphs pushed at least one bond past the margin.
    EXPECT_EQ(std::max(left, right) > style.labelMargin + 1e-9, c.wider);
}

INSTANTIATE_TEST_SUITE_P(
    BondPainter, SymbolMargin,
    ::testing::Values(MarginCase{"N", 7, "ACS 1996", false}, MarginCase{"Mg", 12, "ACS 1996", true},
                      MarginCase{"Pd", 46, "ACS 1996", true}, MarginCase{"Pt", 78, "ACS 1996", true},
                      MarginCase{"Cl", 17, "ACS 1996", true}, MarginCase{"Br", 35, "ACS 1996", true},
                      MarginCase{"Mg", 12, "KLV", true}, MarginCase{"Mg", 12, "RSC", true},
                      MarginCase{"N", 7, "RSC", false}),
    [](const auto& info) {
        std::string style = info.param.style;
        // Spaces are removed because googletest allows only letters, digits and underscores in
        // parameter names.
        style.erase(std::remove(style.begin(), style.end(), ' '), style.end());
        return std::string(info.param.symbol) + "_" + style;
    });

class WedgeReach : public ::testing::TestWithParam<double> {};

// The farthest point of a bond's ink along its axis from atom a, over every primitive it painted.
double reach(const std::vector<Recorded>& items, QPointF u)
{
    // Starting far below any real value lets the first point set the maximum.
    double farthest = -1e300;
    for (const Recorded& item : items) {
        QPolygonF points;
        if (item.kind == Kind::Line)
            points << item.line.p1() << item.line.p2();
        else if (item.kind == Kind::Polygon)
            points = item.polygon;
        else if (item.kind == Kind::Path && item.pen.style() != Qt::NoPen)
            points = item.path.toFillPolygon();
        for (QPointF p : points)
            farthest = std::max(farthest, QPointF::dotProduct(p, u));
    }
    return farthest;
}

// A wedge or hash from a carbon to a nitrogen reaches as far along its axis as a plain bond at any angle, and
// no part of it comes into the symbol's box.
TEST_P(WedgeReach, WedgesAndHashesEndWhereAPlainBondEnds)
{
    const double angle = GetParam() * 3.14159265358979323846 / 180;
    const QPointF u(std::cos(angle), std::sin(angle));
    const auto bondTo = [&](BondStereo stereo) {
        Document doc;
        doc.hideImplicitH = true;
        doc.addAtom(QPointF(0, 0), 6);
        doc.addAtom(14.4 * u, 7);
        addBond(doc, 0, 1, 1, stereo);
        return recordPaint(doc);
    };
    const auto plain = bondTo(BondStereo::None);
    // The last path of the plain drawing is the nitrogen's glyph; its box is the area no wedge or
    // hash may enter.
    const QRectF symbol = ofKind(plain, Kind::Path).back().path.boundingRect();
    for (BondStereo stereo : {BondStereo::Wedge, BondStereo::Hash}) {
        const auto items = bondTo(stereo);
        // Both the wedge and the hash must reach as far along the axis as the plain bond, within
        // 0.05.
        EXPECT_NEAR(reach(items, u), reach(plain, u), 0.05) << int(stereo);
        for (const Recorded& item : items) {
            if (item.kind == Kind::Line)
                EXPECT_FALSE(QRectF(item.line.p1(), item.line.p2()).normalized().intersects(symbol));
            if (item.kind == Kind::Path && item.pen.style() != Qt::NoPen)
                EXPECT_FALSE(item.path.intersects(symbol));
            if (item.kind == Kind::Polygon)
                EXPECT_FALSE(item.polygon.boundingRect().intersects(symbol));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BondPainter, WedgeReach, ::testing::Values(0.0, 30.0, 45.0, 60.0, 90.0, 150.0),
                         [](const auto& info) { return "degrees" + std::to_string(int(info.param)); });

TEST(BondPainter, WavyDoubleBondIsTwoCrossedLines)
{
    // A double bond of either configuration still shows two lines, crossed, and never a single wavy one.
    const auto items = recordPaint(oneBond(14.4, 2, BondStereo::Wavy));
    EXPECT_TRUE(ofKind(items, Kind::Path).empty());
    const auto lines = linesOf(items);
    ASSERT_EQ(lines.size(), 2u);
    // half is half the double-bond spacing, 0.18 × 14.4 / 2 = 1.296. Each line runs from one side
    // at atom a to the other side at atom b, forming an X.
    const double half = 0.18 * 14.4 / 2;
    EXPECT_TRUE(sameLine(lines[0], QLineF(0, half, 14.4, -half)));
    EXPECT_TRUE(sameLine(lines[1], QLineF(0, -half, 14.4, half)));
}

class CrowdedBond : public ::testing::TestWithParam<double> {};

// Nitrogens closer than their label margins allow: the bond gives up the margins, then the glyph gap, and is
// at least the least inked fraction long, centred between the symbols; with room it stays clear of both.
TEST_P(CrowdedBond, BondBetweenLabelsShowsAtLeastTheLeastFraction)
{
    const double apart = GetParam();
    const auto items = recordPaint(oneBond(apart, 1, BondStereo::None, true, true));
    const auto lines = linesOf(items);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_GE(lines[0].length(), leastInkedFraction * apart - 1e-9);
    EXPECT_NEAR((lines[0].x1() + lines[0].x2()) / 2, apart / 2, 0.05);
    const auto glyphs = ofKind(items, Kind::Path);
    ASSERT_EQ(glyphs.size(), 2u);
    const double stroke = drawingStyle("").lineWidth / 2;
    const double room = glyphs[1].path.boundingRect().left() - glyphs[0].path.boundingRect().right();
    // Only when the space between the glyph boxes fits the least length plus both half-widths must
    // the line clear both glyphs.
    if (room >= leastInkedFraction * apart + 2 * stroke) {
        EXPECT_GE(lines[0].x1() - stroke, glyphs[0].path.boundingRect().right());
        EXPECT_LE(lines[0].x2() + stroke, glyphs[1].path.boundingRect().left());
    }
}

INSTANTIATE_TEST_SUITE_P(BondPainter, CrowdedBond, ::testing::Values(4.0, 9.0, 11.0, 14.4),
                         [](const auto& info) { return "apart" + std::to_string(int(info.param * 10)); });

TEST(StrokeBondLine, ZeroLengthLineIsDrawnOnceAndThePenRestored)
{
    RecordingDevice device;
    QPainter painter(&device);
    const QPen pen(QBrush(Qt::blue), 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    Bond bond;
    bond.stereo = BondStereo::Bold;
    const std::vector<QPointF> crossings = {QPointF(3, 3)};
    // The line is a single point lying on the crossing. It must still be stroked once, at the Bold
    // width 2.0, and the painter's 0.6 pen must be restored afterwards.
    strokeBondLine(BondLineContext{pen, bond, drawingStyle(""), painter, crossings}, true, QPointF(3, 3),
                   QPointF(3, 3));
    EXPECT_EQ(painter.pen(), pen);
    painter.end();
    ASSERT_EQ(device.items.size(), 1u);
    EXPECT_EQ(device.items[0].line, QLineF(3, 3, 3, 3));
    EXPECT_DOUBLE_EQ(device.items[0].pen.widthF(), 2.0);
}

} // namespace
