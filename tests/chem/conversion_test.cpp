/*
 * Checks the conversions between toolkit molecules and drawing documents, and the layout and
 * preparation steps around them. documentFromMol turns conformer coordinates into points with y
 * negated and depth dropped, scaled by its second argument or, when that is 0, by the mean bond
 * length. moleculeFromDocument inverts that scale and maps labels, orders and bond styles back
 * onto atoms and bonds. standardLayout2D is judged by passing its coordinates through a document
 * and prepareMolecule, which perceives stereo, aromaticity and rings from the drawn geometry. The
 * last table runs boundedMolecule and drawnMolecule over SMILES and MOL input and expects one
 * failure reason, or none, for each.
 */
#include "chem/conversion.h"

#include "chem/components.h"
#include "chem/projections.h"
#include "support/positioned_molecule.h"
#include "support/test_names.h"

#include <GraphMol/Conformer.h>
#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>
#include <memory>

namespace {

// Builds a straight carbon chain with atoms 14.4 points apart along x and consecutive bonds with
// default fields; chain(3) gives atoms 0, 1, 2 with bonds 0-1 and 1-2.
Document chain(int atoms)
{
    Document d;
    for (int i = 0; i < atoms; ++i)
        d.addAtom(QPointF(14.4 * i, 0), 6);
    for (int i = 1; i < atoms; ++i)
        d.bonds.push_back(Bond{i - 1, i});
    return d;
}

// With a nonzero second argument that argument is the factor: (1, 2, 5) times 2.5 is (2.5, 5), y
// negated to -5 and the depth 5 dropped; (3, -1, 0) gives (7.5, 2.5).
TEST(DocumentFromMol, AppliesTheUnitRuleWithYTurnedDown)
{
    auto mol = withPositions("CCO", {{0, 0, 0}, {1, 2, 5}, {3, -1, 0}});
    const Document d = documentFromMol(*mol, 2.5);
    ASSERT_EQ(d.atoms.size(), 3u);
    EXPECT_EQ(d.atoms[1].pos, QPointF(2.5, -5));
    EXPECT_EQ(d.atoms[2].pos, QPointF(7.5, 2.5));
    EXPECT_EQ(d.atoms[2].z, 8);
    ASSERT_EQ(d.bonds.size(), 2u);
    EXPECT_EQ(d.bonds[1].a, 1);
    EXPECT_EQ(d.bonds[1].b, 2);
    // A molecule brings only atoms and bonds, so the other parts of the document stay empty.
    EXPECT_TRUE(d.arrows.empty() && d.texts.empty() && d.style.isEmpty() && d.page.name.isEmpty());
}

TEST(DocumentFromMol, NormalisesTheMeanBondIncludingDepth)
{
    // Bond lengths 1 and 3 (the second one in depth only): mean 2 toolkit units becomes 14.4 points.
    auto mol = withPositions("CCC", {{0, 0, 0}, {1, 0, 0}, {1, 0, 3}});
    // A second argument of 0 gives the factor 14.4 / 2 = 7.2 per toolkit unit, so atom 1 at x = 1
    // lands on 7.2.
    const Document d = documentFromMol(*mol, 0);
    EXPECT_DOUBLE_EQ(d.atoms[1].pos.x(), 7.2);
    EXPECT_EQ(d.atoms[2].pos, d.atoms[1].pos) << "depth is dropped";
}

// With no bond, or only bonds of length zero, the mean cannot set the scale and 9.6 points per
// unit is used: (1, 1) gives (9.6, -9.6) and (2, 0.5) gives (19.2, -4.8).
TEST(DocumentFromMol, FallsBackToTheFixedFactorWithoutBondLength)
{
    auto single = withPositions("[Na+]", {{1, 1, 0}});
    EXPECT_EQ(documentFromMol(*single, 0).atoms[0].pos, QPointF(9.6, -9.6));
    auto collapsed = withPositions("CC", {{2, 0.5, 0}, {2, 0.5, 0}});
    const Document d = documentFromMol(*collapsed, 0);
    EXPECT_EQ(d.atoms[0].pos, QPointF(19.2, -4.8));
    EXPECT_EQ(d.atoms[1].pos, d.atoms[0].pos);
}

TEST(DocumentFromMol, KekulisesAromaticRingsInPlace)
{
    // Six atoms at the origin are enough, since only the bond orders are checked.
    auto mol = withPositions("c1ccccc1", std::vector<RDGeom::Point3D>(6));
    const Document d = documentFromMol(*mol, 9.6);
    int doubles = 0;
    for (const Bond& b : d.bonds)
        doubles += b.order == 2;
    EXPECT_EQ(doubles, 3);
    // The caller's molecule is kekulised itself: its first bond has lost its aromatic flag.
    EXPECT_FALSE(mol->getBondWithIdx(0)->getIsAromatic());
}

TEST(DocumentFromMol, KeepsAnAromaticRingWithoutKekuleFormAsSingleBonds)
{
    // Unsanitised parsing keeps a five-membered aromatic ring that has no Kekulé form. The
    // property cache is filled without strict checks, and a zero conformer is added so
    // documentFromMol has positions to read.
    RDKit::SmilesParserParams params;
    params.sanitize = false;
    std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol("c1cccc1", params));
    mol->updatePropertyCache(false);
    mol->addConformer(new RDKit::Conformer(mol->getNumAtoms()), true);
    const Document d = documentFromMol(*mol, 9.6);
    ASSERT_EQ(d.bonds.size(), 5u);
    // With no Kekulé form available, each aromatic bond comes out as order 1.
    for (const Bond& b : d.bonds)
        EXPECT_EQ(b.order, 1);
}

