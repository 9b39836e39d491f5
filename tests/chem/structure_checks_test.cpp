#include "chem/formats.h"
#include "chem/structure_checks.h"
#include "support/drawings.h"
#include "support/shared_data.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Index of the bond joining a and b, failing the test when there is none.
int bondOf(const Document& doc, int a, int b)
{
    const int bond = doc.bondBetween(a, b);
    EXPECT_GE(bond, 0) << a << "-" << b;
    return bond;
}

// A carbon with five bonds, one of them wedged.
Document fiveBondCarbon()
{
    Document doc = star(5);
    doc.bonds[0].stereo = BondStereo::Wedge;
    return doc;
}

// Ethane whose second atom carries label.
Document labelledEthane(const QString& label)
{
    Document doc;
    doc.addAtom(QPointF(0, 0), 6);
    doc.addAtom(QPointF(14.4, 0), 0);
    doc.atoms[1].label = label;
    addBond(doc, 0, 1);
    return doc;
}

// Three unbonded atoms: a carbon, a nitrogen 4.31 to its right and an OMe group 4.32 above it.
Document crowdedAtoms()
{
    Document doc;
    doc.addAtom(QPointF(0, 0), 6);
    doc.addAtom(QPointF(4.31, 0), 7);
    doc.addAtom(QPointF(0, -4.32), 8);
    doc.atoms[2].label = "OMe";
    return doc;
}

// Propane with a wedge from the middle carbon, which is no stereocentre.
Document wedgedPropane()
{
    Document doc = smilesDrawing("CCC");
    doc.bonds[bondOf(doc, 1, 0)] = makeBond(1, 0, 1, BondStereo::Wedge);
    return doc;
}

struct Expected {
    QString message;
    std::vector<int> atoms;
};

