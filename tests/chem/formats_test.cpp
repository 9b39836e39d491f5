#include "chem/formats.h"

#include "chem/conversion.h"
#include "chem/inchi_bridge.h"
#include "support/shared_data.h"

#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

namespace {

struct MolAtom {
    const char* symbol;
    double x, y;
};
struct MolBond {
    int a, b, type, stereo;
};

// A V2000 block of the given atoms and bonds (1-based), followed by the given property lines.
std::string molBlock(const std::vector<MolAtom>& atoms, const std::vector<MolBond>& bonds,
                     const std::string& properties = "")
{
    char line[128];
    std::string block = "\n  test\n\n";
    std::snprintf(line, sizeof line, "%3zu%3zu  0  0  0  0  0  0  0  0999 V2000\n", atoms.size(),
                  bonds.size());
    block += line;
    for (const MolAtom& a : atoms) {
        std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n", a.x,
                      a.y, 0.0, a.symbol);
        block += line;
    }
    for (const MolBond& b : bonds) {
        std::snprintf(line, sizeof line, "%3d%3d%3d%3d\n", b.a, b.b, b.type, b.stereo);
        block += line;
    }
    return block + properties + "M  END\n";
}

double meanBondLength(const Document& d)
{
    double total = 0;
    for (const Bond& b : d.bonds)
        total += std::hypot(d.atoms[b.a].pos.x() - d.atoms[b.b].pos.x(),
                            d.atoms[b.a].pos.y() - d.atoms[b.b].pos.y());
    return total / double(d.bonds.size());
}

// Canonical SMILES computed by the toolkit here, isotopes removed (a drawing has none).
std::string canonical(const std::string& smiles)
{
    std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(smiles));
    for (RDKit::Atom* atom : mol->atoms())
        atom->setIsotope(0);
    return RDKit::MolToSmiles(*mol);
}

Document benzene()
{
    Document d;
    for (int i = 0; i < 6; ++i) {
        d.addAtom(QPointF(14.4 * std::cos(i * M_PI / 3), 14.4 * std::sin(i * M_PI / 3)), 6);
        d.bonds.push_back(Bond{i, (i + 1) % 6, i % 2 == 0 ? 2 : 1});
    }
    return d;
}

// Carbon 0 with five carbon neighbours.
Document pentavalentCarbon()
{
    Document d;
    d.addAtom(QPointF(0, 0), 6);
    for (int i = 0; i < 5; ++i) {
        d.addAtom(QPointF(14.4 * std::cos(i * 1.2566), 14.4 * std::sin(i * 1.2566)), 6);
        d.bonds.push_back(Bond{0, i + 1});
    }
    return d;
}

// Lines of a MOL block's bond table, as (first, second, type, stereo) from its V2000 counts.
std::vector<MolBond> bondTable(const std::string& block)
{
    const QStringList lines = QString::fromStdString(block).split('\n');
    const int atoms = lines[3].left(3).trimmed().toInt();
    const int bonds = lines[3].mid(3, 3).trimmed().toInt();
    std::vector<MolBond> result;
    for (int i = 0; i < bonds; ++i) {
        const QString l = lines[4 + atoms + i];
        result.push_back(MolBond{l.mid(0, 3).trimmed().toInt(), l.mid(3, 3).trimmed().toInt(),
                                 l.mid(6, 3).trimmed().toInt(), l.mid(9, 3).trimmed().toInt()});
    }
    return result;
}

TEST(FromSmiles, KekulisesAndNormalisesBenzene)
{
    const auto d = chem::fromSmiles("c1ccccc1");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->atoms.size(), 6u);
    ASSERT_EQ(d->bonds.size(), 6u);
    std::vector<int> orders;
    for (const Bond& b : d->bonds)
        orders.push_back(b.order);
    EXPECT_TRUE(orders == (std::vector<int>{2, 1, 2, 1, 2, 1}) ||
                orders == (std::vector<int>{1, 2, 1, 2, 1, 2}));
    EXPECT_NEAR(meanBondLength(*d), 14.4, 1e-9);
}

TEST(FromSmiles, KeepsTheLayoutPositionOfASingleAtom)
{
    const auto d = chem::fromSmiles("[Cl-]");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->atoms.size(), 1u);
    EXPECT_EQ(d->atoms[0].z, 17);
    EXPECT_EQ(d->atoms[0].charge, -1);
    EXPECT_NEAR(d->atoms[0].pos.x(), 0, 1e-9); // the layout puts a lone atom at the origin
    EXPECT_NEAR(d->atoms[0].pos.y(), 0, 1e-9);
}