TEST(DocumentFromMol, CarriesChargeMapRadicalsAndPseudoLabels)
{
    // Six disconnected atoms, one per case: a charged mapped nitrogen, a methyl radical, three
    // dummies and a carbon.
    auto mol = withPositions("[NH4+:7].[CH3].*.*.*.C", std::vector<RDGeom::Point3D>(6));
    mol->getAtomWithIdx(1)->setNumRadicalElectrons(3);
    mol->getAtomWithIdx(2)->setProp("_MolFileRLabel", 2u);
    mol->getAtomWithIdx(3)->setProp("molFileAlias", std::string("Ar\xc2\xb2"));
    mol->getAtomWithIdx(3)->setProp("_MolFileRLabel", 5u); // the alias wins
    mol->getAtomWithIdx(5)->setProp("molFileAlias", std::string("Me"));
    const Document d = documentFromMol(*mol, 9.6);
    EXPECT_EQ(d.atoms[0].charge, 1);
    EXPECT_EQ(d.atoms[0].map, 7);
    // Three radical electrons are carried as 2, and an atom with no map number gets map 0.
    EXPECT_EQ(d.atoms[1].radicals, 2);
    EXPECT_EQ(d.atoms[1].map, 0);
    // An R-group number becomes R followed by the number. A dummy with neither alias nor R-group
    // keeps an empty label and atomic number 0.
    EXPECT_EQ(d.atoms[2].label, "R2");
    EXPECT_EQ(d.atoms[3].label, QString::fromUtf8("Ar\xc2\xb2"));
    EXPECT_EQ(d.atoms[4].label, "");
    EXPECT_EQ(d.atoms[4].z, 0);
    EXPECT_EQ(d.atoms[5].label, "") << "an alias on a real element is not a label";
}

TEST(DocumentFromMol, TurnsBondDirectionsIntoStereo)
{
    auto mol = withPositions("CC(C)(C)CC", std::vector<RDGeom::Point3D>(6));
    // Begin wedge maps to Wedge, begin dash to Hash and unknown to Wavy; ENDUPRIGHT has no drawn
    // style and gives None.
    mol->getBondWithIdx(0)->setBondDir(RDKit::Bond::BEGINWEDGE);
    mol->getBondWithIdx(1)->setBondDir(RDKit::Bond::BEGINDASH);
    mol->getBondWithIdx(2)->setBondDir(RDKit::Bond::UNKNOWN);
    mol->getBondWithIdx(3)->setBondDir(RDKit::Bond::ENDUPRIGHT);
    const Document d = documentFromMol(*mol, 9.6);
    EXPECT_EQ(d.bonds[0].stereo, BondStereo::Wedge);
    EXPECT_EQ(d.bonds[1].stereo, BondStereo::Hash);
    EXPECT_EQ(d.bonds[2].stereo, BondStereo::Wavy);
    EXPECT_EQ(d.bonds[3].stereo, BondStereo::None);
}

// E/Z of each double bond of mol as a drawing of its conformer says it.
std::vector<RDKit::Bond::BondStereo> drawnStereo(const RDKit::RWMol& mol)
{
    // Works on a copy because documentFromMol kekulises the molecule it is given. The conformer
    // becomes a document at mean-bond scale and then a molecule without expanded groups.
    // prepareMolecule then perceives each double bond's E/Z from those 2D points, and the list is
    // in bond-index order, as in stereoOf.
    RDKit::RWMol copy(mol);
    auto drawn = moleculeFromDocument(documentFromMol(copy, 0), false);
    EXPECT_TRUE(prepareMolecule(*drawn, true));
    std::vector<RDKit::Bond::BondStereo> stereo;
    for (const RDKit::Bond* bond : drawn->bonds())
        stereo.push_back(bond->getStereo());
    return stereo;
}

// Stereo of each bond as the molecule itself records it, in bond-index order, for comparison with
// drawnStereo.
std::vector<RDKit::Bond::BondStereo> stereoOf(const RDKit::ROMol& mol)
{
    std::vector<RDKit::Bond::BondStereo> stereo;
    for (const RDKit::Bond* bond : mol.bonds())
        stereo.push_back(bond->getStereo());
    return stereo;
}

