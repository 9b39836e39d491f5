// Chemistry that survives the round trip: SMILES or InChI -> drawing -> MOL block, SMILES and InChI -> the
// same molecule, over named molecules and the shared drug set.

#include "chem/conversion.h"
#include "chem/formats.h"
#include "chem/inchi_bridge.h"
#include "support/shared_data.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace {

// The molecule of a SMILES as a drawing can hold it: isotopes removed, stereo perceived.
std::unique_ptr<RDKit::RWMol> sourceMolecule(const std::string& smiles)
{
    std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(smiles));
    for (RDKit::Atom* atom : mol->atoms())
        atom->setIsotope(0);
    RDKit::MolOps::assignStereochemistry(*mol, true, true);
    return mol;
}

// The toolkit's own reading of a MOL block, explicit hydrogens kept as the module's reader keeps them; null
// when it refuses the block.
std::unique_ptr<RDKit::RWMol> toolkitRead(const std::string& block)
{
    try {
        return std::unique_ptr<RDKit::RWMol>(RDKit::MolBlockToMol(block, true, false));
    } catch (...) {
        return nullptr;
    }
}

// The drawing's molecule as the writers see it.
std::unique_ptr<RDKit::RWMol> preparedMolecule(const Document& d)
{
    auto mol = moleculeFromDocument(d, true);
    EXPECT_TRUE(prepareMolecule(*mol, true));
    return mol;
}

// Bond type and stereo code columns of a V2000 block's bond table.
std::vector<std::pair<int, int>> bondTypesAndStereo(const std::string& block)
{
    const QStringList lines = QString::fromStdString(block).split('\n');
    const int atoms = lines[3].left(3).trimmed().toInt();
    const int bonds = lines[3].mid(3, 3).trimmed().toInt();
    std::vector<std::pair<int, int>> result;
    for (int i = 0; i < bonds; ++i) {
        const QString l = lines[4 + atoms + i];
        result.emplace_back(l.mid(6, 3).trimmed().toInt(), l.mid(9, 3).trimmed().toInt());
    }
    return result;
}

bool isStereoBond(const RDKit::Bond* bond)
{
    return bond->getBondType() == RDKit::Bond::DOUBLE && bond->getStereo() >= RDKit::Bond::STEREOZ;
}

// Atoms with a configuration in mol.
std::set<unsigned> stereocentres(const RDKit::ROMol& mol)
{
    std::set<unsigned> centres;
    for (const RDKit::Atom* atom : mol.atoms()) {
        if (atom->getChiralTag() != RDKit::Atom::CHI_UNSPECIFIED)
            centres.insert(atom->getIdx());
    }
    return centres;
}

// Canonical SMILES of mol read from a drawing of source, with the ring double bonds that source leaves open
// left open. An open double bond is drawn with a wavy neighbour, but the toolkit finds no open E/Z in rings,
// so an open ring double bond of a macrocycle keeps the geometry of its drawing.
std::string canonicalAsDrawnFrom(RDKit::RWMol& mol, const RDKit::ROMol& source)
{
    for (const RDKit::Bond* bond : source.bonds()) {
        if (bond->getBondType() == RDKit::Bond::DOUBLE && !isStereoBond(bond) &&
            source.getRingInfo()->numBondRings(bond->getIdx()) > 0)
            mol.getBondWithIdx(bond->getIdx())->setStereo(RDKit::Bond::STEREONONE);
    }
    return RDKit::MolToSmiles(mol);
}

// True when two neighbours of one atom lie in the same direction from it. The toolkit's layout does this to a
// few bridged polycycles (buprenorphine); the configuration of such an atom then rests on rounding.
bool drawsAtomsOnOneLine(const Document& d)
{
    for (int atom = 0; atom < int(d.atoms.size()); ++atom) {
        std::vector<double> angles;
        for (int next : d.neighbors(atom)) {
            const QPointF v = d.atoms[next].pos - d.atoms[atom].pos;
            angles.push_back(std::atan2(v.y(), v.x()));
        }
        std::sort(angles.begin(), angles.end());
        for (size_t i = 1; i < angles.size(); ++i) {
            if (angles[i] - angles[i - 1] < 1e-3)
                return true;
        }
    }
    return false;
}