TEST(FromSmiles, WedgesFromTheStereocentre)
{
    const auto d = chem::fromSmiles("C[C@H](N)C(=O)O");
    ASSERT_TRUE(d);
    int stereo = 0;
    for (const Bond& b : d->bonds) {
        if (b.stereo == BondStereo::None)
            continue;
        ++stereo;
        EXPECT_TRUE(b.stereo == BondStereo::Wedge || b.stereo == BondStereo::Hash);
        EXPECT_EQ(b.a, 1);
    }
    EXPECT_EQ(stereo, 1);
}

TEST(FromSmiles, RefusesTextThatDoesNotParse)
{
    for (const char* text : {"C1CC", "not a smiles", "C(C", "[Xx]", "CC |bad cx|"})
        EXPECT_FALSE(chem::fromSmiles(text)) << text;
}

TEST(FromSmiles, KeepsMapNumbers)
{
    const auto d = chem::fromSmiles("[CH3:4]C[OH]");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->atoms[0].map, 4);
    EXPECT_EQ(d->atoms[1].map, 0);
}

TEST(FromInchi, ReadsAndLaysOut)
{
    const auto d = chem::fromInchi("InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3");
    ASSERT_TRUE(d);
    ASSERT_EQ(d->atoms.size(), 3u);
    EXPECT_NEAR(meanBondLength(*d), 14.4, 1e-9);
    EXPECT_FALSE(chem::fromInchi("InChI=garbage"));
    EXPECT_FALSE(chem::fromInchi(""));
}

TEST(FromMolBlock, KeepsTheFileCoordinatesNormalised)
{
    const auto d =
        chem::fromMolBlock(molBlock({{"C", 0, 0}, {"C", 3, 0}, {"O", 3, 4}}, {{1, 2, 1, 0}, {2, 3, 2, 0}}));
    ASSERT_TRUE(d);
    // Bonds of 3 and 4 units: the factor is 14.4 * 2 / 7.
    const double s = 14.4 * 2 / 7;
    EXPECT_NEAR(d->atoms[1].pos.x(), 3 * s, 1e-9);
    EXPECT_NEAR(d->atoms[2].pos.y(), -4 * s, 1e-9);
    EXPECT_EQ(d->bonds[1].order, 2);
}

TEST(FromMolBlock, UsesTheFixedFactorWhenAllAtomsCoincide)
{
    const auto d =
        chem::fromMolBlock(molBlock({{"C", 1, 2}, {"C", 1, 2}, {"N", 1, 2}}, {{1, 2, 1, 0}, {2, 3, 1, 0}}));
    ASSERT_TRUE(d);
    for (const Atom& a : d->atoms)
        EXPECT_EQ(a.pos, QPointF(9.6, -19.2));
}

TEST(FromMolBlock, ReadsBlocksThatFailSanitisation)
{
    std::vector<MolAtom> atoms{{"C", 0, 0}};
    std::vector<MolBond> bonds;
    for (int i = 0; i < 5; ++i) {
        atoms.push_back({"C", std::cos(i * 1.2566), std::sin(i * 1.2566)});
        bonds.push_back({1, i + 2, 1, 0});
    }
    const auto fiveBonds = chem::fromMolBlock(molBlock(atoms, bonds));
    ASSERT_TRUE(fiveBonds);
    EXPECT_EQ(fiveBonds->bonds.size(), 5u);

    // Aromatic cyclopentadiene ring: no Kekulé form, so its bonds stay single.
    std::vector<MolAtom> ring;
    std::vector<MolBond> ringBonds;
    for (int i = 0; i < 5; ++i) {
        ring.push_back({"C", std::cos(i * 1.2566), std::sin(i * 1.2566)});
        ringBonds.push_back({i + 1, (i + 1) % 5 + 1, 4, 0});
    }
    const auto aromatic = chem::fromMolBlock(molBlock(ring, ringBonds));
    ASSERT_TRUE(aromatic);
    ASSERT_EQ(aromatic->bonds.size(), 5u);
    for (const Bond& b : aromatic->bonds)
        EXPECT_EQ(b.order, 1);
}

TEST(FromMolBlock, RefusesEmptyAndBrokenBlocks)
{
    EXPECT_FALSE(chem::fromMolBlock(molBlock({}, {})));
    EXPECT_FALSE(chem::fromMolBlock(""));
    EXPECT_FALSE(chem::fromMolBlock("not a mol block"));
    EXPECT_FALSE(chem::fromMolBlock(molBlock({{"C", 0, 0}}, {{1, 2, 1, 0}}))) << "bond to a missing atom";
}

