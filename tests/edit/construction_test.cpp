/*
 * Tests the geometry helpers that place new atoms and bonds: choosing a free direction, snapping
 * to 30-degree steps, finding or reusing a nearby atom, linking, growing bonds and carbons, branch
 * directions, the farthest atom and site classes. Each test builds a small drawing with
 * carbonDrawing, calls one helper and checks indices exactly and positions to within 1e-9. Bonds
 * are 14.4 long, and negative y is "up", so the first bond from a lone atom points to (0.866,
 * -0.5).
 */
#include "edit/construction.h"
#include "edit/construction_internal.h"

#include "support/carbon_drawing.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>
#include <tuple>

namespace {

// Euclidean length of a vector, used both for distances and for normalising in angleAt.
double length(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

// Compares each coordinate separately to 1e-9, which is tight enough to tell the zigzag candidates
// apart.
void expectNear(QPointF actual, QPointF expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

// Degrees of the angle at the middle point.
double angleAt(QPointF before, QPointF middle, QPointF after)
{
    // Both arms are measured from the middle point, so the acos of their normalised dot product is
    // the interior angle, for example 120 for a zigzag bend.
    const QPointF u = before - middle;
    const QPointF v = after - middle;
    return std::acos(QPointF::dotProduct(u, v) / (length(u) * length(v))) * 180 / M_PI;
}

// Unit vector at 30 degrees above the x axis. The exact doubles are compared with EXPECT_EQ, so
// freeDirection must return this value bit for bit for a lone atom.
const QPointF up30(0.8660254037844387, -0.49999999999999994);

TEST(FreeDirection, IsolatedAtomPointsUpRight)
{
    const Document doc = carbonDrawing({{5, 5}}, {});
    const QPointF d = edit::freeDirection(doc, 0, 1);
    EXPECT_EQ(d.x(), up30.x());
    EXPECT_EQ(d.y(), up30.y());
}

TEST(FreeDirection, OneNeighbourTakesRoomierZigzagCandidate)
{
    // Neighbour to the right: candidates at +120 (down-left) and -120 (up-left) degrees.
    Document doc = carbonDrawing({{0, 0}, {14.4, 0}}, {{0, 1, 1}});
    // With nothing else nearby both candidates are equally roomy, and the test expects the one
    // with positive y.
    expectNear(edit::freeDirection(doc, 0, 1), {-0.5, std::sqrt(3.0) / 2});

    // An atom near the +120 degree spot leaves more room at -120 degrees.
    doc.addAtom({-7.2, 10.0}, 8);
    // The new oxygen at (-7.2, 10) sits about 2.5 from the +120 spot (-7.2, 12.47), so the -120
    // candidate wins.
    expectNear(edit::freeDirection(doc, 0, 1), {-0.5, -std::sqrt(3.0) / 2});
}

TEST(FreeDirection, TwoNeighboursPointIntoWidestGap)
{
    const Document doc = carbonDrawing({{0, 0}, {-14.4, 0}, {14.4, 0}}, {{0, 1, 1}, {0, 2, 1}});
    // For an order-1 bond between two opposite neighbours, the answer is expected to match the
    // document's own awayDirection.
    expectNear(edit::freeDirection(doc, 0, 1), doc.awayDirection(0));
    // An order-3 request gets the straight downward direction (0, 1) instead.
    expectNear(edit::freeDirection(doc, 0, 3), {0, 1});
}

// Parameters are the order of the existing bond, the requested order, and whether the new bond
// must continue straight on.
class FreeDirectionOrders : public ::testing::TestWithParam<std::tuple<int, int, bool>> {};

TEST_P(FreeDirectionOrders, SpCentresStayLinear)
{
    // A straight result is expected when either bond is triple or both are double; the other cases
    // give a 120-degree bend.
    const auto [existing, requested, straight] = GetParam();
    const Document doc = carbonDrawing({{0, 0}, {14.4, 0}}, {{0, 1, existing}});
    const QPointF d = edit::freeDirection(doc, 0, requested);
    if (straight)
        expectNear(d, {-1, 0});
    else
        EXPECT_NEAR(angleAt({14.4, 0}, {0, 0}, d * 14.4), 120, 1e-9);
}

// Seven order pairs: the three with only singles and one double bend, and the four with a triple
// or two doubles stay linear.
INSTANTIATE_TEST_SUITE_P(Orders, FreeDirectionOrders,
                         ::testing::Values(std::make_tuple(1, 1, false), std::make_tuple(1, 2, false),
                                           std::make_tuple(2, 1, false), std::make_tuple(2, 2, true),
                                           std::make_tuple(1, 3, true), std::make_tuple(3, 1, true),
                                           std::make_tuple(3, 3, true)));

TEST(Snapped, RoundsToThirtyDegrees)
{
    // Unit vector at +30 degrees, in positive y.
    const QPointF rad30(std::sqrt(3.0) / 2, 0.5);
    const struct {
        QPointF to;
        QPointF expected;
    } cases[] = {
        {{10, 2}, {1, 0}},
        {{10, 3}, rad30},
        {{10, 6}, rad30},
        {{10, 10}, {0.5, std::sqrt(3.0) / 2}},     // 45 degrees, a half step, goes up to 60
        {{-10, -10}, {-std::sqrt(3.0) / 2, -0.5}}, // -135 degrees goes to -150
        {{0, -7}, {0, -1}},
        {{0, 0}, {1, 0}},
    };
    // Each case traces the rounding: (10,2) is 11.3 degrees and rounds to 0, (10,3) is 16.7 and
    // (10,6) is 31, both rounding to 30. A zero-length vector gives (1,0) instead of failing.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.x() << "," << c.to.y());
        expectNear(edit::snapped({0, 0}, c.to), c.expected);
        // The same offsets from a different start must give the same result, so only the
        // difference between the two points matters.
        expectNear(edit::snapped({100, -50}, QPointF(100, -50) + c.to), c.expected);
    }
}

TEST(AtomNear, RadiusIsStrictNearestWinsTiesGoToLowerIndex)
{
    // The four atoms lie 4.32, 3, 3 and 2 from the origin.
    const Document doc = carbonDrawing({{4.32, 0}, {0, 3}, {-3, 0}, {0, 2}}, {});
    // A radius of 4.32 leaves out atom 0, which is exactly that far away, and the nearest atom, at
    // distance 2, is atom 3.
    EXPECT_EQ(edit::atomNear(doc, {0, 0}, 4.32, -1), 3);
    // The last argument leaves atom 3 out. Atoms 1 and 2 then tie at 3, and the lower index wins.
    EXPECT_EQ(edit::atomNear(doc, {0, 0}, 4.32, 3), 1);
    // Atom 3 is exactly 2 away, and the strict test rejects it.
    EXPECT_EQ(edit::atomNear(doc, {0, 0}, 2.0, -1), -1);
    // From (8.64, 0) atom 0 is again exactly 4.32 away, so nothing is found.
    EXPECT_EQ(edit::atomNear(doc, {8.64, 0}, 4.32, -1), -1);

    const Document tied = carbonDrawing({{3, 0}, {-3, 0}}, {});
    EXPECT_EQ(edit::atomNear(tied, {0, 0}, 4.32, -1), 0);
    // Leaving out the winner of a tie returns the other atom.
    EXPECT_EQ(edit::atomNear(tied, {0, 0}, 4.32, 0), 1);
    EXPECT_EQ(edit::atomNear(Document(), {0, 0}, 100, -1), -1);
}

TEST(AtomAtOrNew, ReusesAtomWithinReuseRadius)
{
    Document doc = carbonDrawing({{0, 0}}, {});
    // A point 4.0 away is close enough to reuse atom 0, so no atom is added.
    EXPECT_EQ(edit::atomAtOrNew(doc, {4.0, 0}, 8), 0);
    EXPECT_EQ(doc.atoms.size(), 1u);

    // At exactly 4.32 the point is not reused, and a new oxygen is appended there with index 1.
    EXPECT_EQ(edit::atomAtOrNew(doc, {4.32, 0}, 8), 1);
    ASSERT_EQ(doc.atoms.size(), 2u);
    EXPECT_EQ(doc.atoms[1].z, 8);
    EXPECT_EQ(doc.atoms[1].pos, QPointF(4.32, 0));
}

TEST(Link, NeverMakesSelfOrSecondBonds)
{
    Document doc = carbonDrawing({{0, 0}, {14.4, 0}, {28.8, 0}}, {});
    // A new bond keeps the given ends, order and stereo, gets an automatic position and has no
    // colour set.
    edit::link(doc, 0, 1, 2, BondStereo::Wedge);
    ASSERT_EQ(doc.bonds.size(), 1u);
    EXPECT_EQ(doc.bonds[0].a, 0);
    EXPECT_EQ(doc.bonds[0].b, 1);
    EXPECT_EQ(doc.bonds[0].order, 2);
    EXPECT_EQ(doc.bonds[0].stereo, BondStereo::Wedge);
    EXPECT_EQ(doc.bonds[0].position, BondPosition::Auto);
    EXPECT_FALSE(doc.bonds[0].color.isValid());

    // A self-bond and a second bond between the same pair, in either order, are both ignored, so
    // the first bond keeps order 2 and its wedge.
    edit::link(doc, 1, 1, 1, BondStereo::None);
    edit::link(doc, 0, 1, 3, BondStereo::Hash);
    edit::link(doc, 1, 0, 1, BondStereo::None);
    ASSERT_EQ(doc.bonds.size(), 1u);
    EXPECT_EQ(doc.bonds[0].a, 0);
    EXPECT_EQ(doc.bonds[0].order, 2);
    EXPECT_EQ(doc.bonds[0].stereo, BondStereo::Wedge);

    // Both ends of the double bond report a double, and atom 2 has none.
    EXPECT_TRUE(edit::hasDouble(doc, 0));
    EXPECT_TRUE(edit::hasDouble(doc, 1));
    EXPECT_FALSE(edit::hasDouble(doc, 2));
    // Bonding atom 2 by a single bond does not give it a double.
    edit::link(doc, 2, 1, 1, BondStereo::None);
    EXPECT_FALSE(edit::hasDouble(doc, 2));
}

TEST(GrowBond, RepeatedGrowingDrawsAZigzag)
{
    Document doc = carbonDrawing({{0, 0}}, {});
    int last = 0;
    for (int i = 0; i < 5; ++i) {
        // Each step grows from the last atom along its current free direction, and the new atom
        // takes the next index.
        const int next = edit::growBond(doc, last, 1, 6, BondStereo::None, edit::freeDirection(doc, last, 1));
        EXPECT_EQ(next, last + 1);
        last = next;
    }
    ASSERT_EQ(doc.atoms.size(), 6u);
    ASSERT_EQ(doc.bonds.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(doc.bonds[i].a, i);
        EXPECT_EQ(doc.bonds[i].b, i + 1);
        // Every bond ends up at the standard length of 14.4.
        EXPECT_NEAR(QLineF(doc.atoms[i].pos, doc.atoms[i + 1].pos).length(), 14.4, 1e-9);
    }
    for (int i = 1; i < 5; ++i)
        EXPECT_NEAR(angleAt(doc.atoms[i - 1].pos, doc.atoms[i].pos, doc.atoms[i + 1].pos), 120, 1e-9);
    // Zigzag: every other atom on one line parallel to the chain's axis.
    const QPointF axis = doc.atoms[2].pos - doc.atoms[0].pos;
    for (int i = 2; i < 6; ++i) {
        const QPointF step = doc.atoms[i].pos - doc.atoms[i - 2].pos;
        // A zero cross product with the first 0-to-2 step shows every 0-to-2 step is parallel to
        // the axis, and each is 2*14.4*sin(60) = 14.4*sqrt(3) long.
        EXPECT_NEAR(step.x() * axis.y() - step.y() * axis.x(), 0, 1e-9);
        EXPECT_NEAR(length(step), 14.4 * std::sqrt(3.0), 1e-9);
    }
}

TEST(GrowBond, ReusesTheAtomAtTheFarEnd)
{
    // Atoms 0 and 1 have a double bond between them, and atom 2 sits unbonded 14.4 below atom 0.
    Document doc = carbonDrawing({{0, 0}, {14.4, 0}, {0, 14.4}}, {{0, 1, 2}});
    // Onto an atom already bonded: its bond stays as it is.
    EXPECT_EQ(edit::growBond(doc, 0, 1, 8, BondStereo::Wedge, {1, 0}, 12.0), 1);
    ASSERT_EQ(doc.bonds.size(), 1u);
    EXPECT_EQ(doc.bonds[0].order, 2);
    EXPECT_EQ(doc.bonds[0].stereo, BondStereo::None);

    // Onto an unbonded atom: bonded from the grown-from atom.
    EXPECT_EQ(edit::growBond(doc, 0, 3, 8, BondStereo::None, {0, 1}), 2);
    ASSERT_EQ(doc.bonds.size(), 2u);
    EXPECT_EQ(doc.bonds[1].a, 0);
    EXPECT_EQ(doc.bonds[1].b, 2);
    EXPECT_EQ(doc.bonds[1].order, 3);
    EXPECT_EQ(doc.atoms[2].z, 6);
    EXPECT_EQ(doc.atoms.size(), 3u);
}

TEST(GrowCarbonAway, ContinuesTheChainOrJoinsWhatIsThere)
{
    Document doc = carbonDrawing({{0, 0}, {14.4, 0}}, {{0, 1, 1}});
    // Atom 1 is made a nitrogen, which shows the grown atom is carbon whatever the atom it grows
    // from.
    doc.atoms[1].z = 7;
    const int c = edit::growCarbonAway(doc, 1);
    ASSERT_EQ(c, 2);
    EXPECT_EQ(doc.atoms[c].z, 6);
    // The carbon goes 14.4 further along the chain's line, away from atom 0.
    expectNear(doc.atoms[c].pos, {28.8, 0});
    EXPECT_EQ(doc.bondBetween(1, c), 1);
    EXPECT_EQ(doc.bonds[1].order, 1);

    // Atom 2 at (-16,1) is about 1.9 from the spot (-14.4,0) where atom 0's new carbon would go.
    Document occupied = carbonDrawing({{0, 0}, {14.4, 0}, {-16, 1}}, {{0, 1, 1}});
    // The existing atom is bonded instead of adding a fourth atom.
    EXPECT_EQ(edit::growCarbonAway(occupied, 0), 2);
    EXPECT_EQ(occupied.atoms.size(), 3u);
    EXPECT_EQ(occupied.bondBetween(0, 2), 1);
}

TEST(BranchDirections, IsolatedAtomAndSingleNeighbour)
{
    // For a lone atom the first direction is up30 and the second is straight down.
    const auto [first, second] = edit::branchDirections(carbonDrawing({{0, 0}}, {}), 0);
    expectNear(first, up30);
    expectNear(second, {0, 1});

    // With one neighbour: both zigzag candidates, the roomier first.
    Document doc = carbonDrawing({{0, 0}, {14.4, 0}, {-7.2, 10.0}}, {{0, 1, 1}});
    // The same layout as the FreeDirection test, with the oxygen now a carbon near the +120 spot.
    const auto [roomy, crowded] = edit::branchDirections(doc, 0);
    expectNear(roomy, {-0.5, -std::sqrt(3.0) / 2});
    expectNear(crowded, {-0.5, std::sqrt(3.0) / 2});
}

TEST(FarthestAtom, FirstOfEquallyFarWins)
{
    const Document doc = carbonDrawing({{0, 0}, {10, 0}, {0, 20}, {20, 0}, {-10, 0}}, {});
    // Atoms 2 and 3 are both 20 from atom 0, and the first in the list wins.
    EXPECT_EQ(edit::farthestAtom(doc, {1, 2, 3, 4}, 0), 2);
    EXPECT_EQ(edit::farthestAtom(doc, {3, 2}, 0), 3);
    // An empty list returns the third argument.
    EXPECT_EQ(edit::farthestAtom(doc, {}, 4), 4);
    // The reference atom itself, at distance 0, can still be returned.
    EXPECT_EQ(edit::farthestAtom(doc, {0}, 0), 0);
}

// A ring of n atoms at unit spacing; "kekule" puts doubles on alternate ring bonds.
Document ring(int n, bool kekule)
{
    std::vector<QPointF> points;
    std::vector<BondSpec> bonds;
    for (int i = 0; i < n; ++i) {
        // Atom i sits at angle 2*pi*i/n on a circle of radius 14.4. For n = 6 the side also equals
        // 14.4.
        points.push_back(QPointF(std::cos(2 * M_PI * i / n), std::sin(2 * M_PI * i / n)) * 14.4);
        // The modulo closes the ring with a bond from the last atom back to atom 0.
        bonds.push_back({i, (i + 1) % n, kekule && i % 2 == 0 ? 2 : 1});
    }
    return carbonDrawing(points, bonds);
}

TEST(AtomSiteClass, ClassifiesByBondsRingsAndUnsaturation)
{
    const Document benzene = ring(6, true);
    const Document cyclohexane = ring(6, false);
    const Document propane = carbonDrawing({{0, 0}, {12, -7}, {24, 0}}, {{0, 1, 1}, {1, 2, 1}});
    const Document propene = carbonDrawing({{0, 0}, {12, -7}, {24, 0}}, {{0, 1, 2}, {1, 2, 1}});
    const Document isobutane =
        carbonDrawing({{0, 0}, {12, -7}, {24, 0}, {12, -21}}, {{0, 1, 1}, {1, 2, 1}, {1, 3, 1}});
    // Cyclohexene with a methylene chain atom bearing an exocyclic double bond elsewhere.
    Document exo = ring(6, false);
    exo.addAtom({40, 0}, 6);
    exo.addAtom({55, 0}, 8);
    // Atom 6 is a carbon on ring atom 0. It carries a double bond to oxygen 7, so ring atom 0 has
    // three neighbours.
    edit::link(exo, 0, 6, 1, BondStereo::None);
    edit::link(exo, 6, 7, 2, BondStereo::None);

    const struct {
        const char* name;
        const Document& doc;
        int atom;
        int expected;
    } cases[] = {
        {"benzene", benzene, 0, 3},
        {"benzene, other atom", benzene, 3, 3},
        {"cyclohexane", cyclohexane, 2, 1},
        {"propane middle", propane, 1, 1},
        {"propane end", propane, 0, 0},
        {"propene middle, chain", propene, 1, 1},
        {"isobutane centre", isobutane, 1, 2},
        {"methane", carbonDrawing({{0, 0}}, {}), 0, 0},
        {"chain atom with double bond off a ring", exo, 6, 1},
        {"ring branch point", exo, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(edit::atomSiteClass(c.doc, c.atom), c.expected);
    }
}

} // namespace
