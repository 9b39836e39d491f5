/*
 * Tests for clean2D, addHydrogens and removeHydrogens, using drawings that are built by hand or
 * parsed from SMILES and then deliberately distorted. Clean2D is given the drawing and a list of
 * atom indices: an empty list lays out every molecule, and otherwise only the molecules holding a
 * listed atom are laid out. The tests check that each molecule keeps its centroid, that bonds come
 * out at a mean of 14.4, that molecules left alone keep their exact positions and come first in
 * the bond list, and that drawing-only bonds, styles, labels and stereo survive. AddHydrogens and
 * removeHydrogens are checked as inverses on plain atoms.
 */
#include "chem/cleanup.h"

#include "chem/conversion.h"
#include "chem/formats.h"

#include <GraphMol/CoordGen.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>
#include <memory>

namespace {

// A molecule of a SMILES, squashed and moved so that a fresh layout visibly changes it.
Document distorted(const std::string& smiles, QPointF offset)
{
    // Stretches x by 1.7 and squashes y to 0.4, so a horizontal bond of length L becomes 1.7 L and
    // bond lengths no longer agree.
    Document doc = *chem::fromSmiles(smiles);
    for (Atom& atom : doc.atoms)
        atom.pos = QPointF(atom.pos.x() * 1.7, atom.pos.y() * 0.4) + offset;
    return doc;
}

// Mean position of count atoms starting at first; count must be above zero.
QPointF centroid(const Document& doc, int first, int count)
{
    QPointF sum;
    for (int i = first; i < first + count; ++i)
        sum += doc.atoms[i].pos;
    return sum / count;
}

// Averages the drawn bond lengths; with no bonds this is 0/0.0, which gives NaN.
double meanBond(const Document& doc)
{
    double sum = 0;
    for (const Bond& bond : doc.bonds)
        sum += QLineF(doc.atoms[bond.a].pos, doc.atoms[bond.b].pos).length();
    return sum / double(doc.bonds.size());
}

// Compares every bond field that these tests set.
bool sameBond(const Bond& x, const Bond& y)
{
    return x.a == y.a && x.b == y.b && x.order == y.order && x.stereo == y.stereo &&
           x.position == y.position && x.color == y.color;
}

// Ethanol followed by cyclohexanol, both distorted.
Document twoMolecules()
{
    // Ethanol takes atoms 0 to 2 and bonds 0 to 1. Cyclohexanol takes atoms 3 to 9 and bonds 2 to
    // 8: seven atoms and seven bonds, six in the ring.
    Document doc = distorted("CCO", {-50, 10});
    doc.append(distorted("OC1CCCCC1", {60, -20}), {});
    return doc;
}

TEST(Clean2D, LaysOutEveryMoleculeWhereItWas)
{
    const Document doc = twoMolecules();
    const Document clean = chem::clean2D(doc, {});
    ASSERT_EQ(clean.atoms.size(), doc.atoms.size());
    ASSERT_EQ(clean.bonds.size(), doc.bonds.size());
    // The pairs (0,3) and (3,7) are the ethanol and cyclohexanol atom ranges.
    for (const auto& [first, count] : {std::pair{0, 3}, std::pair{3, 7}}) {
        const QPointF before = centroid(doc, first, count), after = centroid(clean, first, count);
        EXPECT_NEAR(after.x(), before.x(), 1e-9);
        EXPECT_NEAR(after.y(), before.y(), 1e-9);
    }
    EXPECT_NEAR(meanBond(clean), 14.4, 1e-6);
    // Guards that the distortion moved the mean bond length by more than 1 from 14.4, so the check
    // above is not trivial.
    EXPECT_GT(std::abs(meanBond(doc) - 14.4), 1);
    EXPECT_EQ(chem::toSmiles(clean), chem::toSmiles(doc));
}

TEST(Clean2D, LeavesUnchosenMoleculesExactlyAsTheyWere)
{
    Document doc = twoMolecules();
    doc.bonds[0].color = QColor(Qt::red);
    // Choosing atom 5, a ring carbon, selects all of cyclohexanol and leaves ethanol untouched,
    // including its red bond.
    const Document clean = chem::clean2D(doc, {5});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(clean.atoms[i].pos, doc.atoms[i].pos);
    // The untouched molecule's bonds come first, unchanged.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(sameBond(clean.bonds[i], doc.bonds[i])) << i;
    EXPECT_NE(clean.atoms[5].pos, doc.atoms[5].pos);
    const QPointF before = centroid(doc, 3, 7), after = centroid(clean, 3, 7);
    EXPECT_NEAR(after.x(), before.x(), 1e-9);
    EXPECT_NEAR(after.y(), before.y(), 1e-9);
}

TEST(Clean2D, IndicesNamingNoAtomChooseNothing)
{
    const Document doc = twoMolecules();
    // Compares the whole JSON: with nothing chosen, not even styles or order may change.
    EXPECT_EQ(chem::clean2D(doc, {1000, -1}).toJson(), doc.toJson());
}

TEST(Clean2D, ChosenMoleculesComeAfterTheUntouchedOnes)
{
    // The first molecule is chosen, so its bonds follow those of the second.
    const Document doc = twoMolecules();
    const Document clean = chem::clean2D(doc, {0});
    ASSERT_EQ(clean.bonds.size(), doc.bonds.size());
    // The seven cyclohexanol bonds, written as doc bonds 2 to 8, now come first as bonds 0 to 6.
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(sameBond(clean.bonds[i], doc.bonds[i + 2])) << i;
    // Ethanol's two bonds come last and still join atoms below 3, so atom indices are not
    // reordered.
    for (int i = 7; i < 9; ++i)
        EXPECT_LT(clean.bonds[i].a, 3);
}

TEST(Clean2D, KeepsDrawingOnlyBondsAndDrawnStyles)
{
    // Butane with a red first bond, a bold middle bond, a left-placed double bond at the end, and an
    // interaction bond from the last carbon to a metal.
    Document doc = distorted("CCC=C", {});
    // Copper becomes atom 4, after the four butene carbons. The interaction bond from carbon 3 is
    // its only link.
    const int metal = doc.addAtom({40, 40}, 29);
    doc.bonds[0].color = QColor(Qt::red);
    doc.bonds[1].stereo = BondStereo::Bold;
    doc.bonds[2].position = BondPosition::Left;
    Bond interaction{3, metal, 1, BondStereo::Interaction, BondPosition::Auto, QColor(Qt::blue)};
    doc.bonds.push_back(interaction);
    doc.atoms[0].map = 4;
    doc.atoms[0].color = QColor(Qt::green);

    const Document clean = chem::clean2D(doc, {});
    ASSERT_EQ(clean.bonds.size(), doc.bonds.size());
    EXPECT_TRUE(sameBond(clean.bonds.back(), interaction));
    int bold = 0;
    for (const Bond& bond : clean.bonds) {
        if (bond.stereo != BondStereo::Interaction) {
            // Chemical bonds lose their colour, so the red bond 0 comes back with an invalid
            // colour. The interaction bond keeps its blue, as checked above.
            EXPECT_FALSE(bond.color.isValid());
        }
        bold += bond.stereo == BondStereo::Bold;
        if (bond.order == 2) {
            EXPECT_EQ(bond.position, BondPosition::Left);
        }
    }
    EXPECT_EQ(bold, 1);
    EXPECT_EQ(clean.atoms[0].map, 4);
    EXPECT_EQ(clean.atoms[0].color, QColor(Qt::green));
    // The metal reaches the molecule only through the drawing-only bond, so it is a separate fragment
    // laid out with the butene.
    EXPECT_NEAR(centroid(clean, 0, 5).x(), centroid(doc, 0, 5).x(), 1e-9);
}

TEST(Clean2D, AnInteractionOverABondDoesNotHideIt)
{
    // The interaction bond comes first between the same two atoms as a double bond.
    Document doc = distorted("C=CC", {});
    // Inserting at the front shifts the real bonds up by one. After the clean-up, the interaction
    // bond is expected last.
    doc.bonds.insert(doc.bonds.begin(), Bond{0, 1, 1, BondStereo::Interaction});
    const Document clean = chem::clean2D(doc, {});
    ASSERT_EQ(clean.bonds.size(), doc.bonds.size());
    EXPECT_EQ(chem::toSmiles(clean), chem::toSmiles(doc));
    EXPECT_EQ(clean.bonds.back().stereo, BondStereo::Interaction);
}

TEST(Clean2D, LabelledAtomsStayOneAtom)
{
    Document doc;
    doc.addAtom({0, 0}, 6);
    doc.addAtom({30, 3}, 8);
    doc.atoms[1].label = "OMe";
    doc.bonds.push_back(Bond{0, 1});
    const Document clean = chem::clean2D(doc, {});
    ASSERT_EQ(clean.atoms.size(), 2u);
    EXPECT_EQ(clean.atoms[1].label, "OMe");
    // The label stays one atom rather than expanding, and its distance of about 30.15 becomes the
    // bond length of 14.4.
    EXPECT_NEAR(QLineF(clean.atoms[0].pos, clean.atoms[1].pos).length(), 14.4, 1e-9);
}

TEST(Clean2D, LaysOutAMoleculeThatFailsSanitisation)
{
    // A carbon with five neighbours, all crowded onto a line.
    Document doc;
    doc.addAtom({0, 0}, 6);
    for (int i = 1; i <= 5; ++i) {
        // Neighbours 3, 6, 9, 12 and 15 units along one line. After the clean-up, each must end up
        // more than 5 from the centre carbon.
        doc.addAtom({3.0 * i, 0}, 6);
        doc.bonds.push_back(Bond{0, i});
    }
    const Document clean = chem::clean2D(doc, {});
    ASSERT_EQ(clean.atoms.size(), 6u);
    for (int i = 1; i <= 5; ++i)
        EXPECT_GT(QLineF(clean.atoms[0].pos, clean.atoms[i].pos).length(), 5) << i;
}

TEST(Clean2D, RedrawsWedgesFromThePerceivedStereo)
{
    Document doc = *chem::fromSmiles("C[C@H](O)CC");
    const std::string smiles = chem::toSmiles(doc).value();
    for (Atom& atom : doc.atoms)
        atom.pos *= 1.3;
    const Document clean = chem::clean2D(doc, {});
    EXPECT_EQ(chem::toSmiles(clean), smiles);
}

// The toolkit's layout draws the trans ring double bond of this macrolactone cis; the clean-up keeps it
// trans.
TEST(Clean2D, KeepsTheDoubleBondStereoOfMacrocycles)
{
    const std::string smiles = "OC1=CC(O)=C2C(CC(=O)CCCC\\C=C\\CCOC2=O)=C1Cl";
    std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(smiles));
    const std::string written = RDKit::MolToSmiles(*mol);
    RDKit::CoordGen::addCoords(*mol);
    const Document doc = documentFromMol(*mol, 0);
    // Requires the conversion to keep the SMILES first, so that a failure at the next check lies
    // in clean2D.
    ASSERT_EQ(chem::toSmiles(doc), written);
    EXPECT_EQ(chem::toSmiles(chem::clean2D(doc, {})), written);
}