TEST(FromMolBlock, ReadsPseudoAtomsRadicalsAndExplicitHydrogens)
{
    const std::string block = molBlock({{"R#", 0, 0}, {"C", 1, 0}, {"*", 2, 0}, {"C", 3, 0}, {"H", 4, 0}},
                                       {{1, 2, 1, 0}, {2, 3, 1, 0}, {3, 4, 1, 0}, {4, 5, 1, 0}},
                                       "M  RGP  1   1   2\nM  RAD  1   2   3\nA    3\nAryl\nA    4\nMe\n");
    const auto d = chem::fromMolBlock(block);
    ASSERT_TRUE(d);
    ASSERT_EQ(d->atoms.size(), 5u);
    EXPECT_EQ(d->atoms[0].z, 0);
    EXPECT_EQ(d->atoms[0].label, "R2");
    EXPECT_EQ(d->atoms[1].radicals, 2);
    EXPECT_EQ(d->atoms[2].label, "Aryl");
    EXPECT_EQ(d->atoms[3].label, "") << "an alias on a carbon is not a label";
    EXPECT_EQ(d->atoms[4].z, 1);
}

TEST(FromMolBlock, KeepsTheWedgesOfTheFile)
{
    // 2-butanol with its wedge on the ethyl bond (bond 1); the toolkit's own wedging would take the methyl
    // bond.
    const std::vector<MolAtom> atoms{
        {"C", 0, 0}, {"C", -1.3, -0.75}, {"C", 1.3, -0.75}, {"C", 2.6, 0}, {"O", 0, 1.5}};
    for (int code : {1, 6}) {
        const auto d =
            chem::fromMolBlock(molBlock(atoms, {{1, 2, 1, 0}, {1, 3, 1, code}, {3, 4, 1, 0}, {1, 5, 1, 0}}));
        ASSERT_TRUE(d);
        const std::vector<MolBond> table = bondTable(chem::toMolBlock(*d, false));
        for (int i = 0; i < 4; ++i) {
            const BondStereo drawn = i != 1      ? BondStereo::None
                                     : code == 1 ? BondStereo::Wedge
                                                 : BondStereo::Hash;
            EXPECT_EQ(d->bonds[i].stereo, drawn) << i;
            EXPECT_EQ(table[i].stereo, i == 1 ? code : 0) << "written back as drawn, bond " << i;
        }
        // Ethyl towards the viewer makes the centre R.
        EXPECT_EQ(chem::toSmiles(*d), canonical(code == 1 ? "C[C@@H](O)CC" : "C[C@H](O)CC"));
    }
}

TEST(TextWriters, GiveEmptyResultsForAnEmptyDrawing)
{
    const Document empty;
    EXPECT_EQ(chem::toSmiles(empty), "");
    EXPECT_EQ(chem::toInchi(empty), "");
    EXPECT_EQ(chem::toInchiKey(empty), "");
    const std::vector<MolBond> table = bondTable(chem::toMolBlock(empty, false));
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(QString::fromStdString(chem::toMolBlock(empty, false)).split('\n')[3].left(6), "  0  0");
}

TEST(TextWriters, WriteOnlyTheMolBlockForAValenceError)
{
    const Document d = pentavalentCarbon();
    EXPECT_EQ(chem::toSmiles(d), "");
    EXPECT_EQ(chem::toInchi(d), "");
    EXPECT_EQ(chem::toInchiKey(d), "");
    const std::string block = chem::toMolBlock(d, false);
    EXPECT_EQ(bondTable(block).size(), 5u);
    const auto back = chem::fromMolBlock(block);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->atoms.size(), 6u);
}

TEST(TextWriters, WriteBenzeneAromatic)
{
    EXPECT_EQ(chem::toSmiles(benzene()), "c1ccccc1");
    for (const MolBond& b : bondTable(chem::toMolBlock(benzene(), false)))
        EXPECT_EQ(b.type, 4);
}

TEST(TextWriters, WriteV3000OnRequest)
{
    const std::string v3 = chem::toMolBlock(benzene(), true);
    EXPECT_NE(v3.find("V3000"), std::string::npos);
    EXPECT_NE(v3.find("M  V30 COUNTS 6 6"), std::string::npos);
    EXPECT_EQ(chem::toMolBlock(benzene(), false).find("V3000"), std::string::npos);
}

