/*
 * Tests chem::projectionsAsWedges, which rewrites Fischer crosses and flattened Haworth rings in a
 * drawing as wedge and hash bonds. It also checks, through chem::stereoLabels and the toolkit
 * molecule, that the drawn configuration is what the chemistry reads. The helpers build documents
 * with 14.4-unit bonds: a four-bond carbon cross, a flattened ring with one bold front bond,
 * glyceraldehyde and alanine as Fischer centres, and glucose in Haworth form. expectUnchanged
 * compares positions, bond ends and stereo to show where no rewrite happens. The cases probe the
 * tilt tolerance, styled, multiple-bond and three-bond crosses, laid-out phosphates, and ring
 * flatness and ring size limits.
 */
#include "chem/analysis.h"
#include "chem/conversion.h"
#include "chem/formats.h"
#include "chem/projections.h"
#include "support/records.h"

#include <GraphMol/RWMol.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double degree = M_PI / 180.0;

// The angle is in degrees, from +x towards +y; for example polar(14.4, 90) is (0, 14.4).
QPointF polar(double length, double degrees)
{
    return QPointF(length * std::cos(degrees * degree), length * std::sin(degrees * degree));
}

// Sizes are asserted first so the indexed loops stay in range. Bond order and element are not
// compared, only positions, bond ends and stereo.
void expectUnchanged(const Document& before, const Document& after)
{
    ASSERT_EQ(before.atoms.size(), after.atoms.size());
    ASSERT_EQ(before.bonds.size(), after.bonds.size());
    for (std::size_t i = 0; i < before.atoms.size(); ++i)
        EXPECT_EQ(before.atoms[i].pos, after.atoms[i].pos) << "atom " << i;
    for (std::size_t k = 0; k < before.bonds.size(); ++k) {
        EXPECT_EQ(before.bonds[k].a, after.bonds[k].a) << "bond " << k;
        EXPECT_EQ(before.bonds[k].b, after.bonds[k].b) << "bond " << k;
        EXPECT_EQ(before.bonds[k].stereo, after.bonds[k].stereo) << "bond " << k;
    }
}

// A carbon at the origin with bonds towards four carbons; right and left tilted by `tilt` degrees.
// Bonds are drawn from the outer atom to the centre so that a rewrite has to turn them round.
Document cross(double tilt)
{
    // Atom 0 is the centre, and atoms 1 to 4 lie at tilt, 180 + tilt, -90 and 90 degrees. Bond k
    // runs from atom k + 1 to atom 0, so bonds 0 and 1 are the horizontal pair and bonds 2 and 3
    // the vertical pair.
    Document doc;
    doc.addAtom(QPointF(0, 0), 6);
    for (double angle : {tilt, 180 + tilt, -90.0, 90.0}) {
        const int x = doc.addAtom(polar(14.4, angle), 6);
        addBond(doc, x, 0);
    }
    return doc;
}

struct TiltCase {
    double tilt;
    bool fischer;
};

class FischerTilt : public ::testing::TestWithParam<TiltCase> {};

// Bonds 0 and 1 become single wedges turned to run from the centre, 0 to k + 1. Bonds 2 and 3 keep
// no stereo and keep their outer atom first, and no atom moves. Tilts of ±3 degrees are taken and
// ±5 degrees are not, so the tolerance lies between the two.
TEST_P(FischerTilt, HorizontalBondsBecomeWedgesFromTheCentre)
{
    const Document doc = cross(GetParam().tilt);
    const Document out = chem::projectionsAsWedges(doc);
    if (!GetParam().fischer) {
        expectUnchanged(doc, out);
        return;
    }
    for (int k : {0, 1}) {
        EXPECT_EQ(out.bonds[k].stereo, BondStereo::Wedge);
        EXPECT_EQ(out.bonds[k].a, 0);
        EXPECT_EQ(out.bonds[k].b, k + 1);
        EXPECT_EQ(out.bonds[k].order, 1);
    }
    for (int k : {2, 3}) {
        EXPECT_EQ(out.bonds[k].stereo, BondStereo::None);
        EXPECT_EQ(out.bonds[k].a, k + 1);
    }
    for (std::size_t i = 0; i < doc.atoms.size(); ++i)
        EXPECT_EQ(out.atoms[i].pos, doc.atoms[i].pos);
}

