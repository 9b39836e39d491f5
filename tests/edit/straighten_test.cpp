/*
 * Tests two drawing edits on carbon skeletons built by carbonDrawing from positions and {atom,
 * atom, order} bonds. straightenSp moves the outer neighbours of an sp centre onto the line of its
 * bond. mergeAtoms folds pairs of atoms together and rewrites the bonds and every list of atom
 * indices. The drawings use the zigzag offsets h and w, and offLine measures how far a point lies
 * from a line.
 */
#include "edit/construction.h"
#include "edit/straighten.h"

#include "support/carbon_drawing.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>

namespace {

double distance(const Document& doc, int x, int y)
{
    return QLineF(doc.atoms[x].pos, doc.atoms[y].pos).length();
}

// Distance of atom p from the line through atoms x and y.
double offLine(const Document& doc, int x, int y, int p)
{
    // |d × v| / |d| is the height of atom p over the line through x and y, so 0 means the three
    // are collinear.
    const QPointF a = doc.atoms[x].pos;
    const QPointF d = doc.atoms[y].pos - a;
    const QPointF v = doc.atoms[p].pos - a;
    return std::abs(d.x() * v.y() - d.y() * v.x()) / std::hypot(d.x(), d.y());
}

// 14.4 sin 30° = 7.2 and 14.4 cos 30° = 12.4708, so each zigzag step, such as (0, 0) to (w, -h),
// is one bond of 14.4.
const double h = 7.2;
const double w = 12.470765814495917;

TEST(StraightenSp, TripleBondInButaneMakesFourAtomsCollinear)
{
    Document doc =
        carbonDrawing({{0, 0}, {w, -h}, {2 * w, 0}, {3 * w, -h}}, {{0, 1, 1}, {1, 2, 3}, {2, 3, 1}});
    // Uneven terminal bonds show that each keeps its length.
    doc.atoms[0].pos = {-3, 1};
    const double first = distance(doc, 0, 1);
    const QPointF middleA = doc.atoms[1].pos;
    const QPointF middleB = doc.atoms[2].pos;

    // Bond 1 is the triple 1≡2: its atoms must stay put while the outer neighbours 0 and 3 move
    // onto its line.
    edit::straightenSp(doc, 1);
    EXPECT_EQ(doc.atoms[1].pos, middleA);
    EXPECT_EQ(doc.atoms[2].pos, middleB);
    EXPECT_NEAR(offLine(doc, 1, 2, 0), 0, 1e-9);
    EXPECT_NEAR(offLine(doc, 1, 2, 3), 0, 1e-9);
    EXPECT_NEAR(distance(doc, 0, 1), first, 1e-9);
    EXPECT_NEAR(distance(doc, 2, 3), 14.4, 1e-9);
    // On the continuations, not folded back onto the bond.
    EXPECT_NEAR(distance(doc, 0, 3), first + 14.4 + distance(doc, 1, 2), 1e-9);
}

TEST(StraightenSp, AlleneCentreCountsAsSp)
{
    Document doc = carbonDrawing({{0, 0}, {w, -h}, {2 * w, 0}}, {{0, 1, 2}, {1, 2, 2}});
    edit::straightenSp(doc, 0);
    // End a is terminal; at end b the first neighbour (atom 0) moves.
    EXPECT_EQ(doc.atoms[2].pos, QPointF(2 * w, 0));
    EXPECT_NEAR(offLine(doc, 1, 2, 0), 0, 1e-9);
    // 28.8 is two bonds, so atom 0 now lies 14.4 beyond atom 1, on the far side from atom 2.
    EXPECT_NEAR(distance(doc, 0, 2), 28.8, 1e-9);
}

TEST(StraightenSp, LeavesOtherCentresAlone)
{
    const struct {
        const char* name;
        Document doc;
        int bond;
    } cases[] = {
        // Both neighbours of the sp centre have further bonds.
        {"inner alkyne",
         carbonDrawing({{0, 0}, {w, -h}, {2 * w, 0}, {3 * w, -h}, {-w, -h}, {4 * w, 0}},
                       {{0, 1, 1}, {1, 2, 3}, {2, 3, 1}, {4, 0, 1}, {3, 5, 1}}),
         1},
        {"single double bond", carbonDrawing({{0, 0}, {w, -h}, {2 * w, 0}}, {{0, 1, 2}, {1, 2, 1}}), 0},
        {"three bonds at the centre",
         carbonDrawing({{0, 0}, {w, -h}, {2 * w, 0}, {w, -h - 14.4}}, {{0, 1, 3}, {1, 2, 1}, {1, 3, 1}}), 0},
        {"no such bond", carbonDrawing({{0, 0}, {w, -h}, {2 * w, 0}}, {{0, 1, 3}, {1, 2, 1}}), 2},
    };
    // In every case no atom moves and no bond appears or goes. The cases are an sp centre whose
    // two neighbours both have more bonds, a lone double bond, a triple-bonded atom with three
    // bonds, and bond index 2 in a drawing with only bonds 0 and 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = c.doc;
        edit::straightenSp(doc, c.bond);
        for (size_t i = 0; i < doc.atoms.size(); ++i)
            EXPECT_EQ(doc.atoms[i].pos, c.doc.atoms[i].pos) << i;
        EXPECT_EQ(doc.bonds.size(), c.doc.bonds.size());
    }
}

