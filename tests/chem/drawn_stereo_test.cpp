/*
 * Checks that stereo survives every output of a drawing built from SMILES, and tests how stereo
 * that a drawing leaves undecided is detected. The parameterised test draws each SMILES and
 * compares its SMILES, the toolkit's and the program's readings of its MOL block, CDXML and CDX
 * round trips and a 2D cleanup against the canonical SMILES of the parsed molecule. It also checks
 * that wavy bonds appear exactly for the open cases. The unit tests place atoms at chosen angles
 * with at() and check whether undecidedStereo flags a centre or double bond and whether
 * rewedgeUndecidedCentres clears it.
 */
#include "chem/drawn_stereo.h"

#include "chem/cdxml_reader.h"
#include "chem/cdxml_writer.h"
#include "chem/cleanup.h"
#include "chem/conversion.h"
#include "chem/formats.h"
#include "support/positioned_molecule.h"
#include "support/test_names.h"

#include <GraphMol/Conformer.h>
#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/FileParsers/MolFileStereochem.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

struct StereoCase {
    const char* name;
    const char* smiles;
    // Whether a double bond is left open, which the drawing says with a wavy bond.
    bool open;
};

std::string smilesOf(const Result<Document>& drawing)
{
    // A failed drawing yields its reason in parentheses, so a mismatch shows why instead of an
    // empty string.
    return drawing ? chem::toSmiles(*drawing).value_or(std::string()) : "(" + drawing.reason() + ")";
}

class StereoAsDrawn : public testing::TestWithParam<StereoCase> {};

// Every output of the drawing reads back as the molecule the SMILES gives, stereo and all: open double bonds
// of large rings stay open, given ones keep their configuration, and centres whose layout is degenerate are
// wedged or laid out so that the rounding of each format keeps them.
TEST_P(StereoAsDrawn, InEveryOutput)
{
    const StereoCase& c = GetParam();
    const std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(c.smiles));
    // The reference is the canonical SMILES of the parsed molecule, stereo included.
    const std::string wanted = canonicalSmiles(*mol);
    const Result<Document> drawing = chem::fromSmiles(c.smiles);
    ASSERT_TRUE(drawing) << drawing.reason();

    EXPECT_EQ(chem::toSmiles(*drawing).value_or(""), wanted);
    // Each comparison goes through a different writer and reader, so a configuration lost to one
    // format's rounding fails in that comparison alone.
    const std::string molBlock = chem::toMolBlock(*drawing, false).value_or("");
    const std::unique_ptr<RDKit::RWMol> read(RDKit::MolBlockToMol(molBlock));
    ASSERT_TRUE(read) << molBlock;
    EXPECT_EQ(canonicalSmiles(*read), wanted) << "the toolkit's reading of\n" << molBlock;
    EXPECT_EQ(smilesOf(chem::fromMolBlock(molBlock)), wanted);
    EXPECT_EQ(smilesOf(chem::fromChemDraw(chem::toCdxml(*drawing).value_or(QByteArray()))), wanted);
    EXPECT_EQ(smilesOf(chem::fromChemDraw(chem::toCdx(*drawing).value_or(QByteArray()))), wanted);
    EXPECT_EQ(chem::toSmiles(chem::clean2D(*drawing, {})).value_or(""), wanted);

    // Wavy bonds must appear when the case is open and only then.
    int wavy = 0;
    for (const Bond& bond : drawing->bonds)
        wavy += bond.stereo == BondStereo::Wavy;
    EXPECT_EQ(wavy > 0, c.open);
}

// Rings of 8 and more carry open, E and Z double bonds; the ring of 7 has no E or Z to draw, and
// the last two molecules have centres whose layout is degenerate.
INSTANTIATE_TEST_SUITE_P(
    Molecules, StereoAsDrawn,
    testing::Values(StereoCase{"open C=C in a ring of 8", "C1=CCCCCCC1", true},
                    StereoCase{"open C=C in a ring of 10", "C1=CCCCCCCCC1", true},
                    StereoCase{"open C=C in a ring of 12", "C1=CCCCCCCCCCC1", true},
                    StereoCase{"open C=C in a ring of 20", "C1=CCCCCCCCCCCCCCCCCCC1", true},
                    StereoCase{"open C=N in a ring of 8", "C1=NCCCCCCC1", true},
                    StereoCase{"open C=N in a ring of 10", "C1CCCN=CCCCC1", true},
                    StereoCase{"open C=N in a ring of 12", "OC1=NCCCCCCCCCC1", true},
                    StereoCase{"open C=N in a ring of 20", "C1=NCCCCCCCCCCCCCCCCCC1", true},
                    StereoCase{"Z C=C in a ring of 8", "C/1=C/CCCCCC1", false},
                    StereoCase{"E C=C in a ring of 10", "C/1=C\\CCCCCCCC1", false},
                    StereoCase{"Z C=C in a ring of 10", "C/1=C/CCCCCCCC1", false},
                    StereoCase{"E C=N in a ring of 12", "C/1=N\\CCCCCCCCCC1", false},
                    StereoCase{"Z C=N in a ring of 12", "C/1=N/CCCCCCCCCC1", false},
                    StereoCase{"E C=C in a ring of 20", "C/1=C\\CCCCCCCCCCCCCCCCCC1", false},
                    StereoCase{"E C=C in a ring of 40", "C/1=C\\CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC1", false},
                    StereoCase{"Z C=C in a ring of 40", "C/1=C/CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC1", false},
                    StereoCase{"no E or Z in a ring of 7", "C1=CCCCCC1", false},
                    StereoCase{"given chain bond beside an open ring bond", "C/C=C/C1=CCCCCCCCC1", true},
                    StereoCase{"open chain bond beside an open ring bond", "CC=CC1=CCCCCCC1", true},
                    StereoCase{"centre whose neighbours the toolkit lays on one point",
                               "C[C@]12CC[C@@]3(C[C@@H]1C)[C@H]1CC4=C5C(O[C@@H]2[C@@]35CCN1C)=CC=C4", false},
                    StereoCase{"centre with two opposite neighbours",
                               "O[C@@H]1C[C@@H](O)[C@]2(CS[C@](O)([C@@H]1O2)C)C", false}),
    NamedCase());