TEST(TextWriters, WriteTheDrawnWedgeInTheMolBlock)
{
    // L-alanine from SMILES; its MOL block must carry the layout's wedge as drawn and read back the same.
    const auto d = chem::fromSmiles("C[C@H](N)C(=O)O");
    ASSERT_TRUE(d);
    const std::vector<MolBond> table = bondTable(chem::toMolBlock(*d, false));
    ASSERT_EQ(table.size(), d->bonds.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const int expected = d->bonds[i].stereo == BondStereo::Wedge  ? 1
                             : d->bonds[i].stereo == BondStereo::Hash ? 6
                                                                      : 0;
        EXPECT_EQ(table[i].stereo, expected);
        if (expected != 0) {
            EXPECT_EQ(table[i].a, d->bonds[i].a + 1);
        }
    }
    Document wavy = *d;
    for (Bond& b : wavy.bonds)
        if (b.stereo != BondStereo::None)
            b.stereo = BondStereo::Wavy;
    int wavyCodes = 0;
    for (const MolBond& b : bondTable(chem::toMolBlock(wavy, false)))
        wavyCodes += b.stereo == 4;
    EXPECT_EQ(wavyCodes, 1);
    const auto back = chem::fromMolBlock(chem::toMolBlock(wavy, false));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::count_if(back->bonds.begin(), back->bonds.end(),
                            [](const Bond& b) { return b.stereo == BondStereo::Wavy; }),
              1);
    EXPECT_EQ(chem::toSmiles(wavy), "CC(N)C(=O)O");
}

TEST(TextWriters, WritePseudoAtomsAndExpandedLabels)
{
    Document d;
    d.addAtom(QPointF(0, 0), 0);
    d.addAtom(QPointF(14.4, 0), 6);
    d.addAtom(QPointF(28.8, 0), 0);
    d.addAtom(QPointF(43.2, 0), 0);
    d.atoms[0].label = "R1";
    d.atoms[2].label = "OMe";
    d.atoms[3].label = "Polymer";
    d.bonds = {Bond{0, 1}, Bond{1, 2}};
    const std::string block = chem::toMolBlock(d, false);
    EXPECT_NE(block.find("R#"), std::string::npos);
    EXPECT_NE(block.find("M  RGP  1   1   1"), std::string::npos);
    EXPECT_NE(block.find("A    4\nPolymer\n"), std::string::npos);
    const auto back = chem::fromMolBlock(block);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->atoms.size(), 5u) << "the methoxy group is written as its two atoms";
    EXPECT_EQ(back->atoms[0].label, "R1");
    EXPECT_EQ(back->atoms[2].z, 8);
    EXPECT_EQ(back->atoms[3].label, "Polymer");
    EXPECT_EQ(back->atoms[4].z, 6);

    Document methoxy = benzene();
    methoxy.addAtom(QPointF(28.8, 0), 0);
    methoxy.atoms[6].label = "OMe";
    methoxy.bonds.push_back(Bond{0, 6});
    EXPECT_EQ(chem::toSmiles(methoxy), "COc1ccccc1");
    EXPECT_EQ(chem::toInchi(methoxy), "InChI=1S/C7H8O/c1-8-7-5-3-2-4-6-7/h2-6H,1H3");
}

TEST(TextWriters, LeaveDrawingOnlyBondsOut)
{
    Document d;
    for (int i = 0; i < 4; ++i)
        d.addAtom(QPointF(14.4 * i, 0), 6);
    d.bonds = {Bond{0, 1}, Bond{1, 2, 1, BondStereo::Interaction}, Bond{2, 3, 2, BondStereo::Partial}};
    EXPECT_EQ(chem::toSmiles(d), "C=C.CC");
    EXPECT_EQ(bondTable(chem::toMolBlock(d, false)).size(), 2u);
    d.bonds[2].order = 1;
    EXPECT_EQ(chem::toSmiles(d), "C.C.CC");
}

TEST(TextWriters, KeepMapNumbers)
{
    Document d;
    d.addAtom(QPointF(0, 0), 6);
    d.addAtom(QPointF(14.4, 0), 8);
    d.atoms[1].map = 5;
    d.bonds = {Bond{0, 1}};
    EXPECT_EQ(chem::toSmiles(d), "C[OH:5]");
    const auto back = chem::fromMolBlock(chem::toMolBlock(d, false));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->atoms[0].map, 0);
    EXPECT_EQ(back->atoms[1].map, 5);
}

struct SmilesCase {
    const char* smiles;
    const char* expected; // "" when the canonical form of the input is expected
};

