/*
 * Tests the analyses in chem on drawings built from SMILES by smilesDrawing, or by star(n). As
 * these tests use it, star(n) is centre atom 0 with n single-bonded carbon neighbours. The tests
 * cover formula and masses, per-atom implicit hydrogens and valence errors, rings and aromatic
 * rings, descriptor profiles, composition, rule limits and stereo labels. Several tests check how
 * labels count: their expanded atoms count in masses but not in rings or stereo labels, and
 * atomInfo reports only the drawing's own atoms. The last test checks that drawingAnalysis, run
 * once over expansionOf, agrees with the separate calls.
 */
#include "chem/analysis.h"
#include "chem/formats.h"
#include "support/drawings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

std::vector<int> sorted(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

struct MassCase {
    const char* smiles;
    const char* formula;
    // mw is the average molecular weight, compared within 0.01. exactMass is the monoisotopic
    // mass, compared within 1e-4.
    double mw;
    double exactMass;
};

class Properties : public ::testing::TestWithParam<MassCase> {};

TEST_P(Properties, FormulaAndMassesOfRealMolecules)
{
    const auto props = chem::properties(smilesDrawing(GetParam().smiles));
    ASSERT_TRUE(props.has_value());
    EXPECT_EQ(props->formula, GetParam().formula);
    EXPECT_NEAR(props->mw, GetParam().mw, 0.01);
    EXPECT_NEAR(props->exactMass, GetParam().exactMass, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Molecules, Properties,
    ::testing::Values(MassCase{"Cn1cnc2c1c(=O)n(C)c(=O)n2C", "C8H10N4O2", 194.194, 194.080376}, // caffeine
                      MassCase{"CC(=O)Oc1ccccc1C(=O)O", "C9H8O4", 180.159, 180.042259},         // aspirin
                      MassCase{"CC(C)Cc1ccc(cc1)C(C)C(=O)O", "C13H18O2", 206.285, 206.130680},  // ibuprofen
                      MassCase{"[Na+].[Cl-]", "ClNa", 58.443, 57.958622},                       // two ions
                      MassCase{"CC(=O)[O-]", "C2H3O2-", 59.044, 59.013853}));                   // acetate

TEST(Analysis, DrawingWithoutAtomsGivesEmptyResults)
{
    Document doc;
    // The drawing holds only an arrow and a text. Text reading "CH4" is not a molecule, so every
    // analysis is empty.
    doc.arrows.emplace_back();
    doc.arrows.back().end = QPointF(50, 0);
    doc.texts.emplace_back();
    doc.texts.back().text = "CH4";
    EXPECT_FALSE(chem::properties(doc).has_value());
    EXPECT_FALSE(chem::profile(doc).has_value());
    EXPECT_TRUE(chem::atomInfo(doc).empty());
    EXPECT_TRUE(chem::aromaticRings(doc).empty());
    EXPECT_TRUE(chem::rings(doc).empty());
    EXPECT_TRUE(chem::stereoLabels(doc).empty());
}

TEST(Analysis, ValenceErrorFlagsOnlyTheFaultyAtom)
{
    const Document doc = star(5);
    // The centre carbon has five bonds. The molecule-wide analyses then give nothing, while
    // atomInfo still reports each atom.
    EXPECT_FALSE(chem::properties(doc).has_value());
    EXPECT_FALSE(chem::profile(doc).has_value());
    EXPECT_TRUE(chem::aromaticRings(doc).empty());
    EXPECT_TRUE(chem::stereoLabels(doc).empty());
    const auto info = chem::atomInfo(doc);
    ASSERT_EQ(info.size(), 6u);
    EXPECT_TRUE(info[0].valenceError);
    // A faulty atom is given zero implicit hydrogens.
    EXPECT_EQ(info[0].implicitHs, 0);
    for (int i = 1; i < 6; ++i) {
        EXPECT_FALSE(info[i].valenceError) << i;
        EXPECT_EQ(info[i].implicitHs, 3) << i;
    }
}

struct ValenceCase {
    int z;
    int charge;
    int neighbours;
    bool error;
    int implicitHs;
};

class CentreValence : public ::testing::TestWithParam<ValenceCase> {};

TEST_P(CentreValence, StrictCheckOfTheCentre)
{
    Document doc = star(GetParam().neighbours);
    doc.atoms[0].z = GetParam().z;
    doc.atoms[0].charge = GetParam().charge;
    const auto info = chem::atomInfo(doc);
    ASSERT_EQ(info.size(), std::size_t(GetParam().neighbours + 1));
    EXPECT_EQ(info[0].valenceError, GetParam().error);
    EXPECT_EQ(info[0].implicitHs, GetParam().implicitHs);
    // count_if confirms that no atom other than the centre is flagged.
    EXPECT_EQ(std::count_if(info.begin(), info.end(), [](const auto& i) { return i.valenceError; }),
              GetParam().error ? 1 : 0);
}

// For example, neutral nitrogen with four bonds is an error while N+ with four is not, and O− with
// one bond needs no hydrogen. Atomic number 0 is never flagged.
INSTANTIATE_TEST_SUITE_P(Centres, CentreValence,
                         ::testing::Values(ValenceCase{6, 0, 5, true, 0}, ValenceCase{6, 0, 2, false, 2},
                                           ValenceCase{7, 0, 4, true, 0}, ValenceCase{7, 1, 4, false, 0},
                                           ValenceCase{7, 0, 2, false, 1}, ValenceCase{8, 0, 3, true, 0},
                                           ValenceCase{8, 1, 3, false, 0}, ValenceCase{8, -1, 1, false, 0},
                                           ValenceCase{0, 0, 3, false, 0}));

struct HydrogenCase {
    const char* smiles;
    std::vector<int> implicitHs;
};

class ImplicitHydrogens : public ::testing::TestWithParam<HydrogenCase> {};

TEST_P(ImplicitHydrogens, CountsPerDrawingAtom)
{
    // Counts come back in drawing-atom order, which follows the SMILES. Hydrogens written in
    // brackets, as in "[CH3]", count as implicit hydrogens.
    const auto info = chem::atomInfo(smilesDrawing(GetParam().smiles));
    std::vector<int> counts;
    for (const auto& i : info) {
        EXPECT_FALSE(i.valenceError);
        counts.push_back(i.implicitHs);
    }
    EXPECT_EQ(counts, GetParam().implicitHs);
}

INSTANTIATE_TEST_SUITE_P(Molecules, ImplicitHydrogens,
                         ::testing::Values(HydrogenCase{"CC(=O)O", {3, 0, 0, 1}},
                                           HydrogenCase{"C[N+](C)(C)C", {3, 0, 3, 3, 3}},
                                           HydrogenCase{"c1ccncc1", {1, 1, 1, 0, 1, 1}},
                                           HydrogenCase{"C#N", {1, 0}}, HydrogenCase{"[O-]C", {0, 3}},
                                           HydrogenCase{"[CH3]", {3}}, HydrogenCase{"[CH2]C", {2, 3}},
                                           HydrogenCase{"FB(F)F", {0, 0, 0, 0}}));

TEST(Analysis, LabelledAtomIsTestedAsItsAttachmentAtom)
{
    Document doc = star(1);
    doc.atoms[1].label = "OMe";
    auto info = chem::atomInfo(doc);
    ASSERT_EQ(info.size(), 2u);
    // The "OMe" neighbour is checked as an oxygen with one drawn bond plus the methyl: it needs no
    // hydrogen and has no error.
    EXPECT_EQ(info[1].implicitHs, 0);
    EXPECT_FALSE(info[1].valenceError);

    // CF3 on an atom with two neighbours is a carbon with five bonds.
    doc = star(2);
    doc.atoms[0].label = "CF3";
    info = chem::atomInfo(doc);
    ASSERT_EQ(info.size(), 3u);
    // Three fluorines plus two drawn bonds give the labelled centre five bonds, and only it is
    // flagged.
    EXPECT_TRUE(info[0].valenceError);
    EXPECT_FALSE(info[1].valenceError);
    EXPECT_FALSE(info[2].valenceError);
}

TEST(Analysis, PhenylLabelCountsInMassesButNotInRings)
{
    Document doc = star(1);
    doc.atoms[1].label = "Ph";
    const auto props = chem::properties(doc);
    ASSERT_TRUE(props.has_value());
    // The label counts in the formula (C7H8) and in heavy atoms (7). Its ring is missing from
    // rings and aromaticRings, and atomInfo keeps the drawing's two atoms.
    EXPECT_EQ(props->formula, "C7H8");
    const auto prof = chem::profile(doc);
    ASSERT_TRUE(prof.has_value());
    EXPECT_EQ(prof->heavyAtoms, 7);
    EXPECT_TRUE(chem::rings(doc).empty());
    EXPECT_TRUE(chem::aromaticRings(doc).empty());
    EXPECT_EQ(chem::atomInfo(doc).size(), 2u);
}

TEST(Analysis, RingThroughAnExpandedLabelIsLeftOut)
{
    Document doc = star(1);
    doc.atoms[1].label = "C1CC1";
    EXPECT_TRUE(chem::rings(doc).empty());
    ASSERT_TRUE(chem::properties(doc).has_value());
    // The cyclopropane from the label is in the formula, giving C4H8, but not among the rings.
    EXPECT_EQ(chem::properties(doc)->formula, "C4H8");
}

struct RingCase {
    const char* smiles;
    std::vector<std::vector<int>> rings; // each sorted
    std::vector<std::vector<int>> aromatic;
};

class Rings : public ::testing::TestWithParam<RingCase> {};

TEST_P(Rings, AromaticAndAllRings)
{
    const Document doc = smilesDrawing(GetParam().smiles);
    // Each ring and the list of rings are sorted, so neither the start atom nor the order of rings
    // matters.
    const auto collect = [](std::vector<std::vector<int>> found) {
        for (auto& ring : found)
            ring = sorted(ring);
        std::sort(found.begin(), found.end());
        return found;
    };
    EXPECT_EQ(collect(chem::rings(doc)), GetParam().rings);
    EXPECT_EQ(collect(chem::aromaticRings(doc)), GetParam().aromatic);
}

INSTANTIATE_TEST_SUITE_P(Molecules, Rings,
                         ::testing::Values(RingCase{"c1ccccc1", {{0, 1, 2, 3, 4, 5}}, {{0, 1, 2, 3, 4, 5}}},
                                           RingCase{"C1CCCCC1", {{0, 1, 2, 3, 4, 5}}, {}},
                                           RingCase{"c1ccc2ccccc2c1",
                                                    {{0, 1, 2, 3, 8, 9}, {3, 4, 5, 6, 7, 8}},
                                                    {{0, 1, 2, 3, 8, 9}, {3, 4, 5, 6, 7, 8}}},
                                           RingCase{"C1CCc2ccccc2C1",
                                                    {{0, 1, 2, 3, 8, 9}, {3, 4, 5, 6, 7, 8}},
                                                    {{3, 4, 5, 6, 7, 8}}},
                                           RingCase{"CCO", {}, {}}));

TEST(Analysis, RingWithAFiveBondCarbonIsStillARing)
{
    Document doc = smilesDrawing("c1ccccc1");
    for (int k = 0; k < 2; ++k) {
        const int methyl = doc.addAtom(doc.atoms[0].pos + QPointF(10, 10 * k), 6);
        doc.bonds.push_back(makeBond(0, methyl));
    }
    // The two extra methyls give atom 0 five bonds. The ring is still found on the drawing's
    // bonds, but no aromatic ring is reported while valence fails.
    EXPECT_TRUE(chem::atomInfo(doc)[0].valenceError);
    const auto found = chem::rings(doc);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(sorted(found[0]), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(chem::aromaticRings(doc).empty());
}

// Every checked descriptor comes from the one profile call.
TEST(Profile, DescriptorsOfCaffeine)
{
    const auto prof = chem::profile(smilesDrawing("Cn1cnc2c1c(=O)n(C)c(=O)n2C"));
    ASSERT_TRUE(prof.has_value());
    EXPECT_EQ(prof->formula, "C8H10N4O2");
    EXPECT_NEAR(prof->mw, 194.194, 0.01);
    EXPECT_NEAR(prof->tpsa, 61.82, 0.01);
    EXPECT_EQ(prof->hbd, 0);
    EXPECT_EQ(prof->rotatableBonds, 0);
    EXPECT_EQ(prof->heavyAtoms, 14);
    EXPECT_LT(prof->logP, 0);
    EXPECT_EQ(prof->lipinskiViolations, 0);
    EXPECT_TRUE(prof->veber);
}

struct CompositionCase {
    const char* smiles;
    std::vector<std::pair<std::string, double>> composition;
};

class Composition : public ::testing::TestWithParam<CompositionCase> {};

TEST_P(Composition, ElementsInOrderWithMassPercent)
{
    const auto prof = chem::profile(smilesDrawing(GetParam().smiles));
    ASSERT_TRUE(prof.has_value());
    const auto& got = prof->composition;
    const auto& expected = GetParam().composition;
    ASSERT_EQ(got.size(), expected.size());
    double total = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first);
        // Element order is carbon, hydrogen, then alphabetical, with no carbon in water. The mass
        // percentages must also sum to 100 within 1e-9.
        EXPECT_NEAR(got[i].second, expected[i].second, 0.01) << got[i].first;
        total += got[i].second;
    }
    EXPECT_NEAR(total, 100, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Molecules, Composition,
    ::testing::Values(CompositionCase{"CCO", {{"C", 52.14}, {"H", 13.13}, {"O", 34.73}}},
                      CompositionCase{"ClC(Cl)Cl", {{"C", 10.06}, {"H", 0.84}, {"Cl", 89.09}}},
                      CompositionCase{"BrCCN(=O)=O",
                                      {{"C", 15.60}, {"H", 2.62}, {"Br", 51.90}, {"N", 9.10}, {"O", 20.78}}},
                      CompositionCase{"O", {{"H", 11.19}, {"O", 88.81}}}));

TEST(Profile, MasslessDrawingHasZeroPercentages)
{
    Document doc;
    doc.addAtom(QPointF(0, 0), 0);
    doc.atoms[0].label = "R1";
    // The only atom is an R1 with no mass. Its composition entry is 0 percent, not the result of
    // dividing by a total mass of zero.
    const auto prof = chem::profile(doc);
    ASSERT_TRUE(prof.has_value());
    ASSERT_EQ(prof->composition.size(), 1u);
    EXPECT_EQ(prof->composition[0].second, 0.0);
}

struct RuleCase {
    const char* name;
    const char* smiles;
    int hbd;            // premise of the case
    int rotatableBonds; // premise of the case
    int violations;
    bool veber;
};

class Rules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rules, LipinskiAndVeberLimits)
{
    const auto prof = chem::profile(smilesDrawing(GetParam().smiles));
    ASSERT_TRUE(prof.has_value());
    // The donor and rotatable-bond counts are asserted first, so the expected rule results rest on
    // known inputs.
    ASSERT_EQ(prof->hbd, GetParam().hbd);
    ASSERT_EQ(prof->rotatableBonds, GetParam().rotatableBonds);
    EXPECT_EQ(prof->lipinskiViolations, GetParam().violations);
    EXPECT_EQ(prof->veber, GetParam().veber);
}

// Six donors (sorbitol) is one Lipinski violation, while five (glucose) is none. For Veber, ten
// rotatable bonds pass and eleven fail.
INSTANTIATE_TEST_SUITE_P(
    Molecules, Rules,
    ::testing::Values(RuleCase{"glucose", "OCC1OC(O)C(O)C(O)C1O", 5, 1, 0, true}, // five donors: no violation
                      RuleCase{"sorbitol", "OCC(O)C(O)C(O)C(O)CO", 6, 5, 1, true},
                      RuleCase{"undecanediol", "OCCCCCCCCCCCO", 2, 10, 0, true}, // ten rotatable bonds pass
                      RuleCase{"dodecanediol", "OCCCCCCCCCCCCO", 2, 11, 0, false},
                      RuleCase{"hexadecane", "CCCCCCCCCCCCCCCC", 0, 13, 1, false}), // logP over 5
    [](const auto& info) { return std::string(info.param.name); });

struct StereoCase {
    const char* smiles;
    std::vector<std::tuple<int, int, const char*>> labels; // atom, bond, label
};

class StereoLabels : public ::testing::TestWithParam<StereoCase> {};

TEST_P(StereoLabels, CipCodesOnDrawingIndices)
{
    const auto labels = chem::stereoLabels(smilesDrawing(GetParam().smiles));
    std::vector<std::tuple<int, int, std::string>> got;
    for (const auto& l : labels)
        got.emplace_back(l.atom, l.bond, l.label.toStdString());
    std::vector<std::tuple<int, int, std::string>> expected;
    for (const auto& [atom, bond, label] : GetParam().labels)
        expected.emplace_back(atom, bond, label);
    EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(Molecules, StereoLabels,
                         ::testing::Values(StereoCase{"C[C@H](N)C(=O)O", {{1, -1, "S"}}},
                                           StereoCase{"C[C@@H](N)C(=O)O", {{1, -1, "R"}}},
                                           StereoCase{"C/C=C/C", {{-1, 1, "E"}}},
                                           StereoCase{"C/C=C\\C", {{-1, 1, "Z"}}},
                                           StereoCase{"C/C=C/[C@H](O)CC", {{3, -1, "R"}, {-1, 1, "E"}}},
                                           StereoCase{"CC(O)CC", {}}));

TEST(StereoLabels, BondLabelNamesTheDrawingBond)
{
    Document doc = smilesDrawing("C/C=C/C");
    // A drawing-only bond in front shifts every drawing bond index by one.
    doc.bonds.insert(doc.bonds.begin(), makeBond(0, 3, 1, BondStereo::Interaction));
    const auto labels = chem::stereoLabels(doc);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].atom, -1);
    EXPECT_EQ(labels[0].bond, 2);
    EXPECT_EQ(labels[0].label, "E");
}