// The toolkit's layout draws the trans ring double bond of this macrolactone cis; the standard layout then
// takes CoordGen's.
TEST(StandardLayout2D, HonoursTheDoubleBondStereoOfMacrocycles)
{
    // The trans ring double bond is written with slashes; the toolkit copy is laid out with
    // canonical orientation and its conformers cleared.
    std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol("OC1=CC(O)=C2C(CC(=O)CCCC\\C=C\\CCOC2=O)=C1Cl"));
    RDKit::RWMol toolkit(*mol);
    RDDepict::compute2DCoords(toolkit, nullptr, true, true);
    // Asserting that the toolkit's layout gets the stereo wrong keeps the case meaningful: if the
    // toolkit ever drew it right, the test would fail here instead of passing without exercising
    // the other layout.
    ASSERT_NE(drawnStereo(toolkit), stereoOf(*mol));
    standardLayout2D(*mol);
    EXPECT_EQ(drawnStereo(*mol), stereoOf(*mol));
}

// Where the toolkit's layout draws every double bond as its stereo says, and no open stereocentre as an
// upright cross, it is the standard layout unchanged.
TEST(StandardLayout2D, KeepsTheToolkitLayoutWhereItIsRight)
{
    // Each SMILES has double bonds or a stereocentre that the toolkit already draws as stated, so
    // the layout must match it atom by atom.
    for (const char* smiles :
         {"C/C=C/C(=O)O", "C/C=C\\C(=O)O", "C[C@H](N)C(=O)O", "CC(C)(C)c1ccc[nH]1", "OC1CC/C=C\\CCC1"}) {
        std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(smiles));
        RDKit::RWMol toolkit(*mol);
        RDDepict::compute2DCoords(toolkit, nullptr, true, true);
        standardLayout2D(*mol);
        for (unsigned i = 0; i < mol->getNumAtoms(); ++i) {
            const RDGeom::Point3D d =
                mol->getConformer().getAtomPos(i) - toolkit.getConformer().getAtomPos(i);
            // Exactly zero, not a tolerance: the coordinates must be the toolkit's own.
            EXPECT_EQ(d.length(), 0) << smiles;
        }
    }
}

// Where neither the toolkit's layout nor CoordGen's draws the ring double bonds as stated (E in a ring of 8,
// double bonds close together in a ring too large for CoordGen), the ring is placed to draw them, with its
// bonds of one length and its atoms apart.
TEST(StandardLayout2D, PlacesRingsForTheirStereoWithBondsOfOneLength)
{
    // The last string is one large ring with its stereo double bonds close together at the start.
    for (const char* smiles : {"OC(=O)CC1CC/C=C/CCC1", "C1/C=C/CC/C=C/C1", "C1CCC/C=C/CC12CCC/C=C/CC2",
                               "C/1=C/C=C/C=C\\C=C/CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC1"}) {
        std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(smiles));
        RDKit::RWMol toolkit(*mol);
        RDDepict::compute2DCoords(toolkit, nullptr, true, true);
        // As in the macrocycle test, the case must first fail with the toolkit's layout.
        ASSERT_NE(drawnStereo(toolkit), stereoOf(*mol)) << smiles;
        standardLayout2D(*mol);
        EXPECT_EQ(drawnStereo(*mol), stereoOf(*mol)) << smiles;
        // Scale 0 normalises the mean bond to 14.4 points, so each bond must come within 0.15 of
        // it, and no two atoms may be closer than 0.6 × 14.4 = 8.64 points.
        const Document drawn = documentFromMol(*mol, 0);
        for (const Bond& bond : drawn.bonds)
            EXPECT_NEAR(QLineF(drawn.atoms[bond.a].pos, drawn.atoms[bond.b].pos).length(), 14.4, 0.15)
                << smiles;
        for (std::size_t i = 0; i < drawn.atoms.size(); ++i) {
            for (std::size_t j = i + 1; j < drawn.atoms.size(); ++j)
                EXPECT_GT(QLineF(drawn.atoms[i].pos, drawn.atoms[j].pos).length(), 0.6 * 14.4) << smiles;
        }
    }
}

// An upright cross reads as a Fischer projection, so a stereocentre left open is turned off it; one with a
// configuration keeps its wedge and its place.
TEST(StandardLayout2D, DrawsNoOpenStereocentreAsAnUprightCross)
{
    // No chirality is given, so the centre is open; the toolkit draws its four substituents as an
    // upright cross, which fischerCentres reports as atom 1.
    std::unique_ptr<RDKit::RWMol> open(RDKit::SmilesToMol("FC(Cl)(Br)I"));
    RDKit::RWMol toolkit(*open);
    RDDepict::compute2DCoords(toolkit, nullptr, true, true);
    ASSERT_EQ(chem::fischerCentres(documentFromMol(toolkit, 0)), std::vector<int>{1});
    standardLayout2D(*open);
    const Document drawn = documentFromMol(*open, 0);
    EXPECT_TRUE(chem::fischerCentres(drawn).empty());
    // After the centre is moved off the cross, each bond still measures 14.4 at mean-bond scale
    // within 1e-6, so all bonds are of one length.
    for (const Bond& bond : drawn.bonds)
        EXPECT_NEAR(QLineF(drawn.atoms[bond.a].pos, drawn.atoms[bond.b].pos).length(), 14.4, 1e-6);
}