struct NamedMolecule {
    const char* name;
    const char* smiles;
};

void PrintTo(const NamedMolecule& m, std::ostream* out)
{
    *out << m.name;
}

class NamedRoundTrip : public ::testing::TestWithParam<NamedMolecule> {};

// Aromatic rings come out of the MOL block as Kekulé bonds with their N-H, charged rings keep their charge,
// and trans ring double bonds of macrocycles stay trans: the toolkit and the module read the same molecule.
// The drawing adds no stereo: no wedges at a tert-butyl carbon, and no stereocentre left open drawn as an
// upright cross, which would read as a Fischer projection.
TEST_P(NamedRoundTrip, MolBlockReadsBackAsTheSameMolecule)
{
    const auto source = sourceMolecule(GetParam().smiles);
    const std::string want = RDKit::MolToSmiles(*source);
    const std::set<unsigned> centres = stereocentres(*source);
    const auto d = chem::fromSmiles(GetParam().smiles);
    ASSERT_TRUE(d);
    EXPECT_EQ(chem::toSmiles(*d), want);
    const std::string block = chem::toMolBlock(*d, false).value();
    for (const auto& [type, stereo] : bondTypesAndStereo(block)) {
        EXPECT_NE(type, 4) << "aromatic bond type in\n" << block;
        EXPECT_TRUE((stereo != 1 && stereo != 6) || !centres.empty()) << "wedge in\n" << block;
    }
    const auto toolkit = toolkitRead(block);
    ASSERT_TRUE(toolkit) << block;
    EXPECT_EQ(RDKit::MolToSmiles(*toolkit), want);
    EXPECT_EQ(stereocentres(*toolkit), centres);
    const auto module = chem::fromMolBlock(block);
    ASSERT_TRUE(module);
    EXPECT_EQ(chem::toSmiles(*module), want);
}

INSTANTIATE_TEST_SUITE_P(
    Molecules, NamedRoundTrip,
    ::testing::Values(NamedMolecule{"pyrrole", "c1cc[nH]c1"},
                      NamedMolecule{"tertButylpyrrole", "CC(C)(C)C1=CC=CN1"},
                      NamedMolecule{"indole", "c1ccc2[nH]ccc2c1"}, NamedMolecule{"imidazole", "c1c[nH]cn1"},
                      NamedMolecule{"triazole124", "c1nc[nH]n1"}, NamedMolecule{"tetrazole", "c1nn[nH]n1"},
                      NamedMolecule{"porphine", "c1cc2cc3ccc(cc4ccc(cc5ccc(cc1n2)[nH]5)n4)[nH]3"},
                      NamedMolecule{"azulene", "c1ccc2cccc2cc1"}, NamedMolecule{"pyridinium", "c1cc[nH+]cc1"},
                      NamedMolecule{"cyclopentadienide", "[cH-]1cccc1"},
                      NamedMolecule{"transCyclododecene", "C1CCCC/C=C/CCCCC1"},
                      NamedMolecule{"chlorinatedResorcylicLactone",
                                    "OC1=CC(O)=C2C(CC(=O)CCCC\\C=C\\CCOC2=O)=C1Cl"},
                      NamedMolecule{"macrolideDiene", "C/C=C/C=C/C1CCCCCC/C=C/C=C/CCCCC(=O)O1"},
                      NamedMolecule{"bromochlorofluoroiodomethane", "FC(Cl)(Br)I"},
                      NamedMolecule{"neopentane", "CC(C)(C)C"},
                      NamedMolecule{"openQuaternaryCentre", "CCC(C)(CC(C)(C)C)c1ccccc1"},
                      NamedMolecule{"alanine", "C[C@H](N)C(=O)O"}, NamedMolecule{"openButene", "CC=CC"},
                      NamedMolecule{"openAldoxime", "CC=NO"}, NamedMolecule{"openDiene", "CC=CC=CCO"}),
    [](const auto& info) { return std::string(info.param.name); });

