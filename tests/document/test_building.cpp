/*
 * Tests building and editing a Document: value semantics, addAtom numbering, append, adjacency
 * queries, removal of atoms and bonds, and the placement helpers awayDirection and doubleBondSide.
 * Every test builds its own drawing from a list of points and bonds, so no state is shared between
 * tests. The parameterised suites keep their cases in tables, each with a name used as the test's
 * suffix, and each case traces one edge of the rule under test. Expected values are written out so
 * that a change in numbering or geometry shows up as a failing case.
 */
#include "document/document.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Table = std::vector<std::vector<int>>;

// Atoms at the given points joined by the given bonds (all single, automatic side).
Document drawing(const std::vector<QPointF>& points, const std::vector<std::pair<int, int>>& bonds)
{
    // Every atom is carbon, element 6; the bond ends are taken as given and not checked.
    Document doc;
    for (QPointF p : points)
        doc.addAtom(p, 6);
    for (auto [a, b] : bonds) {
        Bond bond;
        bond.a = a;
        bond.b = b;
        doc.bonds.push_back(bond);
    }
    return doc;
}

// A point at the given angle and length; y grows down the page, so polar(90) is about (0, 14.4),
// below the origin.
QPointF polar(double degrees, double length = 14.4)
{
    const double r = degrees * M_PI / 180;
    return QPointF(length * std::cos(r), length * std::sin(r));
}

// The default document holds no records and has every setting off.
TEST(DocumentValue, DefaultIsEmptyAndCopiesAreIndependent)
{
    const Document empty;
    EXPECT_TRUE(empty.atoms.empty() && empty.bonds.empty() && empty.arrows.empty() && empty.texts.empty());
    EXPECT_TRUE(empty.fills.empty() && empty.brackets.empty() && empty.aromaticCircleOverrides.empty());
    EXPECT_EQ(empty.carbonLabels, CarbonLabels::None);
    EXPECT_FALSE(empty.hideImplicitH || empty.showStereo || empty.showAtomNumbers || empty.aromaticCircles);
    EXPECT_TRUE(empty.style.isEmpty() && empty.page.name.isEmpty());

    Document original = drawing({{0, 0}, {14.4, 0}}, {{0, 1}});
    // Changing the copy must leave the original untouched: still two atoms and no label on atom 0.
    Document copy = original;
    copy.addAtom(QPointF(5, 5), 8);
    copy.atoms[0].label = "OMe";
    EXPECT_EQ(original.atoms.size(), 2u);
    EXPECT_TRUE(original.atoms[0].label.isEmpty());

    // Comparing the JSON text checks that moving keeps every field.
    const QByteArray before = original.toJson();
    Document moved = std::move(original);
    EXPECT_EQ(moved.toJson(), before);
}

TEST(DocumentBuilding, AddAtomNumbersFromZeroWithDefaults)
{
    Document doc;
    // Indices count up from zero in order of addition; element 0 is accepted too.
    EXPECT_EQ(doc.addAtom(QPointF(1, 2), 7), 0);
    EXPECT_EQ(doc.addAtom(QPointF(3, 4), 8), 1);
    EXPECT_EQ(doc.addAtom(QPointF(5, 6), 0), 2);
    const Atom& a = doc.atoms[1];
    EXPECT_EQ(a.pos, QPointF(3, 4));
    EXPECT_EQ(a.z, 8);
    EXPECT_EQ(a.charge, 0);
    EXPECT_TRUE(a.label.isEmpty());
    EXPECT_FALSE(a.color.isValid());
    EXPECT_EQ(a.map + a.lonePairs + a.radicals + a.partial, 0);
}