// The factor 9.6 is divided out and y negated: (9.6, 19.2) becomes (1, -2), and x -4.8 becomes
// -0.5. Converting back at 9.6 returns the drawn point exactly.
TEST(MoleculeFromDocument, InvertsTheUnitRule)
{
    Document d;
    d.addAtom(QPointF(9.6, 19.2), 6);
    d.addAtom(QPointF(-4.8, 0), 8);
    d.bonds.push_back(Bond{0, 1});
    auto mol = moleculeFromDocument(d, true);
    ASSERT_EQ(mol->getNumConformers(), 1u);
    const RDKit::Conformer& conf = mol->getConformer();
    EXPECT_FALSE(conf.is3D());
    EXPECT_DOUBLE_EQ(conf.getAtomPos(0).x, 1);
    EXPECT_DOUBLE_EQ(conf.getAtomPos(0).y, -2);
    EXPECT_DOUBLE_EQ(conf.getAtomPos(1).x, -0.5);
    EXPECT_EQ(documentFromMol(*mol, 9.6).atoms[0].pos, d.atoms[0].pos);
}

// Seven atoms 14.4 apart, all with atomic number 0 until set; atom 6 stays a bare dummy with no
// label.
TEST(MoleculeFromDocument, SetsAtomFields)
{
    Document d;
    for (int i = 0; i < 7; ++i)
        d.addAtom(QPointF(0, 14.4 * i), 0);
    d.atoms[0].z = 7;
    d.atoms[0].charge = 1;
    d.atoms[0].map = 3;
    d.atoms[1].z = 6;
    d.atoms[1].radicals = 1;
    d.atoms[1].label = "R1"; // not a pseudo atom: no R-group
    // Only labels on dummies become R-groups. R12 sets R-group and isotope 12, and R99999999999
    // gives R-group 0. Text with anything else, even a trailing newline after R1, becomes an
    // alias.
    d.atoms[2].label = "R12";
    d.atoms[3].label = "R99999999999";
    d.atoms[4].label = "Polymer \xce\xb1";
    d.atoms[5].label = "R1\n";
    auto mol = moleculeFromDocument(d, false);
    ASSERT_EQ(mol->getNumAtoms(), 7u);
    const RDKit::Atom* n = mol->getAtomWithIdx(0);
    EXPECT_EQ(n->getAtomicNum(), 7);
    EXPECT_EQ(n->getFormalCharge(), 1);
    EXPECT_EQ(n->getProp<int>("molAtomMapNumber"), 3);
    const RDKit::Atom* c = mol->getAtomWithIdx(1);
    EXPECT_EQ(c->getNumRadicalElectrons(), 1u);
    // A real element keeps its R1 label out of the molecule, and an unset map adds no map
    // property.
    EXPECT_FALSE(c->hasProp("molAtomMapNumber"));
    EXPECT_FALSE(c->hasProp("_MolFileRLabel"));
    EXPECT_FALSE(c->hasProp("molFileAlias"));
    EXPECT_EQ(mol->getAtomWithIdx(2)->getProp<unsigned>("_MolFileRLabel"), 12u);
    EXPECT_EQ(mol->getAtomWithIdx(2)->getIsotope(), 12u);
    EXPECT_EQ(mol->getAtomWithIdx(3)->getProp<unsigned>("_MolFileRLabel"), 0u);
    EXPECT_EQ(mol->getAtomWithIdx(4)->getProp<std::string>("molFileAlias"), "Polymer \xce\xb1");
    EXPECT_EQ(mol->getAtomWithIdx(5)->getProp<std::string>("molFileAlias"), "R1\n");
    EXPECT_FALSE(mol->getAtomWithIdx(6)->hasProp("molFileAlias"));
    EXPECT_FALSE(mol->getAtomWithIdx(6)->hasProp("_MolFileRLabel"));
}

// One row of the bond table: the document's order and style go in, then whether the molecule keeps
// the bond and, if so, its type, direction and MDL stereo code.
struct BondCase {
    int order;
    BondStereo stereo;
    bool kept;
    RDKit::Bond::BondType type;
    RDKit::Bond::BondDir dir;
    unsigned mdlCode; // 0: no "_MolFileBondStereo"
};

class MoleculeBond : public ::testing::TestWithParam<BondCase> {};