TEST(MergeAtoms, SharedNeighbourKeepsOneBondOfHigherOrder)
{
    // 0 - 1, 1 - 2, 3 = 2, 1 - 3, 3 - 4; atom 3 lies near atom 1.
    Document doc = carbonDrawing({{-14.4, 0}, {0, 0}, {14.4, 0}, {1, 1}, {1, 15}},
                                 {{0, 1, 1}, {1, 2, 1}, {3, 2, 2}, {1, 3, 1}, {3, 4, 1}});
    doc.atoms[1].z = 7;
    doc.atoms[3].z = 8;
    doc.bonds[2].stereo = BondStereo::Bold;

    // Merging 3 into 1 turns bond 1-3 into a loop, which is dropped, and makes 1-2 and 3=2
    // duplicates of one pair. Five bonds become three, and atom 4 moves down to index 3.
    edit::mergeAtoms(doc, {{1, 3}});
    ASSERT_EQ(doc.atoms.size(), 4u);
    // The kept atom keeps its own element and place; atom 3's oxygen is lost.
    EXPECT_EQ(doc.atoms[1].z, 7);
    EXPECT_EQ(doc.atoms[1].pos, QPointF(0, 0));
    EXPECT_EQ(doc.atoms[3].pos, QPointF(1, 15)); // old atom 4
    ASSERT_EQ(doc.bonds.size(), 3u);
    // 1-2 takes the place of the first bond between them, in the direction and with the fields of 3=2.
    EXPECT_EQ(doc.bonds[1].a, 1);
    EXPECT_EQ(doc.bonds[1].b, 2);
    EXPECT_EQ(doc.bonds[1].order, 2);
    EXPECT_EQ(doc.bonds[1].stereo, BondStereo::Bold);
    EXPECT_EQ(doc.bonds[2].a, 1);
    EXPECT_EQ(doc.bonds[2].b, 3);
    EXPECT_EQ(doc.bondBetween(0, 1), 0);
}

TEST(MergeAtoms, EqualOrdersKeepTheFirstBond)
{
    Document doc = carbonDrawing({{0, 0}, {14.4, 0}, {0, 1}}, {{1, 2, 1}, {0, 1, 1}});
    doc.bonds[0].stereo = BondStereo::Wedge;
    // After merging 2 into 0, bond 1-2 becomes 1-0, a duplicate of 0-1 with the same order; the
    // first, bond 0, wins with its direction and wedge.
    edit::mergeAtoms(doc, {{0, 2}});
    ASSERT_EQ(doc.atoms.size(), 2u);
    ASSERT_EQ(doc.bonds.size(), 1u);
    EXPECT_EQ(doc.bonds[0].a, 1);
    EXPECT_EQ(doc.bonds[0].b, 0);
    EXPECT_EQ(doc.bonds[0].stereo, BondStereo::Wedge);
}

TEST(MergeAtoms, FillsFollowBracketsAndOverridesLoseTheMergedAtom)
{
    Document doc =
        carbonDrawing({{0, 0}, {14.4, 0}, {7, 12}, {0, 1}, {30, 0}}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}});
    doc.fills.push_back({{3, 1, 2}, QColor(Qt::red)});
    doc.brackets.push_back({{0, 3, 4}, true, "n"});
    doc.aromaticCircleOverrides = {{0, 1, 2}, {1, 3}};

    // Atom 3 becomes 0 and old atom 4 becomes 3. The fill {3, 1, 2} reads {0, 1, 2}, the bracket
    // {0, 3, 4} loses the repeated 0 and reads {0, 3}, the override naming atom 3 is gone, and
    // bond 2-3 is now 2-0 at index 2.
    edit::mergeAtoms(doc, {{0, 3}});
    ASSERT_EQ(doc.atoms.size(), 4u);
    ASSERT_EQ(doc.fills.size(), 1u);
    EXPECT_EQ(doc.fills[0].atoms, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(doc.brackets.size(), 1u);
    EXPECT_EQ(doc.brackets[0].atoms, (std::vector<int>{0, 3}));
    EXPECT_EQ(doc.aromaticCircleOverrides, (std::vector<std::vector<int>>{{0, 1, 2}}));
    EXPECT_EQ(doc.bondBetween(2, 0), 2);
}

TEST(MergeAtoms, ChainsAndSelfPairsNeverLoseAtomsOrBonds)
{
    // Atoms 0, 1, 2 lie together; 3 and 4 are bonded to 2 and 1.
    const Document start = carbonDrawing({{0, 0}, {1, 0}, {2, 0}, {30, 0}, {40, 0}}, {{2, 3, 1}, {1, 4, 1}});
    // The survivors are atom 0 and old atoms 3 and 4, now at indices 1 and 2, so both bonds end on
    // 0 once atoms 1 and 2 are merged into it.
    const std::vector<std::pair<int, int>> untouched = {{2, 3}, {1, 4}};
    const std::vector<std::pair<int, int>> intoZero = {{0, 1}, {0, 2}};
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> pairs;
        size_t atoms;
        std::vector<std::pair<int, int>> bonds;
    } cases[] = {
        {"nothing to merge", {}, 5, untouched},
        {"an atom into itself", {{2, 2}}, 5, untouched},
        {"out of range", {{0, 5}, {-1, 0}}, 5, untouched},
        {"chain 2 into 1 into 0", {{1, 2}, {0, 1}}, 3, intoZero},
        {"chain 1 into 0, 2 into 1", {{0, 1}, {1, 2}}, 3, intoZero},
        {"both ways", {{0, 1}, {1, 0}, {0, 2}}, 3, intoZero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = start;
        edit::mergeAtoms(doc, c.pairs);
        ASSERT_EQ(doc.atoms.size(), c.atoms);
        // Atom 0 survives with its place in every case, whatever order or direction the pairs come
        // in.
        EXPECT_EQ(doc.atoms[0].pos, QPointF(0, 0));
        std::vector<std::pair<int, int>> bonds;
        for (const Bond& b : doc.bonds)
            bonds.emplace_back(b.a, b.b);
        EXPECT_EQ(bonds, c.bonds);
    }
}

} // namespace
