/*
 * Tests the chem bridge that turns RDKit molecules into standard InChI text, InChI text into keys,
 * and InChI text back into molecules. Parameterised tables fix the exact InChI and key for SMILES
 * inputs, the molecule each InChI must give, and the texts that must give neither a molecule nor a
 * key. Further tests run over the shared drug set and skip when it is absent; they check mirror
 * images, atom order, explicit hydrogens, round trips and randomly damaged texts. The tests read
 * an empty string from molToInchi or inchiToInchiKey as the bridge refusing its input.
 */
#include "chem/inchi_bridge.h"
#include "support/shared_data.h"

#include <GraphMol/GraphMol.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::unique_ptr<RDKit::RWMol> molFromSmiles(const std::string& smiles)
{
    // SmilesToMol hands back a raw owning pointer, which may be null. Wrapping it at once gives
    // the caller ownership and frees the molecule on every path.
    return std::unique_ptr<RDKit::RWMol>(RDKit::SmilesToMol(smiles));
}

std::string inchiOfSmiles(const std::string& smiles)
{
    const auto mol = molFromSmiles(smiles);
    // A SMILES that does not parse gives a fixed text that cannot start with "InChI=", so a
    // comparison fails with a readable value instead of dereferencing null. A parsed molecule that
    // the bridge refuses gives the empty string.
    return mol ? chem::molToInchi(*mol) : "unparsed SMILES";
}

// The InChI of the mirror image: the inversion layer's 0 and 1 swapped.
std::string mirroredInchi(std::string inchi)
{
    // Only the first "/m" is used, and only the characters after its tag up to the next "/" or the
    // end of the text are scanned. Example: "/t2-/m0/s1" becomes "/t2-/m1/s1". Text without an
    // inversion layer comes back unchanged.
    const size_t layer = inchi.find("/m");
    if (layer == std::string::npos)
        return inchi;
    // Only the digits 0 and 1 are swapped; any other character inside the layer stays as it is.
    for (size_t i = layer + 2; i < inchi.size() && inchi[i] != '/'; ++i) {
        if (inchi[i] == '0' || inchi[i] == '1')
            inchi[i] = inchi[i] == '0' ? '1' : '0';
    }
    return inchi;
}

// One row of the KnownInchis table: a SMILES, the exact standard InChI it must give, and, when key
// is not empty, the InChIKey of that InChI.
struct KnownInchi {
    const char* smiles;
    const char* inchi;
    const char* key; // "" where the key is not a fixed expectation
};

// Gives gtest a printable form for each parameter, so a failing row is reported by its SMILES.
std::ostream& operator<<(std::ostream& out, const KnownInchi& known)
{
    return out << known.smiles;
}

class KnownInchis : public ::testing::TestWithParam<KnownInchi> {};

TEST_P(KnownInchis, SmilesGivesTheStandardInchiAndKey)
{
    const KnownInchi& known = GetParam();
    const std::string inchi = inchiOfSmiles(known.smiles);
    EXPECT_EQ(inchi, known.inchi);
    // Only the empty C string has a zero first character, so the rows whose key is not fixed check
    // the InChI alone.
    if (*known.key) {
        // The key is made from the InChI the bridge produced, not from the expected one, so a
        // wrong InChI also shows up as a wrong key.
        EXPECT_EQ(chem::inchiToInchiKey(inchi), known.key);
    }
}