TEST_P(MoleculeBond, MapsOrderAndStereo)
{
    const BondCase& c = GetParam();
    // Only the second bond, atoms 1 to 2, varies; bond 0-1 stays single, so a dropped bond leaves
    // exactly one bond.
    Document d = chain(3);
    d.bonds[1].order = c.order;
    d.bonds[1].stereo = c.stereo;
    auto mol = moleculeFromDocument(d, true);
    const RDKit::Bond* bond = mol->getBondBetweenAtoms(1, 2);
    ASSERT_EQ(bond != nullptr, c.kept);
    EXPECT_EQ(mol->getNumBonds(), c.kept ? 2u : 1u);
    if (!bond)
        return;
    // The bond keeps the document's direction from a to b, which a wedge needs in order to start
    // at atom 1.
    EXPECT_EQ(bond->getBeginAtomIdx(), 1u);
    EXPECT_EQ(bond->getBondType(), c.type);
    EXPECT_EQ(bond->getBondDir(), c.dir);
    unsigned code = 0;
    // getPropIfPresent leaves code at 0 when the property is absent, so the two checks confirm
    // both presence and value.
    EXPECT_EQ(bond->getPropIfPresent("_MolFileBondStereo", code), c.mdlCode != 0);
    EXPECT_EQ(code, c.mdlCode);
}

// Styles with no molecular meaning keep only the order: Bold and Dashed add nothing, Interaction
// drops the bond at any order, and Partial drops a single bond but keeps a double as DOUBLE.
INSTANTIATE_TEST_SUITE_P(
    Table, MoleculeBond,
    ::testing::Values(BondCase{1, BondStereo::None, true, RDKit::Bond::SINGLE, RDKit::Bond::NONE, 0},
                      BondCase{2, BondStereo::None, true, RDKit::Bond::DOUBLE, RDKit::Bond::NONE, 0},
                      BondCase{3, BondStereo::Bold, true, RDKit::Bond::TRIPLE, RDKit::Bond::NONE, 0},
                      BondCase{1, BondStereo::Wedge, true, RDKit::Bond::SINGLE, RDKit::Bond::BEGINWEDGE, 1},
                      BondCase{1, BondStereo::Hash, true, RDKit::Bond::SINGLE, RDKit::Bond::BEGINDASH, 6},
                      BondCase{1, BondStereo::Wavy, true, RDKit::Bond::SINGLE, RDKit::Bond::UNKNOWN, 4},
                      BondCase{1, BondStereo::Dashed, true, RDKit::Bond::SINGLE, RDKit::Bond::NONE, 0},
                      BondCase{1, BondStereo::Interaction, false, RDKit::Bond::SINGLE, RDKit::Bond::NONE, 0},
                      BondCase{2, BondStereo::Interaction, false, RDKit::Bond::SINGLE, RDKit::Bond::NONE, 0},
                      BondCase{1, BondStereo::Partial, false, RDKit::Bond::SINGLE, RDKit::Bond::NONE, 0},
                      BondCase{2, BondStereo::Partial, true, RDKit::Bond::DOUBLE, RDKit::Bond::NONE, 0}));

TEST(MoleculeFromDocument, KeepsOnlyTheFirstBondBetweenTwoAtoms)
{
    // The native reader accepts two bonds between the same atoms; the molecule takes the first.
    Document d = chain(3);
    // Fields are a, b, order and stereo. A reversed double on 0-1, a loop from atom 2 to itself
    // and a triple wedge on 1-2 all come after the chain's bonds, and none of them reaches the
    // molecule.
    d.bonds.push_back(Bond{1, 0, 2});
    d.bonds.push_back(Bond{2, 2});
    d.bonds.push_back(Bond{2, 1, 3, BondStereo::Wedge});
    auto mol = moleculeFromDocument(d, true);
    ASSERT_EQ(mol->getNumBonds(), 2u);
    EXPECT_EQ(mol->getBondBetweenAtoms(0, 1)->getBondType(), RDKit::Bond::SINGLE);
    EXPECT_EQ(mol->getBondBetweenAtoms(1, 2)->getBondDir(), RDKit::Bond::NONE);
    // The molecule still sanitises and reads as plain propane.
    EXPECT_TRUE(prepareMolecule(*mol, true));
    EXPECT_EQ(RDKit::MolToSmiles(*mol), "CCC");
}

TEST(MoleculeFromDocument, AppendsExpandedGroupsAfterTheDrawnAtoms)
{
    Document d = chain(2);
    // With expansion, OMe on atom 1 becomes oxygen plus a methyl carbon appended as atom 3. The R1
    // dummy is not expanded but gains R-group 1, and the drawn atoms keep indices 0 to 2.
    d.atoms[1].label = "OMe";
    d.addAtom(QPointF(-14.4, 0), 0);
    d.atoms[2].label = "R1";
    d.bonds.push_back(Bond{0, 2});
    auto expanded = moleculeFromDocument(d, true);
    auto plain = moleculeFromDocument(d, false);
    EXPECT_EQ(plain->getNumAtoms(), 3u);
    ASSERT_EQ(expanded->getNumAtoms(), 4u);
    EXPECT_EQ(expanded->getAtomWithIdx(1)->getAtomicNum(), 8);
    EXPECT_EQ(expanded->getAtomWithIdx(3)->getAtomicNum(), 6);
    EXPECT_NE(expanded->getBondBetweenAtoms(1, 3), nullptr);
    EXPECT_EQ(expanded->getAtomWithIdx(2)->getProp<unsigned>("_MolFileRLabel"), 1u);
    EXPECT_EQ(expanded->getNumConformers(), 1u);
}