INSTANTIATE_TEST_SUITE_P(Angles, FischerTilt,
                         ::testing::Values(TiltCase{0, true}, TiltCase{3, true}, TiltCase{-3, true},
                                           TiltCase{5, false}, TiltCase{-5, false}, TiltCase{45, false}));

// Only the vertical bond to atom 3 is tilted, by 5 degrees from -90, and that alone stops the
// cross from counting.
TEST(Fischer, TiltedVerticalBondsAreNoCross)
{
    Document doc = cross(0);
    doc.atoms[3].pos = polar(14.4, -85);
    expectUnchanged(doc, chem::projectionsAsWedges(doc));
}

// Eight cases: a hash or a wedge already on any one of the four bonds.
TEST(Fischer, StyledCrossIsLeftAlone)
{
    for (int k = 0; k < 4; ++k) {
        for (BondStereo stereo : {BondStereo::Hash, BondStereo::Wedge}) {
            Document doc = cross(0);
            doc.bonds[k].stereo = stereo;
            expectUnchanged(doc, chem::projectionsAsWedges(doc));
        }
    }
}

// Each of the four bonds is made double in turn, on a phosphorus centre.
TEST(Fischer, CrossWithAMultipleBondIsNoCentre)
{
    for (int k = 0; k < 4; ++k) {
        Document doc = cross(0);
        doc.atoms[0].z = 15;
        doc.bonds[k].order = 2;
        expectUnchanged(doc, chem::projectionsAsWedges(doc));
    }
}

// The 2D layout draws phosphates as square crosses; they must not come back as stereocentres.
TEST(Fischer, LaidOutPhosphatesGainNoStereo)
{
    // ATP is laid out from SMILES. Exactly four labels are expected, all on carbons, for the four
    // ribose centres, with none on the square-drawn phosphorus atoms.
    const auto atp =
        chem::fromSmiles("NC1=C2N=CN([C@@H]3O[C@H](COP(O)(=O)OP(O)(=O)OP(O)(O)=O)[C@@H](O)[C@H]3O)C2=NC=N1");
    ASSERT_TRUE(atp.has_value());
    const auto labels = chem::stereoLabels(*atp);
    EXPECT_EQ(labels.size(), 4u);
    for (const auto& label : labels)
        EXPECT_EQ(atp->atoms[label.atom].z, 6);
}

// A cross at a carbon that is no stereocentre (four carbons round it) is no projection: the molecule, and so
// the MOL block, gets no wedges there. The same cross with four different groups keeps its Fischer wedges.
TEST(Fischer, CrossAtANonStereocentreWritesNoWedges)
{
    // projectionsAsWedges wedges bond 0 in both cases. In the toolkit molecule, though, the two
    // wedges survive only when atoms 1 to 3 are F, Cl and Br; with four carbon neighbours it
    // carries none.
    for (bool different : {false, true}) {
        Document doc = cross(0);
        if (different) {
            doc.atoms[1].z = 9;
            doc.atoms[2].z = 17;
            doc.atoms[3].z = 35;
        }
        EXPECT_EQ(chem::projectionsAsWedges(doc).bonds[0].stereo, BondStereo::Wedge);
        const auto mol = moleculeFromDocument(doc, true);
        int wedges = 0;
        for (const RDKit::Bond* bond : mol->bonds())
            wedges += bond->getBondDir() == RDKit::Bond::BEGINWEDGE;
        EXPECT_EQ(wedges, different ? 2 : 0);
    }
}

// Removing the last bond and atom 4 leaves the centre with three bonds.
TEST(Fischer, ThreeBondCentreIsNoCross)
{
    Document doc = cross(0);
    doc.bonds.pop_back();
    doc.atoms.pop_back();
    expectUnchanged(doc, chem::projectionsAsWedges(doc));
}

// A Fischer centre: `top` and `bottom` carbons, element `left` and `right` atoms (1 for an explicit H).
struct FischerMolecule {
    Document doc;
    int centre = 0;
};