RDGeom::Point3D at(double degrees)
{
    // Point 1.5 units from the origin at the given angle in degrees; at(0) is (1.5, 0, 0).
    return RDGeom::Point3D(1.5 * std::cos(degrees * M_PI / 180), 1.5 * std::sin(degrees * M_PI / 180), 0);
}

// The centre N[C@H](O)F, atom 1, with its neighbours at the given angles and a wedge to the neighbour given.
std::unique_ptr<RDKit::RWMol> centre(double n, double o, double f, unsigned wedged)
{
    // Atom 1 sits at the origin with N, O and F at the given angles. DetermineBondWedgeState picks
    // the direction for that bond from atom 1's chirality and the positions. The bond is then
    // turned to begin at atom 1, setting the end first so that the old begin is read before it is
    // overwritten.
    auto mol = withPositions("N[C@H](O)F", {at(n), RDGeom::Point3D(0, 0, 0), at(o), at(f)});
    RDKit::Bond* bond = mol->getBondBetweenAtoms(1, wedged);
    bond->setBondDir(RDKit::DetermineBondWedgeState(bond, 1, &mol->getConformer()));
    if (bond->getBeginAtomIdx() != 1) {
        bond->setEndAtomIdx(bond->getBeginAtomIdx());
        bond->setBeginAtomIdx(1);
    }
    return mol;
}

unsigned wedgedNeighbour(const RDKit::ROMol& mol)
{
    // End atom of the first wedged or hashed bond, or 1, the centre itself, when no bond has one.
    for (const RDKit::Bond* bond : mol.bonds()) {
        if (bond->getBondDir() == RDKit::Bond::BEGINWEDGE || bond->getBondDir() == RDKit::Bond::BEGINDASH)
            return bond->getEndAtomIdx();
    }
    return 1;
}

// A wedge against two bonds in one line leaves its centre to the rounding; a wedge on one of the two decides
// it.
TEST(UndecidedStereo, WedgeAgainstTwoOppositeBonds)
{
    // N at 0 and F at 180 degrees lie in one line through the centre and the wedge goes to O
    // between them, so the centre is flagged; after rewedging the wedge is no longer on O.
    auto mol = centre(0, 90, 180, 2);
    EXPECT_EQ(chem::undecidedStereo(*mol), 1);
    chem::rewedgeUndecidedCentres(*mol);
    EXPECT_EQ(chem::undecidedStereo(*mol), 0);
    EXPECT_NE(wedgedNeighbour(*mol), 2u);
    EXPECT_EQ(chem::undecidedStereo(*centre(0, 90, 180, 0)), 0) << "a wedge on one of the two decides";
    // Neighbours 120 degrees apart leave nothing to the rounding.
    EXPECT_EQ(chem::undecidedStereo(*centre(0, 120, 240, 2)), 0);
}

TEST(UndecidedStereo, NeighboursOnOnePoint)
{
    // N and O both at 0 degrees share one point.
    EXPECT_EQ(chem::undecidedStereo(*centre(0, 0, 120, 3)), 1);
    auto onCentre = centre(0, 120, 240, 2);
    // N moved to 0.01 units from the centre almost sits on it.
    onCentre->getConformer().setAtomPos(0, RDGeom::Point3D(0.01, 0, 0));
    EXPECT_EQ(chem::undecidedStereo(*onCentre), 1);
}

// F/C=C/F with its fluorines at the given angles from the bond's line at each end.
std::unique_ptr<RDKit::RWMol> difluoroethene(const char* smiles, double first, double second)
{
    // Atoms are F 0, C 1 at the origin, C 2 at (1.5, 0) and F 3. With first = 60 the first F is at
    // 120 degrees, and second = -60 puts the last F across the bond from it, which draws trans.
    const RDGeom::Point3D end(1.5, 0, 0);
    return withPositions(smiles, {at(180 - first), RDGeom::Point3D(0, 0, 0), end, end + at(second)});
}

TEST(UndecidedStereo, DoubleBondNeighbours)
{
    EXPECT_EQ(chem::undecidedStereo(*difluoroethene("F/C=C/F", 60, -60)), 0);
    EXPECT_EQ(chem::undecidedStereo(*difluoroethene("F/C=C/F", 60, 60)), 1) << "drawn Z";
    // F/C=C\F is Z, so the same cis drawing matches it.
    EXPECT_EQ(chem::undecidedStereo(*difluoroethene("F/C=C\\F", 60, 60)), 0);
    EXPECT_EQ(chem::undecidedStereo(*difluoroethene("F/C=C/F", 60, 0.5)), 1) << "in line with the bond";
    // Without a configuration, a neighbour in line with the bond is not flagged.
    EXPECT_EQ(chem::undecidedStereo(*difluoroethene("FC=CF", 60, 0)), 0) << "no configuration to decide";
}

} // namespace