TEST(PrepareMolecule, PerceivesStereoFromTheDrawnWedge)
{
    // 2-butanol: C2 with methyl, ethyl, OH drawn around it; the wedge to OH decides R or S.
    Document d;
    d.addAtom(QPointF(0, 0), 6);       // 0 C2
    d.addAtom(QPointF(-12.5, 7.2), 6); // 1 C1
    d.addAtom(QPointF(12.5, 7.2), 6);  // 2 C3
    d.addAtom(QPointF(25, 0), 6);      // 3 C4
    d.addAtom(QPointF(0, -14.4), 8);   // 4 O
    for (auto [a, b] : {std::pair{0, 1}, {0, 2}, {2, 3}, {0, 4}})
        d.bonds.push_back(Bond{a, b});
    // Each pass changes only the O bond's style and builds a fresh molecule, so the two CIP codes
    // differ only by wedge versus hash.
    std::string codes[2];
    for (int i = 0; i < 2; ++i) {
        d.bonds[3].stereo = i == 0 ? BondStereo::Wedge : BondStereo::Hash;
        auto mol = moleculeFromDocument(d, true);
        ASSERT_TRUE(prepareMolecule(*mol, true));
        ASSERT_TRUE(mol->getAtomWithIdx(0)->getPropIfPresent("_CIPCode", codes[i]));
    }
    EXPECT_NE(codes[0], codes[1]);
    // The wedge works from its narrow end: reversing the bond makes O the wedge's start, no centre there.
    std::swap(d.bonds[3].a, d.bonds[3].b);
    auto reversed = moleculeFromDocument(d, true);
    ASSERT_TRUE(prepareMolecule(*reversed, true));
    EXPECT_FALSE(reversed->getAtomWithIdx(0)->hasProp("_CIPCode"));
}

// A molecule of several connected molecules is prepared one molecule at a time and put back together in its
// own order: the same atoms, bonds, aromaticity, stereo and rings as each molecule prepared on its own.
TEST(PrepareMolecule, PreparesEachConnectedMoleculeOnItsOwn)
{
    // Five molecules: a stereocentre, an E double bond, naphthalene, a cation and a carboxylate.
    // Joined with dots, their atoms run in order, so atom 1 is the stereocentre and atoms 6 and 7
    // are the double bond's carbons.
    const std::vector<std::string> parts = {"C[C@H](O)CC", "F/C=C/Cl", "c1ccc2ccccc2c1", "[Na+]",
                                            "O=C([O-])C"};
    std::string joined;
    for (const std::string& part : parts)
        joined += (joined.empty() ? "" : ".") + part;
    // read keeps the parser's perception as the reference; laid is the same SMILES given standard
    // 2D coordinates to draw from.
    const std::unique_ptr<RDKit::RWMol> read(RDKit::SmilesToMol(joined)), laid(RDKit::SmilesToMol(joined));
    standardLayout2D(*laid);
    const Document drawing = documentFromMol(*laid, 9.6);
    // The drawing's wedge and double-bond geometry carry the stereo into the molecule.
    std::unique_ptr<RDKit::RWMol> whole = moleculeFromDocument(drawing, true);
    ASSERT_TRUE(prepareMolecule(*whole, true));
    EXPECT_EQ(canonicalSmiles(*whole), RDKit::MolToSmiles(*read));
    EXPECT_EQ(whole->getNumAtoms(), read->getNumAtoms());
    // Naphthalene's two rings are the only rings.
    EXPECT_EQ(whole->getRingInfo()->numRings(), 2u);
    for (const RDKit::Atom* atom : whole->atoms()) {
        const RDKit::Atom* original = read->getAtomWithIdx(atom->getIdx());
        EXPECT_EQ(atom->getAtomicNum(), original->getAtomicNum());
        EXPECT_EQ(atom->getIsAromatic(), original->getIsAromatic());
        EXPECT_EQ(atom->getTotalNumHs(), original->getTotalNumHs());
    }
    for (const RDKit::Bond* bond : whole->bonds()) {
        // Bond order and direction survive: each bond begins at the drawn bond's first atom.
        EXPECT_EQ(bond->getBeginAtomIdx(), drawing.bonds[bond->getIdx()].a);
        EXPECT_EQ(whole->getRingInfo()->numBondRings(bond->getIdx()),
                  read->getRingInfo()->numBondRings(bond->getIdx()));
    }
    std::string code, expected;
    EXPECT_TRUE(whole->getAtomWithIdx(1)->getPropIfPresent("_CIPCode", code));
    EXPECT_TRUE(read->getAtomWithIdx(1)->getPropIfPresent("_CIPCode", expected));
    EXPECT_EQ(code, expected);
    EXPECT_EQ(whole->getBondBetweenAtoms(6, 7)->getStereo(), RDKit::Bond::STEREOE);
}