// Glyceraldehyde: CHO above, CH2OH below.
FischerMolecule glyceraldehyde(int left, int right)
{
    // Page y grows downwards here, so CHO sits at y -14.4. The left bond runs l to centre and the
    // right bond centre to r, so the result does not depend on bond direction.
    FischerMolecule m;
    Document& d = m.doc;
    m.centre = d.addAtom(QPointF(0, 0), 6);
    const int cho = d.addAtom(QPointF(0, -14.4), 6);
    const int oxo = d.addAtom(QPointF(12.47, -21.6), 8);
    const int ch2 = d.addAtom(QPointF(0, 14.4), 6);
    const int oh = d.addAtom(QPointF(12.47, 21.6), 8);
    const int l = d.addAtom(QPointF(-14.4, 0), left);
    const int r = d.addAtom(QPointF(14.4, 0), right);
    addBond(d, m.centre, cho);
    addBond(d, cho, oxo, 2);
    addBond(d, m.centre, ch2);
    addBond(d, ch2, oh);
    addBond(d, l, m.centre);
    addBond(d, m.centre, r);
    return m;
}

// Alanine: COOH above, CH3 below.
FischerMolecule alanine(int left, int right)
{
    // The bond directions are the reverse of glyceraldehyde's: centre to l, and r to centre.
    FischerMolecule m;
    Document& d = m.doc;
    m.centre = d.addAtom(QPointF(0, 0), 6);
    const int acid = d.addAtom(QPointF(0, -14.4), 6);
    const int oxo = d.addAtom(QPointF(12.47, -21.6), 8);
    const int oh = d.addAtom(QPointF(-12.47, -21.6), 8);
    const int methyl = d.addAtom(QPointF(0, 14.4), 6);
    const int l = d.addAtom(QPointF(-14.4, 0), left);
    const int r = d.addAtom(QPointF(14.4, 0), right);
    addBond(d, m.centre, acid);
    addBond(d, acid, oxo, 2);
    addBond(d, acid, oh);
    addBond(d, m.centre, methyl);
    addBond(d, m.centre, l);
    addBond(d, r, m.centre);
    return m;
}

// build makes the molecule from the left and right elements, and label is the expected CIP label.
struct FischerStereoCase {
    const char* name;
    FischerMolecule (*build)(int, int);
    int left;
    int right;
    const char* label;
};

class FischerStereo : public ::testing::TestWithParam<FischerStereoCase> {};

// Exactly one stereocentre must be found, at the cross centre, with the expected label.
TEST_P(FischerStereo, MoleculeCarriesTheDrawnConfiguration)
{
    const FischerMolecule m = GetParam().build(GetParam().left, GetParam().right);
    const auto labels = chem::stereoLabels(m.doc);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].atom, m.centre);
    EXPECT_EQ(labels[0].label, GetParam().label);
}

// For example, D-glyceraldehyde puts H (1) left and O (8) right and must read R. The generator
// erases the hyphen at index 1, giving "Dglyceraldehyde", because googletest names allow no
// hyphen.
INSTANTIATE_TEST_SUITE_P(Molecules, FischerStereo,
                         ::testing::Values(FischerStereoCase{"D-glyceraldehyde", glyceraldehyde, 1, 8, "R"},
                                           FischerStereoCase{"L-glyceraldehyde", glyceraldehyde, 8, 1, "S"},
                                           FischerStereoCase{"L-alanine", alanine, 7, 1, "S"},
                                           FischerStereoCase{"D-alanine", alanine, 1, 7, "R"}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             name.erase(1, 1);
                             return name;
                         });

// A flattened six-membered ring (48 wide, 12 high) with one bold front bond; ring atoms 0 to 5.
Document flatRing(double height = 12)
{
    // Bond i joins atoms i and (i + 1) % 6, and bond 1, from atom 1 to atom 2 at y = half, is the
    // bold front edge. The width is 48 and the height is the argument.
    Document doc;
    const double half = height / 2;
    for (QPointF p : {QPointF(24, 0), QPointF(12, half), QPointF(-12, half), QPointF(-24, 0),
                      QPointF(-12, -half), QPointF(12, -half)})
        doc.addAtom(p, 6);
    for (int i = 0; i < 6; ++i)
        addBond(doc, i, (i + 1) % 6, 1, i == 1 ? BondStereo::Bold : BondStereo::None);
    return doc;
}