// A molecule above the size limit of the chemistry outputs stays as drawn; the others are laid out.
TEST(Clean2D, LeavesMoleculesAboveTheSizeLimitAsDrawn)
{
    Document doc = distorted("CCO", {0, 0});
    const int first = int(doc.atoms.size());
    // Runs i from 0 to maxMoleculeAtoms inclusive, so the chain has maxMoleculeAtoms + 1 carbons,
    // one above the limit.
    for (int i = 0; i <= chem::maxMoleculeAtoms; ++i) {
        doc.addAtom(QPointF(14.4 * i, 100), 6);
        if (i > 0)
            doc.bonds.push_back(Bond{first + i - 1, first + i});
    }
    const Document clean = chem::clean2D(doc, {});
    for (int i = first; i < int(doc.atoms.size()); ++i)
        ASSERT_EQ(clean.atoms[i].pos, doc.atoms[i].pos) << i;
    // Ethanol, which is below the limit, is still laid out.
    EXPECT_NE(clean.atoms[0].pos, doc.atoms[0].pos);
}

TEST(AddHydrogens, DrawsEveryImplicitHydrogenOfUnlabelledAtoms)
{
    Document ethane;
    ethane.addAtom({0, 0}, 6);
    ethane.addAtom({14.4, 0}, 6);
    ethane.bonds.push_back(Bond{0, 1});
    const Document full = chem::addHydrogens(ethane);
    // Two carbons plus three hydrogens each gives 8 atoms; the C–C bond plus six C–H bonds gives
    // 7.
    ASSERT_EQ(full.atoms.size(), 8u);
    ASSERT_EQ(full.bonds.size(), 7u);
    for (int h = 2; h < 8; ++h) {
        EXPECT_EQ(full.atoms[h].z, 1);
        const std::vector<int> next = full.neighbors(h);
        ASSERT_EQ(next.size(), 1u);
        EXPECT_LT(next[0], 2);
        const Bond& bond = full.bonds[full.bondBetween(h, next[0])];
        EXPECT_EQ(bond.order, 1);
        // Each new bond starts at the heavy atom.
        EXPECT_EQ(bond.a, next[0]);
        EXPECT_GT(QLineF(full.atoms[h].pos, full.atoms[next[0]].pos).length(), 1);
    }
    // Three hydrogens and the other carbon.
    EXPECT_EQ(full.neighbors(0).size(), 4u);

    // Removing them again gives back the drawing.
    EXPECT_EQ(chem::removeHydrogens(full).toJson(), ethane.toJson());
}