class SmilesRoundTrip : public ::testing::TestWithParam<SmilesCase> {};

TEST_P(SmilesRoundTrip, SurvivesTheDrawing)
{
    const SmilesCase& c = GetParam();
    const auto d = chem::fromSmiles(c.smiles);
    ASSERT_TRUE(d);
    EXPECT_EQ(chem::toSmiles(*d), *c.expected ? std::string(c.expected) : canonical(c.smiles));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SmilesRoundTrip,
    ::testing::Values(SmilesCase{"C[C@H](N)C(=O)O", ""},                                   // L-alanine
                      SmilesCase{"C[C@@H](N)C(=O)O", ""},                                  // D-alanine
                      SmilesCase{"O[C@H]1[C@H](O)[C@@H](O)[C@H](O)[C@@H](O)[C@@H]1O", ""}, // myo-inositol
                      SmilesCase{"C/C=C/C(=O)O", ""},                                      // crotonic acid, E
                      SmilesCase{"C/C=C\\C(=O)O", ""},                       // isocrotonic acid, Z
                      SmilesCase{"[NH4+].[O-]C(=O)C", ""},                   // a salt
                      SmilesCase{"C[N+](C)(C)CC([O-])=O", ""},               // a zwitterion
                      SmilesCase{"[CH3]", ""},                               // methyl radical
                      SmilesCase{"[CH2]C", ""},                              // ethyl radical
                      SmilesCase{"[13CH3]O", "CO"},                          // the drawing has no isotopes
                      SmilesCase{"[2H]C([2H])([2H])Cl", "[H]C([H])([H])Cl"}, // deuterium stays an H atom
                      SmilesCase{"c1ccc2[nH]ccc2c1", ""},                    // indole
                      SmilesCase{"Cn1cnc2c1c(=O)n(C)c(=O)n2C", ""}));        // caffeine

struct InchiCase {
    const char* smiles;
    const char* inchi;
    const char* key;
};

class KnownInchi : public ::testing::TestWithParam<InchiCase> {};

TEST_P(KnownInchi, IsWrittenForTheDrawing)
{
    const InchiCase& c = GetParam();
    const auto d = chem::fromSmiles(c.smiles);
    ASSERT_TRUE(d);
    EXPECT_EQ(chem::toInchi(*d), c.inchi);
    EXPECT_EQ(chem::toInchiKey(*d), c.key);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KnownInchi,
    ::testing::Values(
        InchiCase{"CCO", "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3", "LFQSCWFLJHTTHZ-UHFFFAOYSA-N"},
        InchiCase{"C[C@H](N)C(=O)O", "InChI=1S/C3H7NO2/c1-2(4)3(5)6/h2H,4H2,1H3,(H,5,6)/t2-/m0/s1",
                  "QNAYBMKLOCPYGJ-REOHCLBHSA-N"},
        InchiCase{"C/C=C/C", "InChI=1S/C4H8/c1-3-4-2/h3-4H,1-2H3/b4-3+", "IAQRGUVFOMOMEM-ONEGZZNKSA-N"},
        InchiCase{"Cn1cnc2c1c(=O)n(C)c(=O)n2C",
                  "InChI=1S/C8H10N4O2/c1-10-4-9-6-5(10)7(13)12(3)8(14)11(6)2/h4H,1-3H3",
                  "RYYVLZVUVIJVGH-UHFFFAOYSA-N"},
        InchiCase{"[Na+].[Cl-]", "InChI=1S/ClH.Na/h1H;/q;+1/p-1", "FAPWRFPIFSIZLT-UHFFFAOYSA-M"}));

// How the stereo of a drawing's molecule D differs from that of the molecule M it was drawn from, atom for
// atom.
struct StereoComparison {
    std::vector<std::string> faults; // centres or acyclic double bonds whose configuration changed
    int ringBonds = 0;               // ring double bonds the layout drew in the other geometry
    int fixedByDrawing = 0;          // double bonds without configuration in M that the drawing fixes
};