// The four L-alanine spellings must give one InChI and one key, and so must the aromatic and
// Kekulé forms of caffeine. The alanine and butene keys differ from their stereo-free or mirrored
// forms only in the middle block.
INSTANTIATE_TEST_SUITE_P(
    InchiBridge, KnownInchis,
    ::testing::Values(
        KnownInchi{"CCO", "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3", "LFQSCWFLJHTTHZ-UHFFFAOYSA-N"},
        // L-alanine written four ways: implicit H in two positions, explicit H first and inside
        KnownInchi{"N[C@@H](C)C(=O)O", "InChI=1S/C3H7NO2/c1-2(4)3(5)6/h2H,4H2,1H3,(H,5,6)/t2-/m0/s1",
                   "QNAYBMKLOCPYGJ-REOHCLBHSA-N"},
        KnownInchi{"C[C@H](N)C(=O)O", "InChI=1S/C3H7NO2/c1-2(4)3(5)6/h2H,4H2,1H3,(H,5,6)/t2-/m0/s1",
                   "QNAYBMKLOCPYGJ-REOHCLBHSA-N"},
        KnownInchi{"[H][C@@](C)(N)C(=O)O", "InChI=1S/C3H7NO2/c1-2(4)3(5)6/h2H,4H2,1H3,(H,5,6)/t2-/m0/s1",
                   "QNAYBMKLOCPYGJ-REOHCLBHSA-N"},
        KnownInchi{"C[C@]([H])(N)C(=O)O", "InChI=1S/C3H7NO2/c1-2(4)3(5)6/h2H,4H2,1H3,(H,5,6)/t2-/m0/s1",
                   "QNAYBMKLOCPYGJ-REOHCLBHSA-N"},
        // D-alanine
        KnownInchi{"N[C@H](C)C(=O)O", "InChI=1S/C3H7NO2/c1-2(4)3(5)6/h2H,4H2,1H3,(H,5,6)/t2-/m1/s1",
                   "QNAYBMKLOCPYGJ-UWTATZPHSA-N"},
        KnownInchi{"C/C=C/C", "InChI=1S/C4H8/c1-3-4-2/h3-4H,1-2H3/b4-3+", "IAQRGUVFOMOMEM-ONEGZZNKSA-N"},
        KnownInchi{"C/C=C\\C", "InChI=1S/C4H8/c1-3-4-2/h3-4H,1-2H3/b4-3-", "IAQRGUVFOMOMEM-ARJAWSKDSA-N"},
        KnownInchi{"CC=CC", "InChI=1S/C4H8/c1-3-4-2/h3-4H,1-2H3", "IAQRGUVFOMOMEM-UHFFFAOYSA-N"},
        // caffeine, aromatic and Kekulé input
        KnownInchi{"Cn1cnc2c1c(=O)n(C)c(=O)n2C",
                   "InChI=1S/C8H10N4O2/c1-10-4-9-6-5(10)7(13)12(3)8(14)11(6)2/h4H,1-3H3",
                   "RYYVLZVUVIJVGH-UHFFFAOYSA-N"},
        KnownInchi{"CN1C=NC2=C1C(=O)N(C)C(=O)N2C",
                   "InChI=1S/C8H10N4O2/c1-10-4-9-6-5(10)7(13)12(3)8(14)11(6)2/h4H,1-3H3",
                   "RYYVLZVUVIJVGH-UHFFFAOYSA-N"},
        KnownInchi{"c1ccccc1", "InChI=1S/C6H6/c1-2-4-6-5-3-1/h1-6H", "UHOVQNZJYSORNB-UHFFFAOYSA-N"},
        // salts: the charge and proton layers
        KnownInchi{"CC(=O)[O-].[Na+]", "InChI=1S/C2H4O2.Na/c1-2(3)4;/h1H3,(H,3,4);/q;+1/p-1",
                   "VMHLLURERBWHNL-UHFFFAOYSA-M"},
        KnownInchi{"[NH4+].[Cl-]", "InChI=1S/ClH.H3N/h1H;1H3", "NLXLAEXVIDQMFP-UHFFFAOYSA-N"},
        KnownInchi{"C[N+](C)(C)C", "InChI=1S/C4H12N/c1-5(2,3)4/h1-4H3/q+1", ""},
        // isotopes: shifts from the rounded average mass, hydrogen isotopes by letter
        KnownInchi{"[13CH4]", "InChI=1S/CH4/h1H4/i1+1", ""},
        KnownInchi{"C[81Br]", "InChI=1S/CH3Br/c1-2/h1H3/i2+1", ""},
        KnownInchi{"[235U]", "InChI=1S/U/i1-3", ""}, KnownInchi{"[2H]C", "InChI=1S/CH4/h1H4/i1D", ""},
        KnownInchi{"[3H]O[3H]", "InChI=1S/H2O/h1H2/i/hT2", ""},
        // radicals show in the hydrogen count
        KnownInchi{"[CH3]", "InChI=1S/CH3/h1H3", ""}, KnownInchi{"[CH2]", "InChI=1S/CH2/h1H2", ""},
        KnownInchi{"[H][H]", "InChI=1S/H2/h1H", ""},
        // a bare proton has no formula layer
        KnownInchi{"[H+]", "InChI=1S/p+1", "GPRLSGONYQIRFK-UHFFFAOYSA-N"}));

// For each drug whose InChI has an inversion layer, the chirality tag of every atom is inverted.
// The new InChI must equal the old one with that layer's 0s and 1s swapped, so every other layer,
// /t included, must stay the same. The final count keeps the test from passing with almost no
// chiral drugs.
TEST(InchiBridge, MirrorImagesDifferOnlyInTheInversionLayer)
{
    SHARED_DRUGS_OR_SKIP(drugs);
    int chiral = 0;
    for (const SharedMolecule& drug : drugs) {
        // The next line dereferences without a check, so every SMILES in the shared set must
        // parse.
        auto mol = molFromSmiles(drug.smiles);
        const std::string inchi = chem::molToInchi(*mol);
        if (inchi.find("/m") == std::string::npos)
            continue;
        ++chiral;
        // invertChirality swaps only clockwise and counterclockwise tags. Untagged atoms and
        // double-bond stereo are left alone, which is why the /b layer must not change.
        for (RDKit::Atom* atom : mol->atoms())
            atom->invertChirality();
        EXPECT_EQ(chem::molToInchi(*mol), mirroredInchi(inchi)) << drug.name;
    }
    EXPECT_GT(chiral, 300);
}