TEST(AddHydrogens, SkipsLabelledAtomsAndTheirGroups)
{
    Document doc;
    doc.addAtom({0, 0}, 6);
    doc.addAtom({14.4, 0}, 8);
    doc.atoms[1].label = "OMe";
    doc.bonds.push_back(Bond{0, 1});
    const Document full = chem::addHydrogens(doc);
    EXPECT_EQ(full.atoms.size(), 5u); // the methyl carbon's three only
    EXPECT_EQ(full.neighbors(1).size(), 1u);

    // An empty drawing stays empty.
    EXPECT_TRUE(chem::addHydrogens(Document()).atoms.empty());
}

TEST(RemoveHydrogens, RemovesOnlyPlainTerminalHydrogens)
{
    Document doc;
    const int carbon = doc.addAtom({0, 0}, 6);
    const auto hydrogen = [&](QPointF p, BondStereo stereo) {
        const int h = doc.addAtom(p, 1);
        doc.bonds.push_back(Bond{carbon, h, 1, stereo});
        return h;
    };
    const int plain = hydrogen({10, 0}, BondStereo::None);
    hydrogen({-10, 0}, BondStereo::Wedge);
    hydrogen({0, 10}, BondStereo::Hash);
    doc.atoms[hydrogen({0, -10}, BondStereo::None)].charge = 1;
    doc.atoms[hydrogen({7, 7}, BondStereo::None)].label = "D";
    const int bridging = hydrogen({-7, 7}, BondStereo::None);
    const int other = doc.addAtom({-14, 14}, 6);
    doc.bonds.push_back(Bond{bridging, other});
    const int h1 = doc.addAtom({50, 0}, 1);
    const int h2 = doc.addAtom({60, 0}, 1);
    doc.bonds.push_back(Bond{h1, h2});
    const int bold = hydrogen({-7, -7}, BondStereo::Bold); // a plain hydrogen too

    const Document bare = chem::removeHydrogens(doc);
    // Only the plain hydrogen and the bold one go. The wedged, hashed, charged, D-labelled,
    // bridging and H–H hydrogens stay, so the 9 hydrogens drop to 7.
    ASSERT_EQ(bare.atoms.size(), doc.atoms.size() - 2);
    EXPECT_EQ(bare.bonds.size(), doc.bonds.size() - 2);
    // Everything after the removed plain hydrogen moves down by one.
    EXPECT_EQ(bare.atoms[plain].pos, doc.atoms[plain + 1].pos);
    // Bold was the last atom and is removed, so the new last atom is h2, the one just before it.
    EXPECT_EQ(bare.atoms.back().pos, doc.atoms[bold - 1].pos);
    int hydrogens = 0;
    for (const Atom& atom : bare.atoms)
        hydrogens += atom.z == 1;
    EXPECT_EQ(hydrogens, 7);
}

} // namespace