TEST(PrepareMolecule, PerceivesDoubleBondGeometry)
{
    // 2-butene drawn trans, then cis.
    for (bool trans : {true, false}) {
        // Atoms zigzag around the double bond 1-2 at y -7.2. Atom 3 at y -14.4 lies on the other
        // side of that line from atom 0 at y 0, which is trans; at y 0 it is on the same side,
        // which is cis.
        Document d;
        d.addAtom(QPointF(0, 0), 6);
        d.addAtom(QPointF(12.5, -7.2), 6);
        d.addAtom(QPointF(26.9, -7.2), 6);
        d.addAtom(QPointF(39.4, trans ? -14.4 : 0), 6);
        d.bonds = {Bond{0, 1}, Bond{1, 2, 2}, Bond{2, 3}};
        auto mol = moleculeFromDocument(d, true);
        ASSERT_TRUE(prepareMolecule(*mol, true));
        EXPECT_EQ(RDKit::MolToSmiles(*mol), trans ? "C/C=C/C" : "C/C=C\\C");
    }
}

TEST(PrepareMolecule, ReportsAValenceErrorAndLeavesAWritableMolecule)
{
    Document d;
    d.addAtom(QPointF(0, 0), 6);
    // Five neighbours about 72 degrees (1.2566 radians) apart give the centre carbon valence 5.
    for (int i = 0; i < 5; ++i) {
        d.addAtom(QPointF(14.4 * std::cos(i * 1.2566), 14.4 * std::sin(i * 1.2566)), 6);
        d.bonds.push_back(Bond{0, i + 1});
    }
    auto mol = moleculeFromDocument(d, true);
    // Even on failure, ring info is initialised and implicit hydrogens are computed: each terminal
    // carbon reports 3.
    EXPECT_FALSE(prepareMolecule(*mol, true));
    EXPECT_TRUE(mol->getRingInfo()->isInitialized());
    EXPECT_EQ(mol->getAtomWithIdx(1)->getTotalNumHs(), 3u);
}

TEST(PrepareMolecule, AromatizesOnlyWhenAsked)
{
    Document d;
    for (int i = 0; i < 6; ++i) {
        d.addAtom(QPointF(14.4 * std::cos(i * M_PI / 3), 14.4 * std::sin(i * M_PI / 3)), 6);
        // Bonds alternate double and single, starting with 0-1 double: a Kekulé benzene.
        d.bonds.push_back(Bond{i, (i + 1) % 6, i % 2 == 0 ? 2 : 1});
    }
    auto aromatic = moleculeFromDocument(d, true);
    ASSERT_TRUE(prepareMolecule(*aromatic, true));
    EXPECT_EQ(aromatic->getBondWithIdx(0)->getBondType(), RDKit::Bond::AROMATIC);
    // A separate molecule, so the second preparation starts from the same Kekulé bonds.
    auto kekule = moleculeFromDocument(d, true);
    ASSERT_TRUE(prepareMolecule(*kekule, false));
    EXPECT_EQ(kekule->getBondWithIdx(0)->getBondType(), RDKit::Bond::DOUBLE);
    EXPECT_EQ(RDKit::MolToSmiles(*kekule), "C1=CC=CC=C1");
}

// What the one reading step of the readers of chemical text gives for a molecule, written as SMILES and as a
// MOL block: the same verdict for both, but for a molecule that does not sanitise, which a MOL block still
// draws with its bonds as written.
struct ReadingCase {
    // Name printed for the case by PrintTo.
    const char* name;
    std::string smiles;
    const char* smilesReason; // "" when the SMILES reads
    const char* molReason;    // "" when the MOL block reads
};

std::string chainSmiles(int atoms)
{
    // An unbranched chain of n carbons; chainSmiles(3) is "CCC".
    return std::string(std::size_t(atoms), 'C');
}

// That many chains of the given length, as one SMILES.
std::string manyChains(int count, int atoms)
{
    // manyChains(3, 2) gives "CC.CC.CC"; the table uses 101 chains of 10, 1010 atoms in all.
    std::string smiles = chainSmiles(atoms);
    for (int i = 1; i < count; ++i)
        smiles += "." + chainSmiles(atoms);
    return smiles;
}

// Fused five-membered rings with a dummy atom in the place of each sulfur of a thienoacene, in Kekulé form:
// the toolkit perceives one aromatic system holding every dummy.
std::string dummyAcene(int rings)
{
    // Ring closure digits 1 and 2 alternate, so each middle ring closes one digit with a dummy and
    // reopens the other. Traced for 3 rings: "*1C=CC2=C1" + "C1=C(*2)" + "C=C*1".
    std::string smiles = "*1C=CC2=C1";
    for (int i = 1; i < rings - 1; ++i)
        smiles += i % 2 ? "C1=C(*2)" : "C2=C(*1)";
    return smiles + (rings % 2 ? "C=C*1" : "C=C*2");
}