StereoComparison compareStereo(const RDKit::ROMol& m, const RDKit::ROMol& d)
{
    StereoComparison result;
    for (const RDKit::Atom* atom : m.atoms()) {
        std::string want, got;
        atom->getPropIfPresent("_CIPCode", want);
        d.getAtomWithIdx(atom->getIdx())->getPropIfPresent("_CIPCode", got);
        if (want != got)
            result.faults.push_back("atom " + std::to_string(atom->getIdx()) + " " + want + " became " + got);
    }
    for (const RDKit::Bond* bond : m.bonds()) {
        if (bond->getBondType() != RDKit::Bond::DOUBLE)
            continue;
        const RDKit::Bond::BondStereo want = bond->getStereo();
        const RDKit::Bond::BondStereo got = d.getBondWithIdx(bond->getIdx())->getStereo();
        const bool wantSet = want == RDKit::Bond::STEREOE || want == RDKit::Bond::STEREOZ;
        if (!wantSet)
            result.fixedByDrawing += got == RDKit::Bond::STEREOE || got == RDKit::Bond::STEREOZ;
        else if (got != want && m.getRingInfo()->numBondRings(bond->getIdx()) > 0)
            ++result.ringBonds;
        else if (got != want)
            result.faults.push_back("bond " + std::to_string(bond->getIdx()) + " changed geometry");
    }
    return result;
}

// The drawing's molecule as the writers see it.
std::unique_ptr<RDKit::RWMol> preparedMolecule(const Document& d)
{
    auto mol = moleculeFromDocument(d, true);
    EXPECT_TRUE(prepareMolecule(*mol, true));
    return mol;
}

// The drug set keeps every stereocentre and every acyclic double-bond geometry through the drawing. Where the
// source leaves a double bond open, the drawing fixes it; RDKit's layout draws a few macrocyclic double bonds
// in the other geometry. Molecules without either write exactly the text they were drawn from.
TEST(DrugSet, SmilesSurvivesDrawingAndBack)
{
    SHARED_DRUGS_OR_SKIP(drugs);
    int exact = 0, ringBonds = 0;
    for (const auto& [smiles, name] : drugs) {
        std::unique_ptr<RDKit::RWMol> source(RDKit::SmilesToMol(smiles));
        for (RDKit::Atom* atom : source->atoms())
            atom->setIsotope(0);
        RDKit::MolOps::assignStereochemistry(*source, true, true);
        const auto d = chem::fromSmiles(smiles);
        ASSERT_TRUE(d) << smiles;
        const StereoComparison c = compareStereo(*source, *preparedMolecule(*d));
        EXPECT_TRUE(c.faults.empty()) << smiles << "\n  " << c.faults.front();
        ringBonds += c.ringBonds;
        if (c.ringBonds == 0 && c.fixedByDrawing == 0) {
            EXPECT_EQ(chem::toSmiles(*d), RDKit::MolToSmiles(*source)) << smiles;
            ++exact;
        }
    }
    EXPECT_GT(exact, 950);
    EXPECT_LT(ringBonds, 20);
}

// The InChI without its double-bond layer.
std::string withoutDoubleBondLayer(const std::string& inchi)
{
    QStringList layers = QString::fromStdString(inchi).split('/');
    layers.erase(
        std::remove_if(layers.begin(), layers.end(), [](const QString& l) { return l.startsWith('b'); }),
        layers.end());
    return layers.join('/').toStdString();
}

// Every structure the InChI library takes gives the same InChI back through its drawing, but for the double
// bonds that the drawing fixes or that the layout turns inside macrocycles (as above).
TEST(DrugSet, InchiSurvivesDrawingAndBack)
{
    SHARED_DRUGS_OR_SKIP(drugs);
    int exact = 0, refused = 0;
    for (const auto& [smiles, name] : drugs) {
        std::unique_ptr<RDKit::RWMol> parsed(RDKit::SmilesToMol(smiles));
        for (RDKit::Atom* atom : parsed->atoms())
            atom->setIsotope(0);
        const std::string inchi = chem::molToInchi(*parsed);
        if (inchi.empty()) {
            ++refused;
            continue;
        }
        std::unique_ptr<RDKit::RWMol> source = chem::inchiToMol(inchi);
        ASSERT_TRUE(source) << inchi;
        if (chem::molToInchi(*source) != inchi) {
            ++refused; // the InChI does not survive the library's own round trip
            continue;
        }
        const auto d = chem::fromInchi(inchi);
        ASSERT_TRUE(d) << inchi;
        const std::string written = chem::toInchi(*d);
        const StereoComparison c = compareStereo(*source, *preparedMolecule(*d));
        if (c.ringBonds == 0 && c.fixedByDrawing == 0) {
            EXPECT_EQ(written, inchi);
            ++exact;
        } else {
            EXPECT_EQ(withoutDoubleBondLayer(written), withoutDoubleBondLayer(inchi));
        }
    }
    EXPECT_LT(refused, 10);
    EXPECT_GT(exact, 700);
}

} // namespace