// A lone oxygen on ring atom 2, at (-12, 6), placed 10 units up or down. It must become a bond
// from ring atom 2, wedged when up (dy < 0) and hashed when down. The oxygen moves 14.4 along the
// line from the ring centre through atom 2, to about (-24.88, 12.44). The ring atoms and the bold
// bond stay as they were.
TEST(Haworth, LoneVerticalSubstituentPointsAwayFromTheRingCentre)
{
    for (double dy : {-10.0, 10.0}) {
        SCOPED_TRACE(dy);
        Document doc = flatRing();
        const int s = doc.addAtom(QPointF(-12, 6 + dy), 8);
        addBond(doc, s, 2);
        const Document out = chem::projectionsAsWedges(doc);
        const Bond& bond = out.bonds.back();
        EXPECT_EQ(bond.a, 2);
        EXPECT_EQ(bond.b, s);
        EXPECT_EQ(bond.stereo, dy < 0 ? BondStereo::Wedge : BondStereo::Hash);
        const QPointF r = QPointF(-12, 6) / std::hypot(12.0, 6.0);
        EXPECT_NEAR(out.atoms[s].pos.x(), -12 + 14.4 * r.x(), 1e-9);
        EXPECT_NEAR(out.atoms[s].pos.y(), 6 + 14.4 * r.y(), 1e-9);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(out.atoms[i].pos, doc.atoms[i].pos);
        EXPECT_EQ(out.bonds[1].stereo, BondStereo::Bold);
    }
}

// Ring atom 0 is at (24, 0), straight right of the centre, so its pair is placed at ±25 degrees
// off +x. Up goes to about (37.05, 6.09) and down to (37.05, -6.09). The down bond is turned to
// run 0 to down, and the atom beyond is not moved.
TEST(Haworth, UpAndDownSubstituentsSplit25DegreesEitherSide)
{
    Document doc = flatRing();
    const int up = doc.addAtom(QPointF(24, -14.4), 8);
    const int down = doc.addAtom(QPointF(24, 14.4), 1);
    const int beyond = doc.addAtom(QPointF(30, -28), 6);
    addBond(doc, 0, up);
    addBond(doc, down, 0);
    addBond(doc, up, beyond);
    const Document out = chem::projectionsAsWedges(doc);
    // The ring atom lies straight right of the box centre.
    EXPECT_NEAR(out.atoms[up].pos.x(), 24 + 14.4 * std::cos(25 * degree), 1e-9);
    EXPECT_NEAR(out.atoms[up].pos.y(), 14.4 * std::sin(25 * degree), 1e-9);
    EXPECT_NEAR(out.atoms[down].pos.x(), 24 + 14.4 * std::cos(25 * degree), 1e-9);
    EXPECT_NEAR(out.atoms[down].pos.y(), -14.4 * std::sin(25 * degree), 1e-9);
    EXPECT_EQ(out.atoms[beyond].pos, doc.atoms[beyond].pos);
    EXPECT_EQ(out.bonds[6].stereo, BondStereo::Wedge);
    EXPECT_EQ(out.bonds[7].stereo, BondStereo::Hash);
    EXPECT_EQ(out.bonds[7].a, 0);
    EXPECT_EQ(out.bonds[7].b, down);
    EXPECT_EQ(out.bonds[8].stereo, BondStereo::None);
}

// Each case is skipped: a regular hexagon about 0.87 as high as wide, a ring 36.01 high against
// the limit of 0.75 × 48 = 36, a seven-membered ring, and a bold bond on a chain.
TEST(Haworth, RingsThatAreNotFlatOrNotFiveOrSixAreSkipped)
{
    // Adds an oxygen 14.4 above the given atom, bonded from it.
    const auto withSubstituent = [](Document doc, int at) {
        const int s = doc.addAtom(doc.atoms[at].pos + QPointF(0, -14.4), 8);
        addBond(doc, at, s);
        return doc;
    };
    // A regular hexagon with flat top and bottom: height about 0.87 of its width.
    Document hexagon;
    for (int i = 0; i < 6; ++i)
        hexagon.addAtom(polar(14.4, 60.0 * i), 6);
    for (int i = 0; i < 6; ++i)
        addBond(hexagon, i, (i + 1) % 6, 1, i == 0 ? BondStereo::Bold : BondStereo::None);
    // Seven atoms on a flat ellipse.
    Document seven;
    for (int i = 0; i < 7; ++i)
        seven.addAtom(QPointF(24 * std::cos(i * 2 * M_PI / 7), 6 * std::sin(i * 2 * M_PI / 7)), 6);
    for (int i = 0; i < 7; ++i)
        addBond(seven, i, (i + 1) % 7, 1, i == 0 ? BondStereo::Bold : BondStereo::None);
    // A bold bond on a chain.
    Document chain;
    for (int i = 0; i < 4; ++i)
        chain.addAtom(QPointF(14.4 * i, 0), 6);
    for (int i = 0; i < 3; ++i)
        addBond(chain, i, i + 1, 1, i == 1 ? BondStereo::Bold : BondStereo::None);

    for (const Document& doc : {withSubstituent(hexagon, 1), withSubstituent(flatRing(36.01), 1),
                                withSubstituent(seven, 2), withSubstituent(chain, 1)})
        expectUnchanged(doc, chem::projectionsAsWedges(doc));
    // Exactly 0.75 of the width still counts as flat.
    const Document limit = withSubstituent(flatRing(36), 1);
    EXPECT_EQ(chem::projectionsAsWedges(limit).bonds.back().stereo, BondStereo::Wedge);
}