struct CheckCase {
    const char* name;
    std::function<Document()> drawing;
    std::vector<Expected> issues;
};

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class CheckStructure : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckStructure, FindsExactlyTheIssuesOfTheDrawing)
{
    const std::vector<chem::StructureIssue> issues = chem::checkStructure(GetParam().drawing());
    const std::vector<Expected>& expected = GetParam().issues;
    ASSERT_EQ(issues.size(), expected.size());
    for (std::size_t i = 0; i < issues.size(); ++i) {
        EXPECT_EQ(issues[i].message, expected[i].message) << i;
        EXPECT_EQ(issues[i].atoms, expected[i].atoms) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, CheckStructure,
    testing::Values(
        // The molecule does not sanitise, so the wedge is not examined.
        CheckCase{"FiveBondCarbon", fiveBondCarbon, {{"Valence error: C has too many bonds", {0}}}},
        CheckCase{"UnknownLabel",
                  [] { return labelledEthane("Xyz"); },
                  {{"Unknown label \"Xyz\": drawn, but treated as an unknown group", {1}}}},
        CheckCase{"AbbreviationLabel", [] { return labelledEthane("OMe"); }, {}},
        // Only the pair closer than 4.32 overlaps; a labelled atom is named by its label.
        CheckCase{"OverlapBelowThreshold", crowdedAtoms, {{"Overlapping atoms: C and N", {0, 1}}}},
        CheckCase{"ThreeAtomsOnOneSpot",
                  [] {
                      Document doc;
                      for (int z : {6, 7, 8})
                          doc.addAtom(QPointF(5, 5), z);
                      return doc;
                  },
                  {{"Overlapping atoms: C and N", {0, 1}},
                   {"Overlapping atoms: C and O", {0, 2}},
                   {"Overlapping atoms: N and O", {1, 2}}}},
        CheckCase{"StereocentreWithoutWedge",
                  [] { return smilesDrawing("CC(O)CC"); },
                  {{"Stereocentre C has no wedge or hash", {1}}}},
        CheckCase{"WedgedStereocentre", [] { return smilesDrawing("C[C@H](O)CC"); }, {}},
        // A wavy bond declares the configuration unknown on purpose.
        CheckCase{"WavyStereocentre",
                  [] {
                      Document doc = smilesDrawing("CC(O)CC");
                      doc.bonds[bondOf(doc, 1, 0)] = makeBond(1, 0, 1, BondStereo::Wavy);
                      return doc;
                  },
                  {}},
        CheckCase{"WedgeAtNoStereocentre",
                  wedgedPropane,
                  {{"Wedge or hash starts at C, which is not a stereocentre", {1, 0}}}},
        // Hashes count like wedges; bold bonds are not examined.
        CheckCase{"HashAndBoldAtNoStereocentre",
                  [] {
                      Document doc = smilesDrawing("CCCO");
                      doc.bonds[bondOf(doc, 1, 2)] = makeBond(1, 2, 1, BondStereo::Bold);
                      doc.bonds[bondOf(doc, 2, 3)] = makeBond(2, 3, 1, BondStereo::Hash);
                      return doc;
                  },
                  {{"Wedge or hash starts at C, which is not a stereocentre", {2, 3}}}},
        // The sec-butoxy group of the label has a centre of its own, which is not the drawing's.
        CheckCase{"StereocentreInsideExpandedLabel",
                  [] { return labelledEthane("OC(C)CC"); },
                  {{"Unknown label \"OC(C)CC\": drawn, but treated as an unknown group", {1}}}},
        CheckCase{"IssuesComeInCheckOrder",
                  [] {
                      Document doc = wedgedPropane();
                      doc.append(smilesDrawing("CC(O)CC"), QPointF(0, 100));
                      doc.append(crowdedAtoms(), QPointF(200, 0));
                      doc.append(labelledEthane("Xyz"), QPointF(0, 300));
                      return doc;
                  },
                  {{"Unknown label \"Xyz\": drawn, but treated as an unknown group", {12}},
                   {"Overlapping atoms: C and N", {8, 9}},
                   {"Stereocentre C has no wedge or hash", {4}},
                   {"Wedge or hash starts at C, which is not a stereocentre", {1, 0}}}},
        CheckCase{"NoAtoms", [] { return Document(); }, {}},
        // The unknown element is reported and the rest still checked: the stereocentre beside it too.
        CheckCase{"UnknownElement",
                  [] {
                      Document doc = smilesDrawing("CC(O)CC");
                      doc.atoms[0].z = 300;
                      doc.atoms[4].z = -1;
                      return doc;
                  },
                  {{"Unknown element: atomic number 300 names no element", {0}},
                   {"Unknown element: atomic number -1 names no element", {4}},
                   {"Stereocentre C has no wedge or hash", {1}}}},
        // More bonds than the toolkit's valence arithmetic holds: a valence error, and the other checks that
        // need no molecule.
        CheckCase{"AtomBeyondTheToolkit",
                  [] {
                      Document doc;
                      doc.addAtom(QPointF(-10, -10), 6);
                      for (int i = 0; i < 896; ++i)
                          addBond(doc, 0, doc.addAtom(QPointF(10 * (i % 30), 10 * (i / 30)), 1));
                      doc.addAtom(QPointF(-10, -10), 7);
                      return doc;
                  },
                  {{"Valence error: C has too many bonds", {0}}, {"Overlapping atoms: C and N", {0, 897}}}}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(CheckStructure, CleanDrugGivesNoIssue)
{
    SHARED_DRUGS_OR_SKIP(drugs);
    const auto it = std::find_if(drugs.begin(), drugs.end(),
                                 [](const SharedMolecule& m) { return m.name == "drugbank.js:3581"; });
    ASSERT_NE(it, drugs.end()) << "drugbank.js:3581 is missing from the drug set";
    const std::vector<chem::StructureIssue> issues = chem::checkStructure(smilesDrawing(it->smiles));
    for (const chem::StructureIssue& issue : issues)
        ADD_FAILURE() << issue.message.toStdString();
}

TEST(AtomDisplayName, LabelElseElementSymbol)
{
    Document doc;
    doc.addAtom(QPointF(0, 0), 6);
    doc.addAtom(QPointF(10, 0), 17);
    doc.addAtom(QPointF(20, 0), 0);
    doc.addAtom(QPointF(30, 0), 8);
    doc.atoms[3].label = QStringLiteral("OCH\u2083");
    EXPECT_EQ(atomDisplayName(doc.atoms, 0), "C");
    EXPECT_EQ(atomDisplayName(doc.atoms, 1), "Cl");
    EXPECT_EQ(atomDisplayName(doc.atoms, 2), "*");
    EXPECT_EQ(atomDisplayName(doc.atoms, 3), QStringLiteral("OCH\u2083"));
}

} // namespace