// The target already holds five atoms, so each index from the other drawing grows by 5 and each
// point moves by (100, -1).
TEST(DocumentBuilding, AppendRenumbersAndMovesEverything)
{
    Document target = drawing({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, {{0, 1}});
    target.style = "RSC";
    target.page = Page{"A4", 1, 2};
    Document other = drawing({{0, 0}, {10, 0}, {20, 5}}, {{0, 1}, {2, 1}});
    other.bonds[1].order = 2;
    other.bonds[1].stereo = BondStereo::Hash;
    other.atoms[2].charge = -1;
    other.arrows.push_back(Arrow{{1, 2}, {3, 4}, ArrowKind::Retro, 2.5, Qt::red, true});
    other.texts.push_back(Text{{7, 8}, "note", 2, QColor()});
    other.fills.push_back(Fill{{0, 1, 2}, Qt::blue});
    other.brackets.push_back(Bracket{{2, 0}, true, "n"});
    other.aromaticCircleOverrides.push_back({0, 1, 2});
    other.style = "KLV";
    other.showStereo = true;
    other.carbonLabels = CarbonLabels::All;
    other.page = Page{"Letter", 9, 9};

    target.append(other, QPointF(100, -1));

    ASSERT_EQ(target.atoms.size(), 8u);
    EXPECT_EQ(target.atoms[0].pos, QPointF(0, 0));
    // Atom 2 of the other drawing, at (20, 5), becomes atom 7 at (120, 4).
    EXPECT_EQ(target.atoms[7].pos, QPointF(120, 4));
    EXPECT_EQ(target.atoms[7].charge, -1);
    ASSERT_EQ(target.bonds.size(), 3u);
    EXPECT_EQ(std::make_pair(target.bonds[0].a, target.bonds[0].b), std::make_pair(0, 1));
    // Bond (2, 1) becomes (7, 6): the ends are renumbered but keep their order.
    EXPECT_EQ(std::make_pair(target.bonds[2].a, target.bonds[2].b), std::make_pair(7, 6));
    EXPECT_EQ(target.bonds[2].order, 2);
    EXPECT_EQ(target.bonds[2].stereo, BondStereo::Hash);
    ASSERT_EQ(target.arrows.size(), 1u);
    // Arrow points move with the offset; the bend, a scalar, stays 2.5.
    EXPECT_EQ(target.arrows[0].start, QPointF(101, 1));
    EXPECT_EQ(target.arrows[0].end, QPointF(103, 3));
    EXPECT_EQ(target.arrows[0].kind, ArrowKind::Retro);
    EXPECT_EQ(target.arrows[0].bend, 2.5);
    EXPECT_TRUE(target.arrows[0].dashed);
    ASSERT_EQ(target.texts.size(), 1u);
    EXPECT_EQ(target.texts[0].pos, QPointF(107, 7));
    EXPECT_EQ(target.texts[0].scale, 2);
    EXPECT_EQ(target.fills.at(0).atoms, (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(target.fills.at(0).color, QColor(Qt::blue));
    // Bracket {2, 0} becomes {7, 5}, keeping its order.
    EXPECT_EQ(target.brackets.at(0).atoms, (std::vector<int>{7, 5}));
    EXPECT_TRUE(target.brackets[0].square);
    EXPECT_EQ(target.brackets[0].label, "n");
    EXPECT_EQ(target.aromaticCircleOverrides, (Table{{5, 6, 7}}));
    // The receiving drawing keeps its own settings.
    EXPECT_EQ(target.style, "RSC");
    EXPECT_FALSE(target.showStereo);
    EXPECT_EQ(target.carbonLabels, CarbonLabels::None);
    EXPECT_EQ(target.page.name, "A4");
    EXPECT_EQ(target.page.x, 1);
}

// Appending a document to itself must read only the three atoms it held before the call.
TEST(DocumentBuilding, AppendToItselfDoublesTheDrawing)
{
    Document doc = drawing({{0, 0}, {14.4, 0}, {20, 10}}, {{0, 1}, {1, 2}});
    doc.fills.push_back(Fill{{0, 1, 2}, Qt::red});
    doc.append(doc, QPointF(0, 50));
    ASSERT_EQ(doc.atoms.size(), 6u);
    // Atom 2 at (20, 10) copies to atom 5 at (20, 60).
    EXPECT_EQ(doc.atoms[5].pos, QPointF(20, 60));
    ASSERT_EQ(doc.bonds.size(), 4u);
    // Bond (1, 2) copies to (4, 5).
    EXPECT_EQ(std::make_pair(doc.bonds[3].a, doc.bonds[3].b), std::make_pair(4, 5));
    ASSERT_EQ(doc.fills.size(), 2u);
    EXPECT_EQ(doc.fills[1].atoms, (std::vector<int>{3, 4, 5}));
}

// Appending record after record, as the grid of a record file does, copies each atom a bounded number of
// times: the lists grow geometrically, not to the exact size of every append.
TEST(DocumentBuilding, AppendGrowsGeometrically)
{
    // Each append adds two atoms, so 10000 appends make 20000.
    const Document record = drawing({{0, 0}, {14.4, 0}}, {{0, 1}});
    Document grid;
    int growths = 0;
    for (int i = 0; i < 10000; ++i) {
        const std::size_t capacity = grid.atoms.capacity();
        grid.append(record, QPointF(30 * i, 0));
        growths += grid.atoms.capacity() != capacity;
    }
    EXPECT_EQ(grid.atoms.size(), 20000u);
    // Doubling reaches 20000 in about 15 growths, since 2^15 is 32768; growing to the exact size
    // would change capacity on every one of the 10000 appends.
    EXPECT_LT(growths, 40);
}

// neighbors lists one atom per bond in bond order, so a pair joined twice appears twice.
TEST(DocumentBuilding, AdjacencyQueriesFollowBondOrder)
{
    // Chain 0-1-2 drawn as (0, 1) then (2, 1); atom 3 is alone; atoms 0 and 1 are also joined a second time.
    Document doc = drawing({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{0, 1}, {2, 1}, {1, 0}});
    EXPECT_EQ(doc.neighbors(1), (std::vector<int>{0, 2, 0}));
    EXPECT_EQ(doc.neighbors(3), std::vector<int>{});
    // An index naming no atom gives no neighbours rather than failing.
    EXPECT_EQ(doc.neighbors(42), std::vector<int>{});
    // bondsAt has one row per atom, listing its bond indices in order; the lone atom 3 gets an
    // empty row.
    EXPECT_EQ(doc.bondsAt(), (Table{{0, 2}, {0, 1, 2}, {1}, {}}));
    // Bonds 0 and 2 both join atoms 0 and 1; bondBetween gives the first, in either direction.
    EXPECT_EQ(doc.bondBetween(0, 1), 0);
    EXPECT_EQ(doc.bondBetween(1, 0), 0);
    EXPECT_EQ(doc.bondBetween(1, 2), 1);
    EXPECT_EQ(doc.bondBetween(2, 1), 1);
    EXPECT_EQ(doc.bondBetween(0, 2), -1);
    // An atom is never bonded to itself, so this is -1.
    EXPECT_EQ(doc.bondBetween(1, 1), -1);
    // neighborsVia answers from a precomputed bondsAt table and must agree with neighbors.
    EXPECT_EQ(neighborsVia(doc, doc.bondsAt(), 1), doc.neighbors(1));
    EXPECT_EQ(neighborsVia(doc, doc.bondsAt(), 0), (std::vector<int>{1, 1}));
    EXPECT_TRUE(Document().bondsAt().empty());
    EXPECT_EQ(Document().bondBetween(0, 1), -1);
}

// ---- removal ----

// A five-atom drawing with every kind of record that refers to atoms.
Document decorated()
{
    // Maps 1 to 5 tag each atom, so after removal and renumbering the survivors can still be told
    // apart.
    Document doc = drawing({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}});
    for (int i = 0; i < 5; ++i)
        doc.atoms[i].map = i + 1;
    doc.fills = {Fill{{0, 1, 2, 3}, Qt::red}, Fill{{2, 3, 4}, Qt::green}};
    doc.brackets = {Bracket{{0, 1, 2, 3}, true, "a"}, Bracket{{1}, false, "b"}, Bracket{{4, 3}, true, "c"}};
    doc.aromaticCircleOverrides = {{0, 1, 2}, {2, 3, 4}};
    doc.arrows.push_back(Arrow{{1, 1}, {2, 2}, ArrowKind::Line, 0, QColor(), false});
    doc.texts.push_back(Text{{5, 5}, "t", 1, QColor()});
    return doc;
}

std::vector<int> maps(const Document& doc)
{
    std::vector<int> result;
    for (const Atom& a : doc.atoms)
        result.push_back(a.map);
    return result;
}

std::vector<std::pair<int, int>> ends(const Document& doc)
{
    std::vector<std::pair<int, int>> result;
    for (const Bond& b : doc.bonds)
        result.emplace_back(b.a, b.b);
    return result;
}

// The duplicate index removes atom 1 once; maps show the survivors 1, 3, 4 and 5.
TEST(DocumentRemoval, RemoveAtomsRenumbersEveryReference)
{
    Document doc = decorated();
    doc.removeAtoms({1, 1});
    EXPECT_EQ(maps(doc), (std::vector<int>{1, 3, 4, 5}));
    // Bonds (0, 1) and (1, 2) touched atom 1 and go; (2, 3) and (3, 4) shift down to (1, 2) and
    // (2, 3).
    EXPECT_EQ(ends(doc), (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}}));
    ASSERT_EQ(doc.fills.size(), 1u);
    // The red fill held atom 1 and is dropped whole; the green fill {2, 3, 4} is renumbered to {1,
    // 2, 3}.
    EXPECT_EQ(doc.fills[0].atoms, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(doc.fills[0].color, QColor(Qt::green));
    // The bracket of atom 1 alone goes; the others lose atom 1 and are renumbered in order.
    ASSERT_EQ(doc.brackets.size(), 2u);
    EXPECT_EQ(doc.brackets[0].atoms, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(doc.brackets[0].label, "a");
    EXPECT_EQ(doc.brackets[1].atoms, (std::vector<int>{3, 2}));
    // The override holding atom 1 goes; {2, 3, 4} becomes {1, 2, 3}.
    EXPECT_EQ(doc.aromaticCircleOverrides, (Table{{1, 2, 3}}));
    // Arrows and texts name no atoms, so they stay.
    EXPECT_EQ(doc.arrows.size(), 1u);
    EXPECT_EQ(doc.texts.size(), 1u);
}

TEST(DocumentRemoval, RemoveMiddleOfChain)
{
    Document doc = drawing({{0, 0}, {1, 0}, {2, 0}}, {{0, 1}, {1, 2}});
    doc.atoms[2].label = "end";
    // Both bonds touched atom 1, so none is left; atom 2 moves down to index 1.
    doc.removeAtoms({1});
    ASSERT_EQ(doc.atoms.size(), 2u);
    EXPECT_EQ(doc.atoms[1].label, "end");
    EXPECT_TRUE(doc.bonds.empty());
}

TEST(DocumentRemoval, IndicesNamingNoAtomChangeNothing)
{
    // A single index naming no atom voids the whole call: {0, 5} removes nothing, not even atom 0;
    // an empty list changes nothing either.
    for (const std::vector<int>& list : {std::vector<int>{5}, {-1}, {0, 5}, {2, -7, 3}, {}, {INT32_MAX}}) {
        Document doc = decorated();
        const QByteArray before = doc.toJson();
        doc.removeAtoms(list);
        EXPECT_EQ(doc.toJson(), before) << list.size();
    }
}

// One case of removeBond: the drawing, the bond index to remove, the maps of the atoms that stay
// and the number of bonds left.
struct BondRemovalCase {
    const char* name;
    std::vector<QPointF> points;
    std::vector<std::pair<int, int>> bonds;
    int removed;
    std::vector<int> atomsLeft; // the maps of the atoms that stay
    std::size_t bondsLeft;
};

class BondRemoval : public testing::TestWithParam<BondRemovalCase> {};

// Removing a bond also removes each end that no other bond holds; every remaining bond must still
// name atoms in range.
TEST_P(BondRemoval, RemovesEndsHeldAlone)
{
    const BondRemovalCase& c = GetParam();
    Document doc = drawing(c.points, c.bonds);
    // Maps 1, 2, 3… identify atoms after renumbering.
    for (std::size_t i = 0; i < doc.atoms.size(); ++i)
        doc.atoms[i].map = int(i) + 1;
    doc.removeBond(c.removed);
    EXPECT_EQ(maps(doc), c.atomsLeft);
    EXPECT_EQ(doc.bonds.size(), c.bondsLeft);
    for (const Bond& b : doc.bonds)
        EXPECT_TRUE(b.a >= 0 && b.a < int(doc.atoms.size()) && b.b >= 0 && b.b < int(doc.atoms.size()));
}

const std::vector<QPointF> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// lonePair: bond 0 alone held atoms 0 and 1, so both go and only the unbonded atom 2 (map 3)
// stays. terminal and terminalAtA: only the end held by that bond goes. ring and doubleDrawn:
// every atom still has a bond, so none goes. pastEnd and negative: the index names no bond and
// nothing changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, BondRemoval,
    testing::Values(BondRemovalCase{"lonePair", {{0, 0}, {1, 0}, {5, 5}}, {{0, 1}}, 0, {3}, 0},
                    BondRemovalCase{"terminal", {{0, 0}, {1, 0}, {2, 0}}, {{0, 1}, {1, 2}}, 1, {1, 2}, 1},
                    BondRemovalCase{"terminalAtA", {{0, 0}, {1, 0}, {2, 0}}, {{0, 1}, {1, 2}}, 0, {2, 3}, 1},
                    BondRemovalCase{"ring", square, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, 2, {1, 2, 3, 4}, 3},
                    BondRemovalCase{"doubleDrawn", {{0, 0}, {1, 0}}, {{0, 1}, {1, 0}}, 1, {1, 2}, 1},
                    BondRemovalCase{"pastEnd", {{0, 0}, {1, 0}}, {{0, 1}}, 1, {1, 2}, 1},
                    BondRemovalCase{"negative", {{0, 0}, {1, 0}}, {{0, 1}}, -1, {1, 2}, 1}),
    [](const testing::TestParamInfo<BondRemovalCase>& info) { return info.param.name; });

// ---- directions ----

struct AwayCase {
    // The neighbours are offsets from the centre atom, and expected is the direction as a unit
    // vector.
    const char* name;
    std::vector<QPointF> neighbours; // relative to the centre atom
    QPointF expected;
};

class AwayDirection : public testing::TestWithParam<AwayCase> {};

// The centre sits away from the origin, so the direction must be taken relative to the centre
// atom.
TEST_P(AwayDirection, PointsIntoWidestGap)
{
    const AwayCase& c = GetParam();
    const QPointF centre(30, -20);
    std::vector<QPointF> points{centre};
    std::vector<std::pair<int, int>> bonds;
    for (QPointF n : c.neighbours) {
        bonds.emplace_back(0, int(points.size()));
        points.push_back(centre + n);
    }
    const QPointF d = drawing(points, bonds).awayDirection(0);
    EXPECT_NEAR(d.x(), c.expected.x(), 1e-9);
    EXPECT_NEAR(d.y(), c.expected.y(), 1e-9);
}

// With no neighbour the direction is straight up the page; with one it is opposite that neighbour.
// wideLast: neighbours at -30, 30 and 60 degrees leave gaps of 60, 30 and 270 degrees; the widest
// runs from 60 to 330, whose bisector is 195.
INSTANTIATE_TEST_SUITE_P(
    Cases, AwayDirection,
    testing::Values(AwayCase{"alone", {}, {0, -1}}, AwayCase{"oneRight", {{14.4, 0}}, {-1, 0}},
                    AwayCase{"oneDown", {{0, 14.4}}, {0, -1}},
                    // Two equal gaps: the one starting at angle 0 wins, pointing down the page.
                    AwayCase{"leftRight", {{-14.4, 0}, {14.4, 0}}, {0, 1}},
                    // Three equal gaps: the first in the walk runs from -120 to 0 degrees.
                    AwayCase{"threeEqual", {polar(0), polar(120), polar(240)}, {0.5, -std::sqrt(3.0) / 2}},
                    // Both gaps 180 degrees within 1e-6 of each other: the first still wins.
                    AwayCase{"nearTie", {polar(0), polar(180 + 1e-5)}, polar(-90 + 0.5e-5, 1)},
                    // A clear winner that is not the first gap.
                    AwayCase{"wideLast", {polar(-30), polar(30), polar(60)}, polar(195, 1)}),
    [](const testing::TestParamInfo<AwayCase>& info) { return info.param.name; });

// One case of doubleBondSide: the atoms, the other bonds with their orders, the stored position
// and the side expected.
struct SideCase {
    const char* name;
    std::vector<QPointF> points;              // atoms 0 and 1 are the double bond's a and b
    std::vector<std::pair<int, int>> singles; // other bonds, single unless listed in orders
    std::vector<int> orders;                  // orders of the other bonds, in their order (default 1)
    BondPosition position;
    int expected;
};

class DoubleBondSide : public testing::TestWithParam<SideCase> {};

// Bond 0 is the double bond; the other bonds follow it, so orders[i] sets bond i + 1.
TEST_P(DoubleBondSide, ChoosesSideOfMostNeighbours)
{
    const SideCase& c = GetParam();
    std::vector<std::pair<int, int>> bonds{{0, 1}};
    bonds.insert(bonds.end(), c.singles.begin(), c.singles.end());
    Document doc = drawing(c.points, bonds);
    doc.bonds[0].order = 2;
    doc.bonds[0].position = c.position;
    for (std::size_t i = 0; i < c.orders.size(); ++i)
        doc.bonds[i + 1].order = c.orders[i];
    EXPECT_EQ(doubleBondSide(doc, doc.bonds[0], doc.bondsAt()), c.expected);
}

// The bond runs from (0, 0) to (14.4, 0); y grows down the page, so +1 is below it.
const QPointF A(0, 0), B(14.4, 0), Below(-7, 12), Above(-7, -12), BelowB(21, 12), AboveB(21, -12);

// Auto needs neighbours at both ends and picks the side holding more of them: ethene and
// oneEndOnly stay centred (0). A tie goes to +1, the side Right also forces. An adjacent triple or
// a second double bond at an end centres the bond. Reversing a and b flips the sign, since the
// sides are taken along the direction from a to b.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleBondSide,
    testing::Values(
        SideCase{"ethene", {A, B}, {}, {}, BondPosition::Auto, 0},
        SideCase{"oneEndOnly", {A, B, Above}, {{0, 2}}, {}, BondPosition::Auto, 0},
        SideCase{"bothBelow", {A, B, Below, BelowB}, {{0, 2}, {1, 3}}, {}, BondPosition::Auto, 1},
        SideCase{"bothAbove", {A, B, Above, AboveB}, {{0, 2}, {1, 3}}, {}, BondPosition::Auto, -1},
        SideCase{"majorityAbove",
                 {A, B, Above, AboveB, BelowB},
                 {{0, 2}, {1, 3}, {1, 4}},
                 {},
                 BondPosition::Auto,
                 -1},
        SideCase{"tieGoesRight", {A, B, Above, BelowB}, {{0, 2}, {1, 3}}, {}, BondPosition::Auto, 1},
        // A neighbour on the bond's line votes -1, so with one below the votes tie.
        SideCase{"onLine", {A, B, {-14.4, 0}, BelowB}, {{0, 2}, {1, 3}}, {}, BondPosition::Auto, 1},
        SideCase{"onLineAlone", {A, B, {-14.4, 0}, {28.8, 0}}, {{0, 2}, {1, 3}}, {}, BondPosition::Auto, -1},
        SideCase{"reversedBond", {B, A, Below, BelowB}, {{0, 2}, {1, 3}}, {}, BondPosition::Auto, -1},
        SideCase{"nextToTriple", {A, B, Below, BelowB}, {{0, 2}, {1, 3}}, {3}, BondPosition::Auto, 0},
        SideCase{"allene", {A, B, Below, BelowB}, {{0, 2}, {1, 3}}, {1, 2}, BondPosition::Auto, 0},
        SideCase{"left", {A, B, Below, BelowB}, {{0, 2}, {1, 3}}, {}, BondPosition::Left, -1},
        SideCase{"centre", {A, B, Below, BelowB}, {{0, 2}, {1, 3}}, {}, BondPosition::Centre, 0},
        SideCase{"right", {A, B, Above, AboveB}, {{0, 2}, {1, 3}}, {}, BondPosition::Right, 1},
        SideCase{"rightWithoutNeighbours", {A, B}, {}, {}, BondPosition::Right, 1},
        // Both ends at one point: votes are taken against (1, 0).
        SideCase{"zeroLength",
                 {A, A, Below, Above + QPointF(0, -1), {3, 2}},
                 {{0, 2}, {1, 3}, {1, 4}},
                 {},
                 BondPosition::Auto,
                 1},
        // A neighbour bonded to both ends votes twice.
        SideCase{"sharedNeighbour",
                 {A, B, {7, -12}, BelowB},
                 {{0, 2}, {1, 2}, {1, 3}},
                 {},
                 BondPosition::Auto,
                 -1}),
    [](const testing::TestParamInfo<SideCase>& info) { return info.param.name; });

// A position outside the enum gives -1, the same side as Left.
TEST(DoubleBondSidePosition, OutOfRangeValueIsLeft)
{
    Document doc = drawing({A, B}, {{0, 1}});
    doc.bonds[0].position = BondPosition(7);
    EXPECT_EQ(doubleBondSide(doc, doc.bonds[0], doc.bondsAt()), -1);
}

} // namespace