TEST(StereoLabels, CentreInsideAnExpandedLabelGetsNoLabel)
{
    Document doc = star(1);
    doc.atoms[1].label = "C[C@H](F)Cl";
    // The expanded SMILES keeps the fragment's stereo centre. stereoLabels still reports nothing,
    // because the centre is not a drawing atom.
    EXPECT_NE(chem::toSmiles(doc).value().find('@'), std::string::npos);
    EXPECT_TRUE(chem::stereoLabels(doc).empty());
}

// What one paint asks, from one molecule, is what the three analyses give one by one: for labels, stereo,
// aromatic rings, an invalid valence and a drawing that does not sanitise.
TEST(DrawingAnalysis, AgreesWithTheSeparateAnalyses)
{
    // The drawings cover a chiral centre, a fused aromatic system, an E double bond, a five-bond
    // carbon and an empty drawing. A labelled drawing is added after them.
    std::vector<Document> drawings = {smilesDrawing("C[C@H](N)C(=O)O"), smilesDrawing("c1ccc2ccccc2c1"),
                                      smilesDrawing("C/C=C/C"), star(5), Document{}};
    Document labelled = star(2);
    labelled.atoms[1].label = "OMe";
    // This label holds a stereo centre and a benzene ring, both inside the expansion.
    labelled.atoms[2].label = "C[C@H](F)c1ccccc1";
    drawings.push_back(labelled);
    for (const Document& doc : drawings) {
        // expansionOf(doc) is computed once and passed in. The two true flags ask for aromatic
        // rings and stereo labels along with the per-atom results.
        const chem::DrawingAnalysis all = chem::drawingAnalysis(chem::expansionOf(doc), true, true);
        const std::vector<chem::AtomInfo> atoms = chem::atomInfo(doc);
        ASSERT_EQ(all.atoms.size(), atoms.size());
        for (size_t i = 0; i < atoms.size(); ++i) {
            EXPECT_EQ(all.atoms[i].implicitHs, atoms[i].implicitHs) << i;
            EXPECT_EQ(all.atoms[i].valenceError, atoms[i].valenceError) << i;
        }
        EXPECT_EQ(all.aromaticRings, chem::aromaticRings(doc));
        const std::vector<chem::StereoLabel> labels = chem::stereoLabels(doc);
        ASSERT_EQ(all.stereoLabels.size(), labels.size());
        for (size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(all.stereoLabels[i].atom, labels[i].atom);
            EXPECT_EQ(all.stereoLabels[i].bond, labels[i].bond);
            EXPECT_EQ(all.stereoLabels[i].label, labels[i].label);
        }
        // Rings and stereo labels only when asked for.
        const chem::DrawingAnalysis atomsOnly = chem::drawingAnalysis(chem::expansionOf(doc), false, false);
        EXPECT_EQ(atomsOnly.atoms.size(), atoms.size());
        EXPECT_TRUE(atomsOnly.aromaticRings.empty());
        EXPECT_TRUE(atomsOnly.stereoLabels.empty());
    }
}

} // namespace