// A MOL block of the SMILES as written, aromatic bonds kept as such.
std::string molBlockAsWritten(const std::string& smiles)
{
    // The property cache is filled without strict checks and rings are found quickly, which the
    // writer needs. The arguments write no stereo, use the default conformer and skip
    // kekulisation, so aromatic bonds stay aromatic.
    std::unique_ptr<RDKit::RWMol> mol = smilesAsWritten(smiles);
    mol->updatePropertyCache(false);
    RDKit::MolOps::fastFindRings(*mol);
    return RDKit::MolToMolBlock(*mol, false, -1, false);
}

// gtest prints a parameter through this overload, so failures name the case instead of dumping its
// fields.
void PrintTo(const ReadingCase& c, std::ostream* os)
{
    *os << c.name;
}

class BoundedReading : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(BoundedReading, GivesOneVerdictForEveryFormat)
{
    // Each format is handed over as a function of the sanitise flag, which leaves the choice of
    // flag to boundedMolecule.
    const ReadingCase& c = GetParam();
    const std::string block = molBlockAsWritten(c.smiles);
    const MoleculeParse smiles = [&c](bool sanitize) {
        return sanitize ? std::unique_ptr<RDKit::RWMol>(RDKit::SmilesToMol(c.smiles))
                        : smilesAsWritten(c.smiles);
    };
    const MoleculeParse mol = [&block](bool sanitize) {
        // The MOL block is read with hydrogens kept and strict parsing.
        return std::unique_ptr<RDKit::RWMol>(RDKit::MolBlockToMol(block, sanitize, false, true));
    };
    // SMILES use the default rules and the MOL block uses {false, true}; each has its own expected
    // reason.
    for (const auto& [parse, rules, reason] : {std::tuple(smiles, ReadingRules{}, c.smilesReason),
                                               std::tuple(mol, ReadingRules{false, true}, c.molReason)}) {
        // A fresh AtomBudget for each format keeps the two readings apart.
        AtomBudget budget;
        Result<std::unique_ptr<RDKit::RWMol>> read = boundedMolecule(parse, rules, budget);
        // SMILES carry no coordinates, so a zero conformer gives drawnMolecule positions to read.
        if (read && (*read)->getNumConformers() == 0)
            (*read)->addConformer(new RDKit::Conformer((*read)->getNumAtoms()), true);
        // A failed reading passes its failure on, so the expected reason can come from either
        // step.
        Result<Document> drawn = read ? drawnMolecule(**read, 9.6) : read.failure();
        EXPECT_EQ(drawn.reason(), reason);
        if (drawn) {
            // A successful drawing has one atom for each atom as written, and no aromatic bond is
            // left in the molecule read.
            EXPECT_EQ(drawn->atoms.size(), smilesAsWritten(c.smiles)->getNumAtoms());
            for (const RDKit::Bond* bond : (*read)->bonds())
                EXPECT_FALSE(bond->getIsAromatic());
        }
    }
}

// One chain of 1001 atoms is too large, yet 101 separate ten-atom chains read. The 15-dummy ring
// fails in both formats, and pentavalent carbon fails only as SMILES.
INSTANTIATE_TEST_SUITE_P(
    Table, BoundedReading,
    ::testing::Values(
        ReadingCase{"Ethanol", "CCO", "", ""}, ReadingCase{"Benzene", "c1ccccc1", "", ""},
        ReadingCase{"ChainPastTheLimit", chainSmiles(chem::maxMoleculeAtoms + 1),
                    "molecule too large: 1001 atoms, the limit is 1000",
                    "molecule too large: 1001 atoms, the limit is 1000"},
        ReadingCase{"SmallMoleculesPastTheLimitTogether", manyChains(101, 10), "", ""},
        ReadingCase{"BenzoRingOf15Dummies", "c12ccccc1CC***************C2",
                    "aromatic rings with too many dummy atoms for the kekuliser",
                    "aromatic rings with too many dummy atoms for the kekuliser"},
        // Aromatic only once perceived, over 20 dummies: its Kekulé form as written.
        ReadingCase{"AromaticityPastTheBound", dummyAcene(20), "", ""},
        ReadingCase{"PentavalentCarbon", "C(C)(C)(C)(C)C",
                    "the molecule does not sanitise: Explicit valence for atom # 0 C, 5, is greater "
                    "than permitted",
                    ""},
        ReadingCase{"AromaticRingWithoutKekuleForm", "c1cccc1",
                    "the molecule does not sanitise: Can't kekulize mol.  Unkekulized atoms: 0 1 2 3 4",
                    "aromatic bonds without a Kekulé form"}),
    NamedCase());

} // namespace
