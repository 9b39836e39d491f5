#include "chem/formats.h"

#include "chem/conversion.h"
#include "chem/inchi_bridge.h"
#include "chem/reactions.h"
#include "support/drawings.h"
#include "support/shared_data.h"
#include "support/test_names.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <gtest/gtest.h>

#include <QLineF>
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

// Each molecule of a SMILES is laid out on its own and set out as the grid of a record file: 2 columns for 3
// molecules, each centred on its cell, the atoms in the order of the text.
TEST(FromSmiles, SetsOutEachMoleculeOnItsOwnInAGrid)
{
    const std::string smiles = "C[C@H](N)C(=O)O.F/C=C/F.[Na+]";
    const auto d = chem::fromSmiles(smiles);
    ASSERT_TRUE(d);
    EXPECT_EQ(chem::toSmiles(*d), canonical(smiles));
    const std::vector<int> z = {6, 6, 7, 6, 8, 8, 9, 6, 6, 9, 11};
    ASSERT_EQ(d->atoms.size(), z.size());
    for (std::size_t i = 0; i < z.size(); ++i)
        EXPECT_EQ(d->atoms[i].z, z[i]) << i;
    const std::vector<std::pair<int, int>> ranges = {{0, 6}, {6, 10}, {10, 11}};
    std::vector<QRectF> rects;
    double width = 0, height = 0;
    for (const auto& [first, end] : ranges) {
        Document molecule;
        molecule.atoms.assign(d->atoms.begin() + first, d->atoms.begin() + end);
        rects.push_back(atomsBoundingRect(molecule));
        width = std::max(width, rects.back().width());
        height = std::max(height, rects.back().height());
    }
    const QPointF cells[] = {{0, 0}, {width + 28.8, 0}, {0, height + 28.8}};
    for (int m = 0; m < 3; ++m) {
        EXPECT_NEAR(rects[m].center().x(), cells[m].x(), 1e-9) << m;
        EXPECT_NEAR(rects[m].center().y(), cells[m].y(), 1e-9) << m;
    }
    for (const Bond& bond : d->bonds)
        EXPECT_NEAR(QLineF(d->atoms[bond.a].pos, d->atoms[bond.b].pos).length(), 14.4, 1e-6);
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

// A run of n dummy atoms, each after the given bond symbol.
std::string dummies(int n, const std::string& bond = "")
{
    std::string run;
    for (int i = 0; i < n; ++i)
        run += bond + "*";
    return run;
}

struct KekulisationCase {
    const char* name;
    std::string smiles;
    bool parses;
};

void PrintTo(const KekulisationCase& c, std::ostream* os)
{
    *os << c.name;
}

class KekulisationBound : public ::testing::TestWithParam<KekulisationCase> {};

// The toolkit's kekuliser tries a ring system with aromatic atoms again for every subset of its dummy atoms
// once its first try fails: minutes for the 28 dummies of a fuzz finding. Such systems are refused at once;
// the pairs of rows are the largest system of their kind the bound takes and the next one.
TEST_P(KekulisationBound, ReadsOrRefusesAtOnce)
{
    const KekulisationCase& c = GetParam();
    const auto d = chem::fromSmiles(c.smiles);
    ASSERT_EQ(bool(d), c.parses);
    if (d) {
        const auto isDummy = [](const Atom& a) { return a.z == 0; };
        EXPECT_EQ(std::count_if(d->atoms.begin(), d->atoms.end(), isDummy),
                  std::count(c.smiles.begin(), c.smiles.end(), '*'));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, KekulisationBound,
    ::testing::Values(
        KekulisationCase{"BenzoRingOf14Dummies", "c12ccccc1CC" + dummies(14) + "C2", true},
        KekulisationCase{"BenzoRingOf15Dummies", "c12ccccc1CC" + dummies(15) + "C2", false},
        // Ring systems are counted apart, and rings without aromatic atoms not at all.
        KekulisationCase{"TwoBenzoRingsOf10DummiesEach",
                         "c12ccc(cc1CC" + dummies(10) + "C2)-c3ccc4c(c3)CC" + dummies(10) + "C4", true},
        KekulisationCase{"BenzoRingOf20Dummies", "c12ccccc1CC" + dummies(20) + "C2", false},
        KekulisationCase{"AliphaticRingOf30DummiesBesideBenzene", "c1ccccc1C1CC" + dummies(30) + "C1", true},
        // Without a Kekulé form: the toolkit refuses the first itself, the bound the others.
        KekulisationCase{"AromaticDummiesWithoutKekuleForm15", "c12cccc1s" + dummies(15, ":") + ":s2", false},
        KekulisationCase{"AromaticDummiesWithoutKekuleForm16", "c12cccc1s" + dummies(16, ":") + ":s2", false},
        KekulisationCase{"AromaticDummiesWithoutKekuleForm40", "c12cccc1s" + dummies(40, ":") + ":s2", false},
        KekulisationCase{
            "FusedRingsOfTheFuzzFinding",
            "CCC3C1CCC" + dummies(14) + "OpsCCCC1C2S1CCC3C1CCC" + dummies(14) + "OpsCCCC1CC2CS1C", false}),
    [](const ::testing::TestParamInfo<KekulisationCase>& info) { return std::string(info.param.name); });

// A drawing whose perceived aromaticity would hold more dummies than the bound takes (fused five-membered
// rings with a dummy in the place of each sulfur of a thienoacene) is written with its Kekulé bonds and
// read back from SMILES and MOL.
TEST(TextWriters, KeepKekuleBondsWhereAromaticityWouldPassTheBound)
{
    const auto thienoacene = [](int rings) {
        Document d;
        std::vector<std::pair<int, int>> rungs;
        for (int i = 0; i <= rings; ++i) {
            rungs.emplace_back(d.addAtom(QPointF(20 * i, 0), 6), d.addAtom(QPointF(20 * i, 14.4), 6));
            d.bonds.push_back(Bond{rungs.back().first, rungs.back().second, 2});
        }
        for (int i = 0; i < rings; ++i) {
            const bool up = i % 2 == 0;
            const int a = up ? rungs[i].first : rungs[i].second,
                      b = up ? rungs[i + 1].first : rungs[i + 1].second;
            const int c = up ? rungs[i].second : rungs[i].first,
                      e = up ? rungs[i + 1].second : rungs[i + 1].first;
            const int dummy = d.addAtom(QPointF(20 * i + 10, up ? -10 : 24.4), 0);
            d.bonds.push_back(Bond{a, dummy});
            d.bonds.push_back(Bond{dummy, b});
            d.bonds.push_back(Bond{c, e});
        }
        return d;
    };
    const std::string aromatic = chem::toSmiles(thienoacene(4)).value();
    EXPECT_NE(aromatic.find('c'), std::string::npos) << aromatic;
    const Document drawing = thienoacene(20);
    const std::string kekule = chem::toSmiles(drawing).value();
    EXPECT_EQ(kekule.find('c'), std::string::npos) << kekule;
    const auto fromSmiles = chem::fromSmiles(kekule);
    ASSERT_TRUE(fromSmiles);
    EXPECT_EQ(chem::toSmiles(*fromSmiles), kekule);
    const std::string block = chem::toMolBlock(drawing, false).value();
    for (const MolBond& bond : bondTable(block))
        EXPECT_NE(bond.type, 4);
    const auto fromBlock = chem::fromMolBlock(block);
    ASSERT_TRUE(fromBlock);
    EXPECT_EQ(chem::toSmiles(*fromBlock), kekule);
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

// A regular ring of n atoms of one element with one bond type, as MOL atoms and bonds.
std::pair<std::vector<MolAtom>, std::vector<MolBond>> molRing(int n, const char* symbol, int type)
{
    std::vector<MolAtom> atoms;
    std::vector<MolBond> bonds;
    for (int i = 0; i < n; ++i) {
        atoms.push_back({symbol, std::cos(i * 2 * M_PI / n), std::sin(i * 2 * M_PI / n)});
        bonds.push_back({i + 1, (i + 1) % n + 1, type, 0});
    }
    return {atoms, bonds};
}

// A block with a valence error is still read, and the aromatic bonds of a ring that kekulises come back as
// Kekulé bonds, not single ones.
TEST(FromMolBlock, ReadsBlocksThatFailSanitisation)
{
    auto [atoms, bonds] = molRing(6, "C", 4);
    atoms.push_back({"C", 2, 0});
    bonds.push_back({1, 7, 1, 0});
    for (int i = 0; i < 4; ++i) {
        atoms.push_back({"C", 2 + std::cos(i * 1.5), std::sin(i * 1.5)});
        bonds.push_back({7, 8 + i, 1, 0});
    }
    const auto benzene = chem::fromMolBlock(molBlock(atoms, bonds));
    ASSERT_TRUE(benzene);
    EXPECT_EQ(benzene->bonds.size(), 11u);
    int doubles = 0;
    for (const Bond& b : benzene->bonds)
        doubles += b.order == 2;
    EXPECT_EQ(doubles, 3);
}

// Aromatic bonds without a Kekulé form have no drawn bond order: read as single bonds they would give another
// molecule (pyrrolidine for a pyrrole written without its N-H).
TEST(FromMolBlock, RefusesAromaticBondsWithoutKekuleForm)
{
    const auto [ring, ringBonds] = molRing(5, "C", 4);
    EXPECT_FALSE(chem::fromMolBlock(molBlock(ring, ringBonds)));
    std::vector<MolAtom> pyrrole = ring;
    pyrrole[0].symbol = "N";
    EXPECT_FALSE(chem::fromMolBlock(molBlock(pyrrole, ringBonds)));
    const auto [benzene, benzeneBonds] = molRing(6, "C", 4);
    const auto read = chem::fromMolBlock(molBlock(benzene, benzeneBonds));
    ASSERT_TRUE(read);
    EXPECT_EQ(chem::toSmiles(*read), "c1ccccc1");
}

TEST(FromMolBlock, ReadsABlockWithoutAtomsAsTheEmptyDrawing)
{
    const Result<Document> empty = chem::fromMolBlock(molBlock({}, {}));
    ASSERT_TRUE(empty) << empty.reason();
    EXPECT_EQ(empty->toJson(), Document().toJson());
}

// The toolkit reads the line after an alias line as the alias, whatever it holds: a charge line there is a
// label, not a charge beyond what the chemistry holds.
TEST(FromMolBlock, ReadsTheLineAfterAnAliasLineAsTheAlias)
{
    const Result<Document> read = chem::fromMolBlock(molBlock(
        {{"C", 0, 0}, {"R", 1, 0}}, {{1, 2, 1, 0}}, "A    2\nM  CHG  1   1 200\nM  CHG  1   1   1\n"));
    ASSERT_TRUE(read) << read.reason();
    EXPECT_EQ(read->atoms[0].charge, 1);
    EXPECT_EQ(read->atoms[1].label, "M  CHG  1   1 200");
}

TEST(FromMolBlock, RefusesBrokenBlocks)
{
    EXPECT_FALSE(chem::fromMolBlock(""));
    EXPECT_FALSE(chem::fromMolBlock("not a mol block"));
    EXPECT_FALSE(chem::fromMolBlock(molBlock({{"C", 0, 0}}, {{1, 2, 1, 0}}))) << "bond to a missing atom";
}

// Tables that break the toolkit's own invariants, which its reader leaks a half-built molecule on: each is
// refused (LeakSanitizer checks that nothing is left behind).
TEST(FromMolBlock, RefusesTablesThatNameMissingAtoms)
{
    const std::vector<MolAtom> two{{"C", 0, 0}, {"C", 1, 0}};
    EXPECT_FALSE(chem::fromMolBlock(molBlock(two, {{1, 2, 1, 0}, {2, 1, 1, 0}}))) << "the same bond twice";
    EXPECT_FALSE(chem::fromMolBlock(molBlock(two, {{0, 2, 1, 0}}))) << "bond from atom 0";
    EXPECT_FALSE(chem::fromMolBlock(molBlock(two, {{1, 2, 1, 0}}, "M  CHG  1   5   1\n")))
        << "charge of atom 5";
    const std::string v3000 =
        "\n  test\n\n  0  0  0  0  0  0  0  0  0  0999 V3000\nM  V30 BEGIN CTAB\n"
        "M  V30 COUNTS 1 1 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 END ATOM\n"
        "M  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 END BOND\nM  V30 END CTAB\nM  END\n";
    EXPECT_FALSE(chem::fromMolBlock(v3000)) << "V3000 bond to a missing atom";
    EXPECT_TRUE(chem::fromMolBlock(molBlock(two, {{1, 2, 1, 0}}, "M  CHG  1   2   1\n")));
}

// Blocks the toolkit's connection-table reader refuses after the check before parsing has had it set aside
// the coordinates of every atom, V2000 and V3000: each is refused, and the check frees those coordinates
// (LeakSanitizer checks that nothing is left behind, and no suppression covers them).
TEST(FromMolBlock, RefusesTablesTheToolkitCannotReadAndFreesTheirCoordinates)
{
    std::string coordinates = molBlock({{"C", 0, 0}}, {});
    coordinates.replace(coordinates.find("    0.0000"), 10, "      x.yz");
    EXPECT_FALSE(chem::fromMolBlock(coordinates)) << coordinates;
    const std::string v3000 = "\n  test\n\n  0  0  0  0  0  0  0  0  0  0999 V3000\nM  V30 BEGIN CTAB\n"
                              "M  V30 COUNTS 1 0 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0\nM  V30 END ATOM\n"
                              "M  V30 END CTAB\nM  END\n";
    EXPECT_FALSE(chem::fromMolBlock(v3000));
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

// Query atoms are dummies too: a benzene ring with aromatic bonds fused to a ring of "A" atoms, just within
// the kekulisation bound and just past it.
TEST(FromMolBlock, BoundsTheKekulisationOfRingsOfQueryAtoms)
{
    const auto block = [](int queryAtoms) {
        auto [atoms, bonds] = molRing(6, "C", 4);
        const int chain = queryAtoms + 3;
        for (int i = 0; i < chain; ++i) {
            const double angle = M_PI * (i + 1) / (chain + 1);
            atoms.push_back(
                {i < 2 || i == chain - 1 ? "C" : "A", 2 + 3 * std::sin(angle), 3 * std::cos(angle)});
            bonds.push_back({i == 0 ? 6 : 6 + i, 7 + i, 1, 0});
        }
        bonds.push_back({6 + chain, 1, 1, 0});
        return molBlock(atoms, bonds);
    };
    const auto within = chem::fromMolBlock(block(14));
    ASSERT_TRUE(within);
    EXPECT_EQ(within->atoms.size(), 6u + 17u);
    EXPECT_FALSE(chem::fromMolBlock(block(15)));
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
        const std::vector<MolBond> table = bondTable(chem::toMolBlock(*d, false).value());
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

// One molecule of a drawing: a SMILES laid out, its bonds made `scale` times 14.4 points, moved by `offset`.
struct DrawnPart {
    const char* smiles;
    double scale;
    QPointF offset;
};

struct MixedSizes {
    const char* name;
    std::vector<DrawnPart> parts;
    const char* smiles; // of the drawing, as the toolkit writes it
};

void PrintTo(const MixedSizes& c, std::ostream* out)
{
    *out << c.name;
}

Document drawingOf(const std::vector<DrawnPart>& parts)
{
    Document drawing;
    for (const DrawnPart& part : parts) {
        const auto piece = chem::fromSmiles(part.smiles);
        EXPECT_TRUE(piece) << part.smiles;
        const int first = int(drawing.atoms.size());
        for (Atom atom : piece.value_or(Document()).atoms) {
            atom.pos = atom.pos * part.scale + part.offset;
            drawing.atoms.push_back(atom);
        }
        for (Bond bond : piece.value_or(Document()).bonds) {
            bond.a += first;
            bond.b += first;
            drawing.bonds.push_back(bond);
        }
    }
    return drawing;
}

// Canonical SMILES of the toolkit's own reading of a MOL block, stereo from its coordinates.
std::string toolkitReads(const std::string& block)
{
    const std::unique_ptr<RDKit::RWMol> mol(RDKit::MolBlockToMol(block));
    return mol ? RDKit::MolToSmiles(*mol) : std::string("(not read)");
}

class MolBlockSizes : public ::testing::TestWithParam<MixedSizes> {};

// Bonds that the mean bond of 14.4 points would shrink below a point, where the toolkit reads no E/Z.
TEST_P(MolBlockSizes, ReadBackWithTheirStereoAtTheirOwnSize)
{
    const Document drawing = drawingOf(GetParam().parts);
    ASSERT_EQ(chem::toSmiles(drawing).value(), GetParam().smiles);
    const std::string block = chem::toMolBlock(drawing, false).value();
    ASSERT_EQ(toolkitReads(block), GetParam().smiles);
    const auto read = chem::fromMolBlock(block);
    ASSERT_TRUE(read) << read.reason();
    EXPECT_EQ(chem::toSmiles(*read).value(), GetParam().smiles);
    EXPECT_EQ(toolkitReads(chem::toMolBlock(*read, false).value()), GetParam().smiles);
    // A saved drawing comes back at its own points, to the block's four decimals of an Angstrom.
    ASSERT_EQ(read->atoms.size(), drawing.atoms.size());
    for (std::size_t i = 0; i < drawing.atoms.size(); ++i)
        EXPECT_LT(QLineF(read->atoms[i].pos, drawing.atoms[i].pos).length(), 1e-3) << "atom " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, MolBlockSizes,
    ::testing::Values(
        MixedSizes{"EBesideALongBond", {{"F/C=C/F", 1, {}}, {"CC", 3000 / 14.4, {0, 100}}}, "CC.F/C=C/F"},
        MixedSizes{"ZBesideALongBond", {{"F/C=C\\F", 1, {}}, {"CC", 3000 / 14.4, {0, 100}}}, "CC.F/C=C\\F"},
        MixedSizes{"WedgedCentreBesideALongBond",
                   {{"C[C@H](N)O", 1, {}}, {"CC", 3000 / 14.4, {0, 100}}},
                   "CC.C[C@H](N)O"},
        MixedSizes{"CentreAndEBesideAVeryLongBond",
                   {{"C[C@@H](O)/C=C/C", 1, {}}, {"CC", 300000 / 14.4, {-100000, 100}}},
                   "C/C=C/[C@@H](C)O.CC"},
        MixedSizes{
            "MoleculesOfVeryDifferentSizes",
            {{"F/C=C/F", 1, {}}, {"C[C@@H](O)/C=C/C", 200, {0, 2000}}, {"OC(=O)/C=C\\C(=O)O", 0.5, {40, 0}}},
            "C/C=C/[C@@H](C)O.F/C=C/F.O=C(O)/C=C\\C(=O)O"}),
    NamedCase());

TEST(FromMolBlock, NormalisesUnlessABondWouldComeOutShorterThanATenthOfTheMean)
{
    // Bonds of 1 and 11 units: the mean of 6 makes the short one 2.4 points, which stays. Bonds of 1 and 20:
    // the short one would be 1.37 points, so the block keeps its own size, 9.6 points to the unit.
    for (const auto& [longBond, factor] : {std::pair{11.0, 2.4}, std::pair{20.0, 9.6}}) {
        const auto d = chem::fromMolBlock(
            molBlock({{"C", 0, 0}, {"C", 1, 0}, {"C", 1, longBond}}, {{1, 2, 1, 0}, {2, 3, 1, 0}}));
        ASSERT_TRUE(d);
        EXPECT_NEAR(d->atoms[1].pos.x(), factor, 1e-9) << longBond;
        EXPECT_NEAR(d->atoms[2].pos.y(), -longBond * factor, 1e-9) << longBond;
    }
}

TEST(FromMolBlock, TakesTheLargestPaintableSizeWhereItsOwnDoesNotPaint)
{
    // F/C=C/F with bonds of about 1.5 Angstrom beside a bond of 150,000, which its own size puts 1.44e6
    // points away.
    const std::string block =
        "\n  far\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\nM  V30 COUNTS 6 4 0 0 0\n"
        "M  V30 BEGIN ATOM\nM  V30 1 F -2.6 -0.75 0 0\nM  V30 2 C -1.3 0 0 0\nM  V30 3 C 0 -0.75 0 0\n"
        "M  V30 4 F 1.3 0 0 0\nM  V30 5 C 0 5 0 0\nM  V30 6 C 150000 5 0 0\nM  V30 END ATOM\n"
        "M  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 2 2 2 3\nM  V30 3 1 3 4\nM  V30 4 1 5 6\nM  V30 END BOND\n"
        "M  V30 END CTAB\nM  END\n";
    ASSERT_EQ(toolkitReads(block), "CC.F/C=C/F");
    const auto d = chem::fromMolBlock(block);
    ASSERT_TRUE(d) << d.reason();
    EXPECT_EQ(chem::toSmiles(*d).value(), "CC.F/C=C/F");
    EXPECT_NEAR(d->atoms[5].pos.x(), maxPaintableCoordinate, 1e-6);
    EXPECT_NEAR(QLineF(d->atoms[0].pos, d->atoms[1].pos).length(), std::hypot(1.3, 0.75) * 1e6 / 150000,
                1e-6);
}

TEST(TextWriters, GiveEmptyResultsForAnEmptyDrawing)
{
    const Document empty;
    EXPECT_EQ(chem::toSmiles(empty), "");
    EXPECT_EQ(chem::toInchi(empty), "");
    EXPECT_EQ(chem::toInchiKey(empty), "");
    const std::vector<MolBond> table = bondTable(chem::toMolBlock(empty, false).value());
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(QString::fromStdString(chem::toMolBlock(empty, false).value()).split('\n')[3].left(6),
              "  0  0");
}

TEST(TextWriters, WriteOnlyTheMolBlockForAValenceError)
{
    const Document d = pentavalentCarbon();
    EXPECT_EQ(chem::toSmiles(d), "");
    EXPECT_EQ(chem::toInchi(d), "");
    EXPECT_EQ(chem::toInchiKey(d), "");
    const std::string block = chem::toMolBlock(d, false).value();
    EXPECT_EQ(bondTable(block).size(), 5u);
    const auto back = chem::fromMolBlock(block);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->atoms.size(), 6u);
}

// MOL blocks carry Kekulé bonds, which every reader turns back into the same rings.
TEST(TextWriters, WriteBenzeneAromaticInSmilesAndKekuleInMol)
{
    EXPECT_EQ(chem::toSmiles(benzene()), "c1ccccc1");
    std::vector<int> types;
    for (const MolBond& b : bondTable(chem::toMolBlock(benzene(), false).value()))
        types.push_back(b.type);
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<int>{1, 1, 1, 2, 2, 2}));
}

TEST(TextWriters, WriteV3000OnRequest)
{
    const std::string v3 = chem::toMolBlock(benzene(), true).value();
    EXPECT_NE(v3.find("V3000"), std::string::npos);
    EXPECT_NE(v3.find("M  V30 COUNTS 6 6"), std::string::npos);
    EXPECT_EQ(chem::toMolBlock(benzene(), false).value().find("V3000"), std::string::npos);
}

// A point at the edge of what V2000's coordinate columns hold ("%10.4f": -9999.9999 to 99999.9999 Angstrom,
// 9.6 points each, y pointing up) and whether the block is V3000; the block reads back with the atom at its
// point. A block past them was written with its columns run together and did not read back.
struct ColumnCase {
    const char* name;
    QPointF point;
    bool v3000;
};

void PrintTo(const ColumnCase& c, std::ostream* os)
{
    *os << c.name;
}

class MolColumns : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(MolColumns, WriteV3000WherePointsPassV2000sColumns)
{
    Document d;
    d.addAtom(GetParam().point, 8);
    const std::string block = chem::toMolBlock(d, false).value();
    EXPECT_EQ(block.find("V3000") != std::string::npos, GetParam().v3000) << block;
    const Result<Document> back = chem::fromMolBlock(block);
    ASSERT_TRUE(back) << block;
    EXPECT_NEAR(back->atoms[0].pos.x(), GetParam().point.x(), 1e-3);
    EXPECT_NEAR(back->atoms[0].pos.y(), GetParam().point.y(), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Table, MolColumns,
                         ::testing::Values(ColumnCase{"LargestX", {959999.99, 0}, false},
                                           ColumnCase{"PastTheLargestX", {960000, 0}, true},
                                           ColumnCase{"SmallestX", {-95999.99, 0}, false},
                                           ColumnCase{"PastTheSmallestX", {-96000, 0}, true},
                                           ColumnCase{"LargestY", {0, 95999.99}, false},
                                           ColumnCase{"PastTheLargestY", {0, 96000}, true},
                                           ColumnCase{"SmallestY", {0, -959999.99}, false},
                                           ColumnCase{"PastTheSmallestY", {0, -1e6}, true}),
                         NamedCase());

// More atoms than V2000's counts line holds, in molecules within the size limit: V3000 too.
TEST(TextWriters, WriteV3000PastV2000sCounts)
{
    Document d;
    for (int i = 0; i < 1200; ++i) {
        d.addAtom(QPointF(internalBondLength * (i % 600), 30.0 * (i / 600)), 6);
        if (i % 600 != 0)
            d.bonds.push_back(Bond{i - 1, i});
    }
    const std::string block = chem::toMolBlock(d, false).value();
    EXPECT_NE(block.find("M  V30 COUNTS 1200 1198"), std::string::npos);
    EXPECT_EQ(chem::fromMolBlock(block).value().atoms.size(), 1200u);
}

TEST(TextWriters, WriteTheDrawnWedgeInTheMolBlock)
{
    // L-alanine from SMILES; its MOL block must carry the layout's wedge as drawn and read back the same.
    const auto d = chem::fromSmiles("C[C@H](N)C(=O)O");
    ASSERT_TRUE(d);
    const std::vector<MolBond> table = bondTable(chem::toMolBlock(*d, false).value());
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
    for (const MolBond& b : bondTable(chem::toMolBlock(wavy, false).value()))
        wavyCodes += b.stereo == 4;
    EXPECT_EQ(wavyCodes, 1);
    const auto back = chem::fromMolBlock(chem::toMolBlock(wavy, false).value());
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
    const std::string block = chem::toMolBlock(d, false).value();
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
    EXPECT_EQ(bondTable(chem::toMolBlock(d, false).value()).size(), 2u);
    d.bonds[2].order = 1;
    EXPECT_EQ(chem::toSmiles(d), "C.C.CC");
}

// Above the size limit the writers refuse, saying so, rather than overflow the toolkit's stack; the
// limit counts the atoms of the largest molecule, label expansions included.
TEST(TextWriters, RefuseMoleculesAboveTheSizeLimit)
{
    Document chain;
    for (int i = 0; i <= chem::maxMoleculeAtoms; ++i) {
        chain.addAtom(QPointF(14.4 * i, 0), 6);
        if (i > 0)
            chain.bonds.push_back(Bond{i - 1, i});
    }
    EXPECT_EQ(chem::largestMolecule(chain), chem::maxMoleculeAtoms + 1);
    const std::string tooLarge = "molecule too large: 1001 atoms, the limit is 1000";
    EXPECT_EQ(chem::toSmiles(chain).reason(), tooLarge);
    EXPECT_EQ(chem::toMolBlock(chain, false).reason(), tooLarge);
    EXPECT_EQ(chem::toInchi(chain).reason(), tooLarge);
    EXPECT_EQ(chem::toInchiKey(chain).reason(), tooLarge);

    // Molecules within the limit that hold more atoms together than one InChI can.
    Document chains;
    for (int i = 0; i < 1024; ++i) {
        chains.addAtom(QPointF(14.4 * (i % 512), 30.0 * (i / 512)), 6);
        if (i % 512)
            chains.bonds.push_back(Bond{i - 1, i});
    }
    const std::string tooMany = "too many atoms for one InChI: 1024, the InChI library takes at most 1023";
    EXPECT_EQ(chem::toInchi(chains).reason(), tooMany);
    EXPECT_EQ(chem::toInchiKey(chains).reason(), tooMany);
    chains.atoms.pop_back();
    chains.bonds.pop_back();
    const std::string formula = "InChI=1S/C512H1026.C511H1024/";
    EXPECT_EQ(chem::toInchi(chains).value().substr(0, formula.size()), formula);

    Document two = benzene();
    two.addAtom(QPointF(0, 50), 6);
    two.addAtom(QPointF(14.4, 50), 0);
    two.atoms[7].label = "OMe";
    two.bonds.push_back(Bond{6, 7});
    two.bonds.push_back(Bond{0, 6, 1, BondStereo::Interaction});
    EXPECT_EQ(chem::largestMolecule(two), 6);
    two.atoms[7].label = "Ph";
    EXPECT_EQ(chem::largestMolecule(two), 7);
}

// The readers refuse such a molecule as soon as it is parsed: reading and laying out a chain of this length
// takes over twenty seconds.
TEST(TextReaders, RefuseMoleculesAboveTheSizeLimit)
{
    const std::string chain(chem::maxMoleculeAtoms + 1, 'C');
    EXPECT_EQ(chem::fromSmiles(chain).reason(), "molecule too large: 1001 atoms, the limit is 1000");
    EXPECT_EQ(chem::fromSmiles("CC." + chain).reason(), "molecule too large: 1001 atoms, the limit is 1000");
    EXPECT_TRUE(chem::fromSmiles(std::string(chem::maxMoleculeAtoms, 'C')));

    // A V3000 chain of n carbons.
    const auto chainBlock = [](int n) {
        std::string block =
            "\n  chain\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\nM  V30 COUNTS " +
            std::to_string(n) + " " + std::to_string(n - 1) + " 0 0 0\nM  V30 BEGIN ATOM\n";
        for (int i = 1; i <= n; ++i)
            block += "M  V30 " + std::to_string(i) + " C " + std::to_string(1.5 * i) + " 0 0 0\n";
        block += "M  V30 END ATOM\nM  V30 BEGIN BOND\n";
        for (int i = 1; i < n; ++i)
            block += "M  V30 " + std::to_string(i) + " 1 " + std::to_string(i) + " " + std::to_string(i + 1) +
                     "\n";
        return block + "M  V30 END BOND\nM  V30 END CTAB\nM  END\n";
    };
    EXPECT_EQ(chem::fromMolBlock(chainBlock(100))->atoms.size(), 100u);
    EXPECT_EQ(chem::fromMolBlock(chainBlock(chem::maxMoleculeAtoms + 1)).reason(),
              "molecule too large: 1001 atoms, the limit is 1000");
}

TEST(TextWriters, KeepMapNumbers)
{
    Document d;
    d.addAtom(QPointF(0, 0), 6);
    d.addAtom(QPointF(14.4, 0), 8);
    d.atoms[1].map = 5;
    d.bonds = {Bond{0, 1}};
    EXPECT_EQ(chem::toSmiles(d), "C[OH:5]");
    const auto back = chem::fromMolBlock(chem::toMolBlock(d, false).value());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->atoms[0].map, 0);
    EXPECT_EQ(back->atoms[1].map, 5);
}

// A charge or map number beyond what SMILES, InChI, CDX and MOL files hold would be written as another one
// (a map of 1000 overflows the MOL atom line, a charge of -2^31 vanishes from the SMILES): every writer
// refuses it, naming the atom, and so do the readers of chemical text.
TEST(TextWriters, RefuseChargesAndMapsBeyondTheFormats)
{
    struct Case {
        int charge;
        int map;
        const char* reason;
    };
    for (const Case& c : {Case{128, 0, "atom 1 has charge 128, outside -128 to 127"},
                          Case{-2147483647 - 1, 0, "atom 1 has charge -2147483648, outside -128 to 127"},
                          Case{0, 1000, "atom 1 has map number 1000, above 999"}}) {
        Document d = smilesDrawing("CO");
        d.atoms[1].charge = c.charge;
        d.atoms[1].map = c.map;
        EXPECT_EQ(chem::toSmiles(d).reason(), c.reason);
        EXPECT_EQ(chem::toMolBlock(d, false).reason(), c.reason);
        EXPECT_EQ(chem::toMolBlock(d, true).reason(), c.reason);
        EXPECT_EQ(chem::toInchi(d).reason(), c.reason);
        EXPECT_EQ(chem::toInchiKey(d).reason(), c.reason);
    }
    Document edge = smilesDrawing("CO");
    edge.atoms[0].charge = -128;
    edge.atoms[1].charge = 127;
    edge.atoms[1].map = 999;
    EXPECT_TRUE(chem::toSmiles(edge));
    EXPECT_TRUE(chem::toMolBlock(edge, false));
    EXPECT_EQ(chem::fromSmiles("C[OH:1000]").reason(), "atom 1 has map number 1000, above 999");
    EXPECT_EQ(chem::fromSmiles("C[OH:999]").value().atoms[1].map, 999);
}

// A one-atom V2000 block of iron with the given property lines.
std::string ironV2000(const std::string& properties)
{
    return "\n  test\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
           "    0.0000    0.0000    0.0000 Fe  0  0  0  0  0  0  0  0  0  0  0  0\n" +
           properties + "\nM  END\n";
}

// A one-atom V3000 block of iron with the given atom properties.
std::string ironV3000(const std::string& properties)
{
    return "\n  test\n\n  0  0  0     0  0            999 V3000\nM  V30 BEGIN CTAB\nM  V30 COUNTS 1 0 0 0 0\n"
           "M  V30 BEGIN ATOM\nM  V30 1 Fe 0 0 0 0 " +
           properties + "\nM  V30 END ATOM\nM  V30 END CTAB\nM  END\n";
}

struct ChargeSpelling {
    const char* name;
    std::string text;
    bool smiles;        // SMILES, else a MOL block
    int toolkitCharge;  // the charge of the toolkit's own reading, wrapped into a signed byte
    const char* reason; // the refusal, or "" when the text reads with the toolkit's charge
};

void PrintTo(const ChargeSpelling& c, std::ostream* os)
{
    *os << c.name;
}

class ChargeSpellings : public ::testing::TestWithParam<ChargeSpelling> {};

// The toolkit wraps a charge outside a signed byte into another one ("[Fe+999]" reads as -25): the readers
// find such charges in the text, as the toolkit would read them, before it parses.
TEST_P(ChargeSpellings, BeyondASignedByteAreRefusedBeforeTheToolkitWrapsThem)
{
    const ChargeSpelling& c = GetParam();
    const std::unique_ptr<RDKit::RWMol> toolkit(c.smiles ? RDKit::SmilesToMol(c.text, 0, false)
                                                         : RDKit::MolBlockToMol(c.text, false, false, true));
    ASSERT_TRUE(toolkit);
    EXPECT_EQ(toolkit->getAtomWithIdx(0)->getFormalCharge(), c.toolkitCharge);
    const Result<Document> read = c.smiles ? chem::fromSmiles(c.text) : chem::fromMolBlock(c.text);
    if (*c.reason) {
        EXPECT_EQ(read.reason(), c.reason);
    } else {
        ASSERT_TRUE(read) << read.reason();
        EXPECT_EQ(read->atoms[0].charge, c.toolkitCharge);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChargeSpellings,
    ::testing::Values(ChargeSpelling{"Smiles999", "[Fe+999]", true, -25,
                                     "the atom [Fe+999] has charge 999, outside -128 to 127"},
                      ChargeSpelling{"Smiles128", "[Fe+128]", true, -128,
                                     "the atom [Fe+128] has charge 128, outside -128 to 127"},
                      ChargeSpelling{"SmilesMinus129", "[Fe-129]", true, 127,
                                     "the atom [Fe-129] has charge -129, outside -128 to 127"},
                      ChargeSpelling{"SmilesWithMapAndName", "[N+200:3](C)(C)(C)C name", true, -56,
                                     "the atom [N+200:3] has charge 200, outside -128 to 127"},
                      ChargeSpelling{"Smiles127", "[Fe+127]", true, 127, ""},
                      ChargeSpelling{"SmilesMinus128", "[Fe-128]", true, -128, ""},
                      ChargeSpelling{"SmilesDoublePlusAndMap", "[Fe++:12]", true, 2, ""},
                      ChargeSpelling{"V2000Chg200", ironV2000("M  CHG  1   1 200"), false, -56,
                                     "atom 1 has charge 200, outside -128 to 127"},
                      ChargeSpelling{"V2000ChgMinus200", ironV2000("M  CHG  1   1-200"), false, 56,
                                     "atom 1 has charge -200, outside -128 to 127"},
                      ChargeSpelling{"V2000Chg127", ironV2000("M  CHG  1   1 127"), false, 127, ""},
                      // Four columns a charge: the toolkit reads "  12" of "  128".
                      ChargeSpelling{"V2000ChgPastItsColumns", ironV2000("M  CHG  1   1  128"), false, 12,
                                     ""},
                      ChargeSpelling{"V2000ChgPlusSign", ironV2000("M  CHG  1   1 +200"), false, 0, ""},
                      // The last charge as short as the line leaves it.
                      ChargeSpelling{"V2000ChgShortField", ironV2000("M  CHG  1   1200"), false, -56,
                                     "atom 1 has charge 200, outside -128 to 127"},
                      ChargeSpelling{"V2000ChgShortSecond", ironV2000("M  CHG  2   1   1   1200"), false, -56,
                                     "atom 1 has charge 200, outside -128 to 127"},
                      ChargeSpelling{"V2000ChgOfTwo", ironV2000("M  CHG  1   112"), false, 12, ""},
                      ChargeSpelling{"V2000ChgWithout", ironV2000("M  CHG  1   1"), false, 0, ""},
                      ChargeSpelling{"SmilesLeadingSpace", " [Fe+999]", true, -25,
                                     "the atom [Fe+999] has charge 999, outside -128 to 127"},
                      ChargeSpelling{"V2000SecondChgLine", ironV2000("M  CHG  1   1   2\nM  CHG  1   1 300"),
                                     false, 44, "atom 1 has charge 300, outside -128 to 127"},
                      ChargeSpelling{"V3000Chg300", ironV3000("CHG=300"), false, 44,
                                     "atom 1 has charge 300, outside -128 to 127"},
                      ChargeSpelling{"V3000LowerCaseKey", ironV3000("chg=-300"), false, -44,
                                     "atom 1 has charge -300, outside -128 to 127"},
                      ChargeSpelling{"V3000Continued", ironV3000("-\nM  V30 CHG=300"), false, 44,
                                     "atom 1 has charge 300, outside -128 to 127"},
                      ChargeSpelling{"V3000ChgPlusSign", ironV3000("CHG=+300"), false, 0, ""},
                      ChargeSpelling{"V3000Chg127", ironV3000("CHG=127"), false, 127, ""}),
    NamedCase());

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
                      SmilesCase{"Cn1cnc2c1c(=O)n(C)c(=O)n2C", ""},          // caffeine
                      SmilesCase{"*c1ccccc1", ""},                           // an attachment point
                      SmilesCase{"[*:1]c1ccc([*:2])cc1", ""},                // numbered attachment points
                      SmilesCase{"*C(=O)Nc1ccc(*)cc1", ""},                  // a polymer's repeat unit
                      SmilesCase{"*1ccccc1", ""},                            // any atom in an aromatic ring
                      SmilesCase{"*1cccc1", ""}));                           // and in a five-membered one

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

} // namespace