// Two oxygens, both above atom 0, leave no up-and-down pair to split.
TEST(Haworth, TwoSubstituentsOnOneSideLeaveTheAtomAlone)
{
    Document doc = flatRing();
    const int s1 = doc.addAtom(QPointF(22, -14.4), 8);
    const int s2 = doc.addAtom(QPointF(26, -14.4), 8);
    addBond(doc, 0, s1);
    addBond(doc, 0, s2);
    expectUnchanged(doc, chem::projectionsAsWedges(doc));
}

// D-glucopyranose in Haworth form: ring O back right, C1 right, CH2OH up on C5; with explicitH every ring
// carbon also carries its hydrogen on the other side.
Document glucoseHaworth(bool beta, bool explicitH)
{
    // The ring atoms are indices 0 to 5, and c2 to c3 is the bold front edge. both adds a
    // substituent 10 units up (dy < 0) or down; with explicitH, an H goes opposite it. Beta puts
    // the C1 oxygen up, on the same side as C5's CH2OH.
    Document d;
    const int c1 = d.addAtom(QPointF(24, 0), 6);
    const int c2 = d.addAtom(QPointF(12, 6), 6);
    const int c3 = d.addAtom(QPointF(-12, 6), 6);
    const int c4 = d.addAtom(QPointF(-24, 0), 6);
    const int c5 = d.addAtom(QPointF(-12, -6), 6);
    const int o5 = d.addAtom(QPointF(12, -6), 8);
    addBond(d, c1, c2);
    addBond(d, c2, c3, 1, BondStereo::Bold);
    addBond(d, c3, c4);
    addBond(d, c4, c5);
    addBond(d, c5, o5);
    addBond(d, o5, c1);
    const auto substituent = [&d](int at, double dy, int z) {
        const int s = d.addAtom(d.atoms[at].pos + QPointF(0, dy), z);
        addBond(d, at, s);
        return s;
    };
    const auto both = [&](int at, double dy, int z) {
        const int s = substituent(at, dy, z);
        if (explicitH)
            substituent(at, -dy, 1);
        return s;
    };
    both(c1, beta ? -10 : 10, 8);
    both(c2, 10, 8);
    both(c3, -10, 8);
    both(c4, 10, 8);
    const int c6 = both(c5, -10, 6);
    const int o6 = d.addAtom(d.atoms[c6].pos + QPointF(-8, -8), 8);
    addBond(d, c6, o6);
    return d;
}

// Labels are compared in the order they are returned: C1 is R for beta and S for alpha, and C2 to
// C5 read R, S, S, R. Explicit hydrogens must not change any label.
TEST(Haworth, GlucoseGivesItsRingConfigurations)
{
    for (auto [beta, explicitH] :
         {std::pair(true, false), std::pair(false, false), std::pair(true, true), std::pair(false, true)}) {
        SCOPED_TRACE(std::string(beta ? "beta" : "alpha") + (explicitH ? " with hydrogens" : ""));
        const auto labels = chem::stereoLabels(glucoseHaworth(beta, explicitH));
        std::vector<std::pair<int, QString>> got;
        for (const auto& l : labels)
            got.emplace_back(l.atom, l.label);
        const std::vector<std::pair<int, QString>> expected = {
            {0, beta ? "R" : "S"}, {1, "R"}, {2, "S"}, {3, "S"}, {4, "R"}};
        EXPECT_EQ(got, expected);
    }
}

} // namespace