// How the stereo of a drawing's molecule D differs from that of the molecule M it was drawn from, atom for
// atom.
struct StereoComparison {
    std::vector<std::string> faults; // centres or double bonds whose configuration changed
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
        const RDKit::Bond* drawn = d.getBondWithIdx(bond->getIdx());
        if (!isStereoBond(bond))
            result.fixedByDrawing += isStereoBond(drawn);
        else if (drawn->getStereo() != bond->getStereo())
            result.faults.push_back("bond " + std::to_string(bond->getIdx()) + " changed geometry");
    }
    return result;
}

// The drug set keeps every stereocentre and the E/Z of every double bond that has one through the drawing,
// macrocycles included; no atom gains a configuration, and a double bond left open stays open but in a
// macrocycle ring, where the drawing fixes it. The others write exactly the text they were drawn from.
TEST(DrugSet, SmilesSurvivesDrawingAndBack)
{
    SHARED_DRUGS_OR_SKIP(drugs);
    int exact = 0, doubleBonds = 0;
    for (const auto& [smiles, name] : drugs) {
        const auto source = sourceMolecule(smiles);
        const auto d = chem::fromSmiles(smiles);
        ASSERT_TRUE(d) << smiles;
        const StereoComparison c = compareStereo(*source, *preparedMolecule(*d));
        EXPECT_TRUE(c.faults.empty()) << name << " " << smiles << "\n  " << c.faults.front();
        for (const RDKit::Bond* bond : source->bonds())
            doubleBonds += isStereoBond(bond);
        if (c.fixedByDrawing == 0) {
            EXPECT_EQ(chem::toSmiles(*d), RDKit::MolToSmiles(*source)) << smiles;
            ++exact;
        }
    }
    EXPECT_GT(exact, 990);
    EXPECT_GT(doubleBonds, 100);
}

// SMILES -> drawing -> MOL block: the toolkit and the module both read the molecule the drawing was made
// from. Left out are the drawings whose layout puts two atoms on one line from a third, whose configuration
// no drawing of those coordinates can say. Wedges start only at the source's stereocentres.
TEST(DrugSet, MolBlockReadsBackAsTheSameMolecule)
{
    SHARED_DRUGS_OR_SKIP(drugs);
    int compared = 0, onOneLine = 0;
    for (const auto& [smiles, name] : drugs) {
        const auto source = sourceMolecule(smiles);
        const auto d = chem::fromSmiles(smiles);
        ASSERT_TRUE(d) << smiles;
        const std::string block = chem::toMolBlock(*d, false).value();
        const std::set<unsigned> centres = stereocentres(*source);
        for (const Bond& bond : d->bonds) {
            if (bond.stereo == BondStereo::Wedge || bond.stereo == BondStereo::Hash) {
                EXPECT_TRUE(centres.count(unsigned(bond.a))) << name << " wedge at atom " << bond.a;
            }
        }
        if (drawsAtomsOnOneLine(*d)) {
            ++onOneLine;
            continue;
        }
        const auto toolkit = toolkitRead(block);
        ASSERT_TRUE(toolkit) << name << "\n" << block;
        const std::set<unsigned> read = stereocentres(*toolkit);
        EXPECT_TRUE(std::includes(centres.begin(), centres.end(), read.begin(), read.end())) << name;
        EXPECT_EQ(canonicalAsDrawnFrom(*toolkit, *source), RDKit::MolToSmiles(*source)) << name;
        const auto module = chem::fromMolBlock(block);
        ASSERT_TRUE(module) << name;
        EXPECT_EQ(chem::toSmiles(*module), chem::toSmiles(*d)) << name;
        ++compared;
    }
    EXPECT_GE(compared, 990);
    EXPECT_LE(onOneLine, 5);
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

// Every structure the InChI library takes gives the same InChI back through its drawing, but for the ring
// double bonds that the drawing fixes (as above).
TEST(DrugSet, InchiSurvivesDrawingAndBack)
{
    SHARED_DRUGS_OR_SKIP(drugs);
    int exact = 0, refused = 0;
    for (const auto& [smiles, name] : drugs) {
        const std::string inchi = chem::molToInchi(*sourceMolecule(smiles));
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
        const std::string written = chem::toInchi(*d).value();
        const StereoComparison c = compareStereo(*source, *preparedMolecule(*d));
        if (c.fixedByDrawing == 0) {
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
