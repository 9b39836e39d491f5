/*
 * Tests the ring builders against small drawings: regular polygon geometry and circumradius, rings
 * drawn at a point, hung off a chain atom, fused on a bond or laid from a chair template, and
 * refused calls. The helpers measure distances, the page side of a point by a cross product, and
 * centroids. atomsFrom lists a ring's new atoms after the shared ones, so a test can check a ring
 * without knowing the builder's atom order. Several tests draw over existing atoms to check that
 * the builders reuse them rather than stacking new atoms or bonds.
 */
#include "edit/construction.h"
#include "edit/rings.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>
#include <functional>

namespace {

double distance(QPointF p, QPointF q)
{
    return QLineF(p, q).length();
}

// Cross product of b - a with p - a: positive on the right-hand side of a -> b on the page.
double side(QPointF a, QPointF b, QPointF p)
{
    // Example: a = (0, 0), b = (14.4, 0), p = (7, 5) gives 14.4 × 5 = 72, which is positive. Since
    // y grows downward, the right-hand side of a rightward bond is below it.
    return (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
}

QPointF centroid(const Document& doc, const std::vector<int>& atoms)
{
    QPointF sum;
    for (int atom : atoms)
        sum += doc.atoms[atom].pos;
    return sum / double(atoms.size());
}

// Horizontal bond 0 -> 1 pointing right.
Document bondRight()
{
    Document doc;
    doc.addAtom({0, 0}, 6);
    // 14.4 is internalBondLength: Circumradius below checks that circumradius(6) is 14.4, and a
    // hexagon's side equals its circumradius.
    doc.addAtom({14.4, 0}, 6);
    edit::link(doc, 0, 1, 1, BondStereo::None);
    return doc;
}

// The ring atoms that are not in before, in index order, followed by the given shared ones.
std::vector<int> atomsFrom(const Document& doc, int first, std::vector<int> shared)
{
    for (int i = first; i < int(doc.atoms.size()); ++i)
        shared.push_back(i);
    return shared;
}

void expectRingBondsOfLength(const Document& doc, const std::vector<int>& ring, double length)
{
    // The walk wraps from the last atom to the first, so a missing closing bond fails like any
    // other.
    for (size_t i = 0; i < ring.size(); ++i) {
        const int bond = doc.bondBetween(ring[i], ring[(i + 1) % ring.size()]);
        ASSERT_GE(bond, 0);
        EXPECT_NEAR(distance(doc.atoms[doc.bonds[bond].a].pos, doc.atoms[doc.bonds[bond].b].pos), length,
                    1e-9);
    }
}

// The first vertex sits straight above the centre at the circumradius. Each side must be one bond
// long and each vertex must lie on the circle. side > 0 means each next vertex is to the right of
// the ray from the centre, which is clockwise on a page with y downward.
TEST(Polygon, RegularClockwiseFromFirstVertex)
{
    for (int n = 3; n <= 8; ++n) {
        SCOPED_TRACE(n);
        const QPointF centre(3, -2);
        const QPointF first = centre + QPointF(0, -edit::circumradius(n));
        const std::vector<QPointF> points = edit::polygon(centre, first, n);
        ASSERT_EQ(int(points.size()), n);
        EXPECT_EQ(points[0], first);
        for (int i = 0; i < n; ++i) {
            const QPointF p = points[i];
            const QPointF q = points[(i + 1) % n];
            EXPECT_NEAR(distance(p, q), internalBondLength, 1e-9);
            EXPECT_NEAR(distance(centre, p), edit::circumradius(n), 1e-9);
            EXPECT_GT(side(centre, p, q), 0); // clockwise with y downwards
        }
    }
}

// The radius is the side over 2 sin(π / n), with a side of 14.4. n = 4 gives 14.4 / 1.4142 =
// 10.1823, n = 6 gives exactly 14.4, and sizes below 3 give 0.
TEST(Circumradius, SidesOfBondLength)
{
    const struct {
        int n;
        double expected;
    } cases[] = {{3, 8.3138},  {4, 10.1823}, {5, 12.2494}, {6, 14.4},
                 {7, 16.5943}, {8, 18.8145}, {2, 0},       {0, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(edit::circumradius(c.n), c.expected, 1e-4) << c.n;
    EXPECT_NEAR(edit::circumradius(6), 14.4, 1e-12);
}

TEST(RingAt, SixRingWithAlternatingDoubles)
{
    Document doc;
    edit::ringAt(doc, {0, 0}, 6, true);
    ASSERT_EQ(doc.atoms.size(), 6u);
    ASSERT_EQ(doc.bonds.size(), 6u);
    EXPECT_NEAR(doc.atoms[0].pos.x(), 0, 1e-9);
    // Atom 0 is the first polygon point, one circumradius of 14.4 above the centre.
    EXPECT_NEAR(doc.atoms[0].pos.y(), -14.4, 1e-9);
    for (const Atom& atom : doc.atoms)
        EXPECT_EQ(atom.z, 6);
    // Bond i to i + 1 is double for odd i, so 1=2, 3=4 and 5=0 are double and 0-1 stays single.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(doc.bonds[doc.bondBetween(i, (i + 1) % 6)].order, i % 2 == 1 ? 2 : 1) << i;

    // Drawing it again over the same place reuses every atom and bond.
    edit::ringAt(doc, {0.5, -0.5}, 6, true);
    // Together with the call above, half a point off centre, this shows that a small offset and a
    // different alternation flag still snap onto the existing atoms and bonds.
    edit::ringAt(doc, {0, 0}, 6, false);
    EXPECT_EQ(doc.atoms.size(), 6u);
    EXPECT_EQ(doc.bonds.size(), 6u);
}

TEST(RingAt, EverySizeIsARegularRingAroundTheCentre)
{
    for (int n = 3; n <= 8; ++n) {
        SCOPED_TRACE(n);
        Document doc;
        edit::ringAt(doc, {10, 20}, n, false);
        ASSERT_EQ(int(doc.atoms.size()), n);
        ASSERT_EQ(int(doc.bonds.size()), n);
        std::vector<int> ring = atomsFrom(doc, 0, {});
        expectRingBondsOfLength(doc, ring, internalBondLength);
        const QPointF c = centroid(doc, ring);
        EXPECT_NEAR(c.x(), 10, 1e-9);
        EXPECT_NEAR(c.y(), 20, 1e-9);
    }
}

TEST(RingAt, FusesWithExistingAtomsAndKeepsTheirDoubleBonds)
{
    // A carbon with an exocyclic double bond sits near the ring's first point.
    Document doc;
    // (1, -13) lies about 1.7 from the first ring point (0, -14.4), close enough for ringAt to
    // take this atom as ring atom 0; the oxygen lies outside the ring.
    doc.addAtom({1, -13}, 6);
    doc.addAtom({1, -27.4}, 8);
    edit::link(doc, 0, 1, 2, BondStereo::None);
    edit::ringAt(doc, {0, 0}, 6, true);
    // The seven atoms are the two given plus five new ones; the seven bonds are the C=O plus six
    // ring bonds.
    ASSERT_EQ(doc.atoms.size(), 7u);
    ASSERT_EQ(doc.bonds.size(), 7u);
    // The reused atom is not moved onto the ideal ring point.
    EXPECT_EQ(doc.atoms[0].pos, QPointF(1, -13));
    // Ring order is 0, 2, 3, 4, 5, 6: the walk starts at 2-3, then 4-5, then 6-0 is blocked by the C=O.
    const int ring[] = {0, 2, 3, 4, 5, 6};
    int doubles = 0;
    for (int i = 0; i < 6; ++i) {
        const int bond = doc.bondBetween(ring[i], ring[(i + 1) % 6]);
        ASSERT_GE(bond, 0);
        doubles += doc.bonds[bond].order == 2;
    }
    EXPECT_EQ(doubles, 2);
    EXPECT_EQ(doc.bonds[doc.bondBetween(2, 3)].order, 2);
    EXPECT_EQ(doc.bonds[doc.bondBetween(4, 5)].order, 2);
    EXPECT_EQ(doc.bonds[doc.bondBetween(6, 0)].order, 1);
}

TEST(RingOnAtom, HangsOffTheChainEnd)
{
    Document doc = bondRight();
    const std::vector<int> ring = edit::ringOnAtom(doc, 1, 6, false);
    ASSERT_EQ(ring.size(), 6u);
    EXPECT_EQ(ring[0], 1);
    EXPECT_EQ(doc.atoms.size(), 7u);
    EXPECT_EQ(doc.bonds.size(), 7u);
    const QPointF c = centroid(doc, ring);
    // Atom 1's only neighbour lies to its left. The centre at (28.8, 0) is one circumradius
    // further along the bond, so the ring extends the chain straight outward.
    EXPECT_NEAR(c.x(), 28.8, 1e-9);
    EXPECT_NEAR(c.y(), 0, 1e-9);
    expectRingBondsOfLength(doc, ring, internalBondLength);
}

TEST(RingOnBond, LiesAwayFromSubstituents)
{
    // The apothem, 14.4 / (2 tan 30°) ≈ 12.47, is how far the centre of a hexagon on the bond lies
    // from the bond's midpoint.
    const double apothem = internalBondLength / (2 * std::tan(M_PI / 6));
    const struct {
        const char* name;
        std::vector<QPointF> substituents; // bonded to atom 0 then atom 1 in turn
        // centreY is +apothem below the bond or -apothem above it. With no substituents the ring
        // goes below, on the right-hand side of 0 → 1.
        double centreY;
    } cases[] = {
        {"no substituent: right-hand side, below", {}, apothem},
        {"one below", {{-7.2, 12.47}}, -apothem},
        {"one above", {{21.6, -12.47}}, apothem},
        {"a far one below outweighs a near one above", {{-14.4, -1}, {20, 30}}, -apothem},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = bondRight();
        for (size_t i = 0; i < c.substituents.size(); ++i)
            edit::link(doc, int(i % 2), doc.addAtom(c.substituents[i], 6), 1, BondStereo::None);
        const int before = int(doc.atoms.size());
        edit::ringOnBond(doc, 0, 6, false);
        // The bond's two atoms are shared, so a hexagon adds four.
        ASSERT_EQ(int(doc.atoms.size()), before + 4);
        const std::vector<int> ring = atomsFrom(doc, before, {0, 1});
        const QPointF centre = centroid(doc, ring);
        // The centre always lies over the bond's midpoint at x 7.2; only its side changes.
        EXPECT_NEAR(centre.x(), 7.2, 1e-9);
        EXPECT_NEAR(centre.y(), c.centreY, 1e-9);
        // Clockwise on the page: below the bond the ring runs 0, 1, new atoms; above it 1, 0, new atoms.
        EXPECT_GE(doc.bondBetween(c.centreY > 0 ? 1 : 0, before), 0);
    }
}

TEST(RingOnBond, ReversedBondStartsAtItsSecondAtom)
{
    // A bond pointing left: the right-hand side on the page is above.
    Document doc;
    doc.addAtom({14.4, 0}, 6);
    doc.addAtom({0, 0}, 6);
    edit::link(doc, 0, 1, 1, BondStereo::None);
    edit::ringOnBond(doc, 0, 5, true);
    ASSERT_EQ(doc.atoms.size(), 5u);
    ASSERT_EQ(doc.bonds.size(), 5u);
    EXPECT_LT(centroid(doc, {0, 1, 2, 3, 4}).y(), 0);
    // Atoms 2..4 continue clockwise from the bond's first atom.
    EXPECT_EQ(doc.bondBetween(1, 2), 1);
    EXPECT_EQ(doc.bondBetween(4, 0), 4);
    // Alternation starts at the second pair: 1-2 and 3-4.
    EXPECT_EQ(doc.bonds[1].order, 2);
    EXPECT_EQ(doc.bonds[3].order, 2);
    // A pentagon has room for two alternating doubles, so the other three bonds must all be single
    // to sum to 3.
    EXPECT_EQ(doc.bonds[0].order + doc.bonds[2].order + doc.bonds[4].order, 3);
}

TEST(RingOnBond, FusesOntoARingOutside)
{
    Document doc;
    edit::ringAt(doc, {0, 0}, 6, false);
    edit::ringOnBond(doc, 0, 6, false);
    ASSERT_EQ(doc.atoms.size(), 10u);
    // The fused ring adds four atoms and five bonds, because the shared bond is reused: 6 + 4 = 10
    // atoms and 6 + 5 = 11 bonds.
    ASSERT_EQ(doc.bonds.size(), 11u);
    const QPointF fused = centroid(doc, atomsFrom(doc, 6, {0, 1}));
    // Each centre lies one apothem, 12.4708, from the shared bond on opposite sides, so the fused
    // ring went outward and not onto the first ring.
    EXPECT_NEAR(distance(fused, {0, 0}), 2 * 12.470765814495917, 1e-9);
    // Each atom of the shared bond now has three bonds; nothing is stacked.
    EXPECT_EQ(doc.neighbors(0).size(), 3u);
    EXPECT_EQ(doc.neighbors(1).size(), 3u);
    for (size_t i = 0; i < doc.atoms.size(); ++i)
        for (size_t j = i + 1; j < doc.atoms.size(); ++j)
            EXPECT_GT(distance(doc.atoms[i].pos, doc.atoms[j].pos), 14.0);
    // A second ring on a shared bond of the fused pair adds nothing where a ring already lies.
    edit::ringOnBond(doc, 0, 6, false);
    EXPECT_EQ(doc.atoms.size(), 10u);
    EXPECT_EQ(doc.bonds.size(), 11u);
}

// Consecutive ring edges as multiples of the bond length, to compare with the template's.
std::vector<double> edgeRatios(const Document& doc, const std::vector<int>& ring, double bond)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < ring.size(); ++i)
        ratios.push_back(distance(doc.atoms[ring[i]].pos, doc.atoms[ring[(i + 1) % ring.size()]].pos) / bond);
    return ratios;
}

TEST(ChairOnBond, TemplateEdgeOnTheBondAwayFromSubstituents)
{
    // The chair template's six edges in ring order, all on one scale. Template edge e is laid on
    // the bond and scaled to its length, so ring edge i should be edges[(e + i) % 6] / edges[e]
    // times 14.4. For edge 0, the second ring edge is 1.0440 / 1.0124 ≈ 1.031 bonds.
    const double edges[] = {1.0124, 1.0440, 0.9220, 1.0124, 1.0440, 0.9220}; // T0-T1, T1-T2, ...
    for (int edge = 0; edge <= 4; ++edge) {
        for (bool substituted : {false, true}) {
            SCOPED_TRACE(testing::Message() << "edge " << edge << (substituted ? " substituted" : ""));
            Document doc = bondRight();
            if (substituted)
                edit::link(doc, 0, doc.addAtom({-7.2, 12.47}, 6), 1, BondStereo::None);
            const int before = int(doc.atoms.size());
            edit::chairOnBond(doc, 0, edge);
            ASSERT_EQ(int(doc.atoms.size()), before + 4);
            // The chair adds four atoms and five bonds: unsubstituted, 2 atoms and 1 bond become 6
            // and 6.
            ASSERT_EQ(int(doc.bonds.size()), before + 4);
            const std::vector<int> ring = atomsFrom(doc, before, {0, 1});
            // Every bond in the drawing, old and new, must be single.
            for (const Bond& b : doc.bonds)
                EXPECT_EQ(b.order, 1);
            const double centreSide = side({0, 0}, {14.4, 0}, centroid(doc, ring));
            // Unsubstituted, the chair sits on the right-hand side, below the bond; the
            // substituent below atom 0 sends it above.
            EXPECT_EQ(centreSide > 0, !substituted);
            const std::vector<double> ratios = edgeRatios(doc, ring, 14.4);
            const double scale = 1 / edges[edge];
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(ratios[i], edges[(edge + i) % 6] * scale, 1e-3) << i;
        }
    }
}

TEST(ChairOnBond, EdgesZeroAndOneDrawDifferentChairs)
{
    Document zero = bondRight();
    Document one = bondRight();
    edit::chairOnBond(zero, 0, 0);
    edit::chairOnBond(one, 0, 1);
    ASSERT_EQ(zero.atoms.size(), one.atoms.size());
    double moved = 0;
    for (size_t i = 2; i < zero.atoms.size(); ++i)
        moved += distance(zero.atoms[i].pos, one.atoms[i].pos);
    // The summed displacement of the four new atoms, over 5 points, shows that the edge choice
    // changes the shape and not only the numbering.
    EXPECT_GT(moved, 5);
}

void expectSameDrawing(const Document& before, const Document& after)
{
    // Only atom positions and bond ends and orders are compared; other fields may differ without
    // failing.
    ASSERT_EQ(before.atoms.size(), after.atoms.size());
    ASSERT_EQ(before.bonds.size(), after.bonds.size());
    for (size_t i = 0; i < before.atoms.size(); ++i)
        EXPECT_EQ(before.atoms[i].pos, after.atoms[i].pos);
    for (size_t i = 0; i < before.bonds.size(); ++i) {
        EXPECT_EQ(before.bonds[i].a, after.bonds[i].a);
        EXPECT_EQ(before.bonds[i].b, after.bonds[i].b);
        EXPECT_EQ(before.bonds[i].order, after.bonds[i].order);
    }
}

// Ring sizes below 3, missing bonds, chair edges outside 0 to 4 and a two-point addRing are all
// refused, and the builders that return a list must also return an empty one.
TEST(Rings, RefusedSizesAndEdgesLeaveTheDrawingUnchanged)
{
    const Document start = bondRight();
    const struct {
        const char* name;
        std::function<void(Document&)> edit;
    } cases[] = {
        {"ringAt 2",
         [](Document& d) {
             edit::ringAt(d, {50, 50}, 2, true);
         }},
        {"ringAt 0",
         [](Document& d) {
             edit::ringAt(d, {50, 50}, 0, false);
         }},
        {"ringAt -3",
         [](Document& d) {
             edit::ringAt(d, {50, 50}, -3, false);
         }},
        {"ringOnAtom 2", [](Document& d) { EXPECT_TRUE(edit::ringOnAtom(d, 1, 2, false).empty()); }},
        {"ringOnAtom 1", [](Document& d) { EXPECT_TRUE(edit::ringOnAtom(d, 1, 1, true).empty()); }},
        {"ringOnBond 2", [](Document& d) { edit::ringOnBond(d, 0, 2, false); }},
        {"ringOnBond 0", [](Document& d) { edit::ringOnBond(d, 0, 0, true); }},
        {"ringOnBond, no such bond", [](Document& d) { edit::ringOnBond(d, 1, 6, false); }},
        {"chair edge 5", [](Document& d) { edit::chairOnBond(d, 0, 5); }},
        {"chair edge -1", [](Document& d) { edit::chairOnBond(d, 0, -1); }},
        {"chair, no such bond", [](Document& d) { edit::chairOnBond(d, -1, 0); }},
        {"addRing of two points",
         [](Document& d) {
             EXPECT_TRUE(edit::addRing(d, {{50, 0}, {60, 0}}, false).empty());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = start;
        c.edit(doc);
        expectSameDrawing(start, doc);
    }
}

} // namespace