// Each drug's InChI must stay the same after a random renumbering of its atoms. It must also stay
// the same after every hydrogen is made an explicit atom and the atoms are shuffled again.
TEST(InchiBridge, AtomOrderAndHydrogenAtomsDoNotChangeTheInchi)
{
    // The fixed seed makes the shuffles, and so any failure, repeat between runs on the same
    // standard library. The lambda captures this one generator, so each call draws a new
    // permutation.
    std::mt19937 random(7);
    const auto shuffled = [&random](const RDKit::ROMol& mol) {
        std::vector<unsigned> order(mol.getNumAtoms());
        for (unsigned i = 0; i < order.size(); ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        // renumberAtoms returns a new molecule whose atom i is atom order[i] of the input. The
        // caller owns that molecule, hence the unique_ptr.
        return std::unique_ptr<RDKit::ROMol>(RDKit::MolOps::renumberAtoms(mol, order));
    };
    SHARED_DRUGS_OR_SKIP(drugs);
    for (const SharedMolecule& drug : drugs) {
        const auto mol = molFromSmiles(drug.smiles);
        const std::string inchi = chem::molToInchi(*mol);
        EXPECT_EQ(chem::molToInchi(*shuffled(*mol)), inchi) << drug.name;
        // The copy leaves mol as it was for the first comparison. After addHs, the bridge must
        // fold the explicit hydrogen atoms back into the hydrogen layer to give the same text.
        RDKit::RWMol withHydrogens(*mol);
        RDKit::MolOps::addHs(withHydrogens);
        EXPECT_EQ(chem::molToInchi(*shuffled(withHydrogens)), inchi) << drug.name;
    }
}

// Each drug's InChI is read back into a molecule. The molecule must exist and hold no plain
// hydrogen atom, and all drugs but the one listed must give the same InChI again. Drugs whose
// InChI is empty are skipped and not counted, so the count of 1000 fixes how many drugs the bridge
// accepts.
TEST(InchiBridge, DrugsSurviveTheRoundTripThroughAMolecule)
{
    SHARED_DRUGS_OR_SKIP(drugs);
    std::vector<std::string> differing;
    int accepted = 0;
    for (const SharedMolecule& drug : drugs) {
        const std::string inchi = inchiOfSmiles(drug.smiles);
        if (inchi.empty())
            continue;
        ++accepted;
        const auto back = chem::inchiToMol(inchi);
        // ASSERT ends the test at the first InChI that cannot be read back, because the loop below
        // dereferences back.
        ASSERT_TRUE(back) << drug.name << " " << inchi;
        for (const RDKit::Atom* atom : back->atoms())
            EXPECT_TRUE(atom->getAtomicNum() != 1 || atom->getIsotope() != 0) << drug.name;
        // Only names are collected, and the whole list is compared at the end. A new drug that
        // differs fails the check, and so does the listed drug matching again.
        if (chem::molToInchi(*back) != inchi)
            differing.push_back(drug.name);
    }
    EXPECT_EQ(accepted, 1000);
    // A zwitterion whose charges the library rebuilds on other atoms of its mobile-hydrogen groups.
    EXPECT_EQ(differing, std::vector<std::string>{"drugbank.js:3202"});
}

// The alanine read from its InChI must hold only its six heavy atoms and share its canonical
// SMILES with L-alanine written directly. Atom index 1, the atom 2 of "/t2-", must already carry
// the CIP label S.
TEST(InchiBridge, MoleculeCarriesTheStereoOfTheInchi)
{
    const auto alanine = chem::inchiToMol("InChI=1S/C3H7NO2/c1-2(4)3(5)6/h2H,4H2,1H3,(H,5,6)/t2-/m0/s1");
    ASSERT_TRUE(alanine);
    EXPECT_EQ(alanine->getNumAtoms(), 6u);
    EXPECT_EQ(RDKit::MolToSmiles(*alanine), RDKit::MolToSmiles(*molFromSmiles("N[C@@H](C)C(=O)O")));
    std::string cip;
    // getPropIfPresent returns false when the property is missing, so this also fails when the
    // bridge assigns no CIP labels.
    EXPECT_TRUE(alanine->getAtomWithIdx(1)->getPropIfPresent(RDKit::common_properties::_CIPCode, cip));
    EXPECT_EQ(cip, "S");

    for (const auto& [inchi, stereo] :
         {std::pair{"InChI=1S/C4H8/c1-3-4-2/h3-4H,1-2H3/b4-3+", RDKit::Bond::STEREOE},
          std::pair{"InChI=1S/C4H8/c1-3-4-2/h3-4H,1-2H3/b4-3-", RDKit::Bond::STEREOZ}}) {
        const auto butene = chem::inchiToMol(inchi);
        ASSERT_TRUE(butene);
        int stereoBonds = 0;
        for (const RDKit::Bond* bond : butene->bonds()) {
            if (bond->getBondType() == RDKit::Bond::DOUBLE) {
                EXPECT_EQ(bond->getStereo(), stereo) << inchi;
                // An E or Z label in RDKit is defined against reference atoms, one on each end of
                // the bond, hence two.
                EXPECT_EQ(bond->getStereoAtoms().size(), 2u);
                ++stereoBonds;
            }
        }
        EXPECT_EQ(stereoBonds, 1);
    }
}

// One row of InchiToMolecule: an InChI and the SMILES of the molecule it must give. Both sides go
// through MolToSmiles, so the comparison ignores atom order and how the SMILES is spelled.
struct InchiAtoms {
    const char* inchi;
    const char* smiles; // canonical SMILES of the expected molecule
};

std::ostream& operator<<(std::ostream& out, const InchiAtoms& known)
{
    return out << known.inchi;
}

class InchiToMolecule : public ::testing::TestWithParam<InchiAtoms> {};

TEST_P(InchiToMolecule, AtomsKeepChargesIsotopesAndRadicals)
{
    const auto mol = chem::inchiToMol(GetParam().inchi);
    ASSERT_TRUE(mol);
    EXPECT_EQ(RDKit::MolToSmiles(*mol), RDKit::MolToSmiles(*molFromSmiles(GetParam().smiles)));
}

INSTANTIATE_TEST_SUITE_P(
    InchiBridge, InchiToMolecule,
    ::testing::Values(InchiAtoms{"InChI=1S/C2H4O2.Na/c1-2(3)4;/h1H3,(H,3,4);/q;+1/p-1", "CC(=O)[O-].[Na+]"},
                      InchiAtoms{"InChI=1S/C4H12N/c1-5(2,3)4/h1-4H3/q+1", "C[N+](C)(C)C"},
                      InchiAtoms{"InChI=1S/CH4/h1H4/i1+1", "[13CH4]"},
                      InchiAtoms{"InChI=1S/CH3Br/c1-2/h1H3/i2+1", "C[81Br]"},
                      InchiAtoms{"InChI=1S/CH4/h1H4/i1D", "[2H]C"},
                      InchiAtoms{"InChI=1S/H2O/h1H2/i/hT2", "[3H]O[3H]"},
                      InchiAtoms{"InChI=1S/CH3/h1H3", "[CH3]"}, InchiAtoms{"InChI=1S/CH2/h1H2", "[CH2]"},
                      InchiAtoms{"InChI=1S/p+1", "[H+]"},
                      // a deuterium that makes a stereocentre
                      InchiAtoms{"InChI=1S/C3H7NO2/c1-2(4)3(5)6/h2H,4H2,1H3,(H,5,6)/t2-/m0/s1/i2D",
                                 "[2H][C@@](C)(N)C(=O)O"},
                      // not standard, fixed hydrogens and their shorthand included: read all the same
                      InchiAtoms{"InChI=1/C2H6O/c1-2-3/h3H,2H2,1H3", "CCO"},
                      InchiAtoms{"InChI=1/C2H3BrO2/c3-1-2(4)5/h1H2,(H,4,5)/f/h4H", "OC(=O)CBr"},
                      InchiAtoms{"InChI=1/Hg.2HI/h;2*1H/q+2;;/p-2/fHg.2I/h;2*1h/qm;2*-1", "[Hg+2].[I-].[I-]"},
                      InchiAtoms{"InChI=1/CH2O3.Ca/c2-1(3)4;/h(H2,2,3,4);/q;+2/p-2/fCO3.Ca/q-2;m",
                                 "[O-]C([O-])=O.[Ca+2]"}));

// The name becomes the suffix of the gtest case through the generator at the end of the
// instantiation. It must therefore be unique and use only letters, digits or underscores.
struct RefusedInchi {
    const char* name;
    const char* text;
};

std::ostream& operator<<(std::ostream& out, const RefusedInchi& refused)
{
    return out << refused.text;
}

class RefusedInchis : public ::testing::TestWithParam<RefusedInchi> {};

// Texts the library must never see: it crashes, corrupts memory, allocates without bound or reads them as
// another molecule; and texts that are not InChIs at all.
TEST_P(RefusedInchis, GiveNoMoleculeAndNoKey)
{
    // A refused text must give a null or empty result and an empty key, not an exception, because
    // an exception would fail the test.
    EXPECT_FALSE(chem::inchiToMol(GetParam().text));
    EXPECT_EQ(chem::inchiToInchiKey(GetParam().text), "");
}

// Several rows differ from a valid text in one spot. BondTwice bonds atom 3 to atom 2 twice, and
// HydrogensBeyondFormula gives CH4 only three hydrogens in /h. ProtonsRemovedBeyondHydrogens takes
// five protons from four hydrogens. ShiftBeyondLimit uses +101, one past the +100 that molToInchi
// still writes for [112C].
INSTANTIATE_TEST_SUITE_P(
    InchiBridge, RefusedInchis,
    ::testing::Values(
        RefusedInchi{"Empty", ""}, RefusedInchi{"Garbage", "garbage"}, RefusedInchi{"Smiles", "CCO"},
        RefusedInchi{"PrefixOnly", "InChI="}, RefusedInchi{"NoFormula", "InChI=1S/"},
        RefusedInchi{"EmptyLayers", "InChI=1S//"}, RefusedInchi{"BadFormula", "InChI=1S/garbage"},
        RefusedInchi{"TrailingSpace", "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3 "},
        RefusedInchi{"OtherVersion", "InChI=2S/C2H6O/c1-2-3/h3H,2H2,1H3"},
        RefusedInchi{"AtomBeyondFormula", "InChI=1S/C2H6O/c1-2-9/h3H,2H2,1H3"},
        RefusedInchi{"UnknownLayer", "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3/X"},
        RefusedInchi{"NotHillOrder", "InChI=1S/OH2/h1H2"},
        RefusedInchi{"DeuteriumInFormula", "InChI=1S/CD4/h1D4"},
        RefusedInchi{"ChargeWithoutFormula", "InChI=1S/q+1"},
        RefusedInchi{"NegativeBareProtons", "InChI=1S/p-1"},
        RefusedInchi{"BeyondAtomLimit", "InChI=1S/999999C999999/c1"},
        RefusedInchi{"ComponentsBeyondAtomLimit", "InChI=1S/2000H2/h2000*1H"},
        RefusedInchi{"ShiftBeyondLimit", "InChI=1S/CH4/h1H4/i1+101"},
        RefusedInchi{"UnknownElement", "InChI=1S/CH2O3.a/c2-1(3)4;/h(H2,3,4);/q;+2/p-2"},
        RefusedInchi{"RepeatBeyondComponents", "InChI=1S/C6H12O3/c7*2-3-1-4(8)5(9)6(10)11-3/h3-10H,1-2H2"},
        RefusedInchi{"BondTwice", "InChI=1S/C3H8/c1-3(2)2/h3H,1-2H3"},
        RefusedInchi{"ChlorineAsC4",
                     "InChI=1S/C22H22C4O3S/c1-3-28-19-9-16-17(10-20(19)29-4-2)23-13-24-22(16)25-15-7-"
                     "5-6-14(8-15)18-12-30-21(11-27)26-10/h5-10,12-13,27H,3-4,11H2,1-2H3,(H,23,24,25)"},
        // counts that overflow the library's fields and read as another molecule
        RefusedInchi{"ChargeBeyondLimit", "InChI=1S/Fe/q+200"},
        RefusedInchi{"HydrogensBeyondLimit", "InChI=1S/C/h1H256"},
        RefusedInchi{"HydrogensBeyondFormula", "InChI=1S/CH4/h1H3"},
        RefusedInchi{"HydrogensMissing", "InChI=1S/C2H6O/c1-2-3"},
        RefusedInchi{"MetalWithTooManyHydrogens", "InChI=1S/H21Na/h1H21"},
        RefusedInchi{"MetalHydrogensAndNeighbours", "InChI=1S/CH23Na/c1-2/h1H3;2H20"},
        // the proton layer adds atoms: without a check it allocates past 10 GB
        RefusedInchi{"ProtonBomb", "InChI=1S/CH4/h1H4/p+999999"},
        RefusedInchi{"ProtonsBeyondAtomLimit", "InChI=1S/CH4/h1H4/p+1023"},
        RefusedInchi{"ProtonsRemovedBeyondHydrogens", "InChI=1S/CH4/h1H4/p-5"},
        // a fixed-hydrogen formula larger than the main one makes the library read past a heap block
        RefusedInchi{"FixedFormulaLarger", "InChI=1/C2H6O/c1-2-3/h3H,2H2,1H3/fC1000H6O/h3H"},
        RefusedInchi{"FixedLayerInStandard", "InChI=1S/C2H3BrO2/c3-1-2(4)5/h1H2,(H,4,5)/f/h4H"},
        // connection tables that do not join their component's atoms make the library crash
        RefusedInchi{"TableOfOneAtom", "InChI=1S/C2H6/c2"},
        RefusedInchi{"RepeatedTableOfOneAtom", "InChI=1S/C2H6/c1*2"},
        RefusedInchi{"TableMissing", "InChI=1S/C2H6/h1-2H3"},
        RefusedInchi{"TableLeftOpen", "InChI=1S/C3H8/c1-3(2/h3H,1-2H3"},
        RefusedInchi{"TableOnSingleAtom", "InChI=1S/C2H4O2.Na/c1-2(3)4;1/h1H3,(H,3,4);/q;+1/p-1"},
        // empty and repeated layers make the library write past a heap block
        RefusedInchi{"EmptyReconnectedLayer", "InChI=1/C2H6O/r/c1-2-3/c1-2-3/h3H,2H2,1H3"},
        RefusedInchi{"ReconnectedInStandard", "InChI=1S/C2H6O/r/c1-2-3/c1-2-3/h3H,2H2,1H3"},
        RefusedInchi{"RepeatedLayer", "InChI=1S/C2H6O/c1-2-3/c1-2-3/h3H,2H2,1H3"},
        RefusedInchi{"LayersOutOfOrder", "InChI=1S/C2H6O/h3H,2H2,1H3/c1-2-3"},
        RefusedInchi{"EmptyChargeLayer", "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3/q"},
        RefusedInchi{"EmptyIsotopicLayerAtEnd", "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3/i"},
        // numbers and lists the library would misread
        RefusedInchi{"LeadingZero", "InChI=1S/C2H6O/c01-2-3/h3H,2H2,1H3"},
        RefusedInchi{"TrailingComma", "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3,"},
        RefusedInchi{"HydrogensTwice", "InChI=1S/C2H6O/c1-2-3/h3H,2H2,2H3"},
        RefusedInchi{"StereoAtomBeyondComponent", "InChI=1S/C4H8/c1-3-4-2/h3-4H,1-2H3/b5-3+"},
        RefusedInchi{"StereoWithoutParity", "InChI=1S/C4H10O/c1-3-4(2)5/h4-5H,3H2,1-2H3/t4"},
        RefusedInchi{"UnknownStereoType", "InChI=1S/C4H10O/c1-3-4(2)5/h4-5H,3H2,1-2H3/t4-/m0/s4"},
        RefusedInchi{"MoreDeuteriumThanHydrogens", "InChI=1S/CH4/h1H4/i1D5"},
        // the fixed-hydrogen structure gives atom 13 no hydrogen: the library read past a heap block
        RefusedInchi{
            "FixedIsotopicHydrogenWithoutHydrogens",
            "InChI=1/C17H15N5O.C11H6ClO3/c1-3-21(12(2)23)15-6-4-5-13(9-15)16-7-8-19-17-14(10-18)11-20-"
            "22(16)17;12-8-4-2-1-3-7(8)9-5-6-10(15-9)11(13)14/h4-9,11H,3H2,1-2H3;1-3,5-6H,(H,13,14)/q;-1/"
            "i5-2;/f/i;13H"},
        // a fixed-hydrogen isotopic component left empty where the main one has isotopic atoms: the library
        // writes past a heap block (found by fuzzing)
        RefusedInchi{
            "FixedIsotopicComponentEmptied",
            "InChI=1/C17H15N5O.C11H6ClO3/c1-3-21(12(2)23)15-6-4-5-13(9-15)16-7-8-19-17-14(10-18)11-20-"
            "22(16)17;12-8-4-2-1-3-7(8)9-5-6-10(15-9)11(13)14/h4-9,11H,3H2,1-2H3;1-3,5-6H,(H,13,14)/q;-1/"
            "i5-2;/f/i;5-1"},
        RefusedInchi{"FixedIsotopicFirstOfTwoEmptied", "InChI=1/CH4.H2O/h1H4;1H2/i1+1;/f/i;1+1"},
        RefusedInchi{"FixedIsotopicLastOfTwoEmptied", "InChI=1/CH4.H2O/h1H4;1H2/i1+1;1+1/f/i1+1;"},
        RefusedInchi{"FixedIsotopicRepeatedComponentEmptied", "InChI=1/2CH4/h2*1H4/i2*1+1/f/i1+1;"},
        // the same through a transposition of the fixed-hydrogen components (the library's own text, which
        // is read, has "/i;1-1;" there)
        RefusedInchi{"FixedIsotopicComponentEmptiedThroughTransposition",
                     "InChI=1/2ClH.H2O/h2*1H;1H2/p-2/i1-1;;/fClH.Cl.HO/h;2*1h/q;2*-1/i1-1;;/o(1,2)"},
        RefusedInchi{"ReconnectedWithOtherAtoms", "InChI=1/Na.H/rHK/h1H"}),
    [](const ::testing::TestParamInfo<RefusedInchi>& info) { return std::string(info.param.name); });

// The base mass of carbon is 12. A shift of -11 leaves mass number 1 and is read, while -12 and
// -36 give 0 and -24 and are refused.
TEST(InchiBridge, MassNumbersBelowOneGiveNoMolecule)
{
    EXPECT_TRUE(chem::inchiToMol("InChI=1S/C/i1-11"));
    EXPECT_FALSE(chem::inchiToMol("InChI=1S/C/i1-12"));
    EXPECT_FALSE(chem::inchiToMol("InChI=1S/C/i1-36"));
}

// Each hydrogen-only text must be read and written back unchanged. It must also give the same key
// as the InChI made from the matching SMILES. That key has 27 characters: blocks of 14, 10 and 1
// plus two hyphens. The proton texts have no formula layer at all.
TEST(InchiBridge, HydrogenAndProtonsReadAndHaveKeys)
{
    for (const auto& [inchi, smiles] :
         {std::pair{"InChI=1S/H2/h1H", "[H][H]"}, std::pair{"InChI=1S/H", "[H]"},
          std::pair{"InChI=1S/p+1", "[H+]"}, std::pair{"InChI=1S/p+2", "[H+].[H+]"},
          std::pair{"InChI=1S/2H2/h2*1H", "[H][H].[H][H]"}}) {
        const auto mol = chem::inchiToMol(inchi);
        ASSERT_TRUE(mol) << inchi;
        EXPECT_EQ(chem::molToInchi(*mol), inchi);
        EXPECT_EQ(chem::inchiToInchiKey(inchi), chem::inchiToInchiKey(inchiOfSmiles(smiles))) << inchi;
        EXPECT_EQ(chem::inchiToInchiKey(inchi).size(), 27u) << inchi;
    }
    EXPECT_EQ(chem::inchiToInchiKey("InChI=1S/H2/h1H"), "UFHFLCQGNIYNRP-UHFFFAOYSA-N");
}

// Non-standard InChIs written by the library with fixed hydrogens and reconnected metals, one of each shape
// of layers seen over drugs, their salts and mixtures, with isotopes and charges: the text check takes them
// all, and the toolkit refuses only a few of the molecules the library reads from them.
TEST(InchiBridge, NonStandardInchisOfTheLibraryAreRead)
{
    // The data folder comes from a compile-time definition. A missing file reads no lines and then
    // fails the count of 208 instead of passing empty.
    std::ifstream file(std::string(VORLANE_TEST_DATA) + "/inchi/non-standard.txt");
    int lines = 0;
    int read = 0;
    // The ++lines step runs only after a successful getline, so it counts exactly the lines read.
    for (std::string line; std::getline(file, line); ++lines) {
        EXPECT_FALSE(chem::inchiToInchiKey(line).empty()) << line;
        read += chem::inchiToMol(line) ? 1 : 0;
    }
    EXPECT_EQ(lines, 208);
    // Every line must give a key, but up to five lines may give no molecule.
    EXPECT_GE(read, lines - 5);
}

// The InChIs of every tenth drug are damaged 5000 times by replacing, deleting or inserting one
// character, or by cutting the text short. The reader must survive each text, and any molecule it
// reads must give an InChI again. At least one damaged text must still be read, so refusing
// everything cannot pass.
TEST(InchiBridge, DamagedInchisNeverBreakTheReader)
{
    SHARED_DRUGS_OR_SKIP(drugs);
    std::vector<std::string> sources;
    for (size_t i = 0; i < drugs.size(); i += 10)
        sources.push_back(inchiOfSmiles(drugs[i].smiles));
    std::mt19937 random(3);
    // The alphabet holds digits, layer punctuation, layer letters and element symbols, so most
    // damaged texts still look like InChI layers.
    const std::string alphabet = "0123456789/,;.-+()*?chqpbtmsiCHNOS";
    int read = 0;
    for (int round = 0; round < 5000; ++round) {
        std::string text = sources[random() % sources.size()];
        // Positions start at 9, just past the nine characters of "InChI=1S/", so the damage always
        // lands inside the layers and the prefix stays intact.
        const size_t at = 9 + random() % (text.size() - 9);
        switch (random() % 4) {
        case 0:
            text[at] = alphabet[random() % alphabet.size()];
            break;
        case 1:
            text.erase(at, 1);
            break;
        case 2:
            text.insert(at, 1, alphabet[random() % alphabet.size()]);
            break;
        default:
            text.resize(at);
            break;
        }
        // A molecule read from damaged text must still be one that the writer accepts.
        if (const auto mol = chem::inchiToMol(text)) {
            ++read;
            EXPECT_FALSE(chem::molToInchi(*mol).empty()) << text;
        }
    }
    EXPECT_GT(read, 0);
}

// molToInchi gives "" for an empty molecule, for a dummy atom, and for an isotope more than 100
// above carbon's base mass of 12. A chain of 1023 carbons is accepted and one of 1024 is not. The
// hub is a platinum with 19 branches plus a final carbon, which makes 20 neighbours and is
// accepted. One more branch makes 21, which is refused.
TEST(InchiBridge, MoleculesBeyondTheLibraryGiveNoInchi)
{
    EXPECT_EQ(chem::molToInchi(RDKit::RWMol()), "");
    EXPECT_EQ(inchiOfSmiles("*C"), "");
    EXPECT_EQ(inchiOfSmiles("[113C]"), ""); // more than 100 above the base mass
    EXPECT_EQ(inchiOfSmiles("[112C]"), "InChI=1S/C/i1+100");
    const std::string chain(1023, 'C');
    // rfind with position 0 tests only that the text starts with the prefix, without fixing the
    // rest of a 1023-atom InChI.
    EXPECT_EQ(inchiOfSmiles(chain).rfind("InChI=1S/C1023H2048/", 0), 0u);
    EXPECT_EQ(inchiOfSmiles(chain + "C"), "");
    std::string hub = "[Pt]";
    for (int i = 0; i < 19; ++i)
        hub += "(C)";
    EXPECT_EQ(inchiOfSmiles(hub + "C"), "InChI=1S/20CH3.Pt/h20*1H3;");
    EXPECT_EQ(inchiOfSmiles(hub + "(C)C"), ""); // 21 neighbours
}

// The library reads past a heap block on a metal whose hydrogens and neighbours exceed 20, and crashes
// writing one from 44 on; charges it survives up to 100 either way. SMILES here are not sanitised, so that
// the hydrogens stay as written.
TEST(InchiBridge, AtomsBeyondTheLibrarysLimitsGiveNoInchi)
{
    // Parsing without sanitising keeps hydrogen counts and charges exactly as written.
    // updatePropertyCache(false) computes the valences that the bridge reads without raising
    // valence errors, which these atoms would raise.
    const auto inchiOfUnsanitised = [](const std::string& smiles) {
        const std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(smiles, 0, false));
        mol->updatePropertyCache(false);
        return chem::molToInchi(*mol);
    };
    // The limit counts hydrogens and neighbours together. "[NaH20]" has 20 and "C[NaH19]" has 19
    // plus one neighbour, and both are accepted. "[NaH21]" and "C[NaH20]" reach 21 and give "".
    // Charges pass at +100 and -100, while +101 is refused.
    EXPECT_EQ(inchiOfUnsanitised("[NaH20]"), "InChI=1S/Na.20H");
    EXPECT_EQ(inchiOfUnsanitised("[NaH21]"), "");
    EXPECT_EQ(inchiOfUnsanitised("[NaH61-60]"), ""); // what the drawing of [Na-60] becomes
    EXPECT_EQ(inchiOfUnsanitised("[NaH44]"), "");
    EXPECT_FALSE(inchiOfUnsanitised("C[NaH19]").empty());
    EXPECT_EQ(inchiOfUnsanitised("C[NaH20]"), "");
    EXPECT_EQ(inchiOfUnsanitised("[CH21]"), "");
    EXPECT_EQ(inchiOfUnsanitised("[Fe+100]"), "InChI=1S/Fe/q+100");
    EXPECT_EQ(inchiOfUnsanitised("[Fe+101]"), "");
    EXPECT_EQ(inchiOfUnsanitised("[Cl-100]"), "InChI=1S/Cl/q-100");
}

TEST(InchiBridge, KeysNeedAnInchi)
{
    // A key is made from a non-standard InChI too. No key is made from an InChIKey, from a SMILES
    // or from a bad formula. Nor is one made for atom 9 when the formula has only three heavy
    // atoms.
    EXPECT_EQ(chem::inchiToInchiKey("InChI=1/C2H6O/c1-2-3/h3H,2H2,1H3"), "LFQSCWFLJHTTHZ-UHFFFAOYNA-N");
    for (const char* text :
         {"", "garbage", "LFQSCWFLJHTTHZ-UHFFFAOYSA-N", "InChI=1S/garbage", "InChI=1S/C2H6O/c1-2-9"})
        EXPECT_EQ(chem::inchiToInchiKey(text), "") << text;
}

} // namespace
