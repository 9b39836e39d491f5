// Groups of label nodes that the drawing shows with their own atoms: kept where the file draws them clear of
// the rest, laid out afresh at their label where they would overprint it, with their chemistry unchanged.
#include "chem/cdxml_reader.h"

#include "chem/components.h"
#include "chem/formats.h"
#include "support/shared_data.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineF>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr double scale = 14.4 / 30; // drawing points per CDXML unit at a bond length of 30
constexpr double halfBond = 7.2;

QByteArray cdxml(const QByteArray& body)
{
    return R"(<?xml version="1.0" encoding="UTF-8" ?><CDXML BondLength="30"><page id="1">)" + body +
           "</page></CDXML>";
}

Document read(const QByteArray& data)
{
    const Result<Document> doc = chem::fromChemDraw(data);
    EXPECT_TRUE(doc) << doc.reason();
    return doc.value_or(Document());
}

QPointF at(double x, double y)
{
    return QPointF(x * scale, y * scale);
}

// Points of a group's inner nodes, in CDXML units: an ether oxygen on the label's point, a stereocentre with
// a wedged methyl, and an E double bond beyond it.
struct GroupPoints {
    QPointF o{52, -30}, centre{78, -45}, vinyl{78, -75}, methyl{104, -30}, far{104, -90}, end{104, -120};
    QPointF connection{52, 0};

    // The same drawing of the group turned half round its label's point, over the chain.
    GroupPoints turned() const
    {
        GroupPoints t = *this;
        for (QPointF* p : {&t.o, &t.centre, &t.vinyl, &t.methyl, &t.far, &t.end, &t.connection})
            *p = 2 * o - *p;
        return t;
    }
};

QByteArray point(QPointF p)
{
    return QByteArray::number(p.x()) + " " + QByteArray::number(p.y());
}

// A zigzag chain of five carbons (nodes 1 to 5, atoms 0 to 4) with a group under a label the abbreviation
// table does not know on its middle carbon (inner nodes 11 to 16, atoms 5 to 10).
QByteArray chainWithGroup(const GroupPoints& g)
{
    return cdxml(R"(<fragment id="100">
        <n id="1" p="0 0"/><n id="2" p="26 15"/><n id="3" p="52 0"/><n id="4" p="78 15"/><n id="5" p="104 0"/>
        <n id="10" p="52 -30" NodeType="Nickname"><fragment id="101">
          <n id="11" p=")" +
                 point(g.o) + R"(" Element="8"/><n id="12" p=")" + point(g.centre) + R"("/>
          <n id="13" p=")" +
                 point(g.vinyl) + R"("/><n id="14" p=")" + point(g.methyl) + R"("/>
          <n id="15" p=")" +
                 point(g.far) + R"("/><n id="16" p=")" + point(g.end) + R"("/>
          <n id="17" p=")" +
                 point(g.connection) + R"(" NodeType="ExternalConnectionPoint"/>
          <b B="17" E="11"/><b B="11" E="12"/><b B="12" E="13"/><b B="12" E="14" Display="WedgeBegin"/>
          <b B="13" E="15" Order="2"/><b B="15" E="16"/>
        </fragment><t p="48 -26"><s>Zq</s></t></n>
        <b B="1" E="2"/><b B="2" E="3"/><b B="3" E="4"/><b B="4" E="5"/><b B="3" E="10"/>
        </fragment>)");
}

// The nearest distance between an atom of the group (atoms from `first` on) and one outside it.
double nearestApproach(const Document& doc, int first)
{
    double nearest = 1e300;
    for (int i = first; i < int(doc.atoms.size()); ++i)
        for (int j = 0; j < first; ++j)
            nearest = std::min(nearest, QLineF(doc.atoms[i].pos, doc.atoms[j].pos).length());
    return nearest;
}

} // namespace

TEST(ChemDrawGroups, ClearGroupsKeepTheFilesPoints)
{
    const GroupPoints g;
    const Document doc = read(chainWithGroup(g));
    ASSERT_EQ(doc.atoms.size(), 11u);
    const QPointF points[] = {g.o, g.centre, g.vinyl, g.methyl, g.far, g.end};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(doc.atoms[5 + k].pos, at(points[k].x(), points[k].y())) << k;
}

TEST(ChemDrawGroups, CollidingGroupsAreLaidOutAtTheirLabelWithTheirStereo)
{
    const Document clear = read(chainWithGroup(GroupPoints()));
    // Turned over the chain, the group's vinyl carbon falls on the chain's second carbon.
    const Document crowded = read(chainWithGroup(GroupPoints().turned()));
    ASSERT_EQ(crowded.atoms.size(), 11u);

    const std::string smiles = chem::toSmiles(clear).value_or("");
    EXPECT_NE(smiles.find('@'), std::string::npos) << smiles;
    EXPECT_NE(smiles.find('/'), std::string::npos) << smiles;
    EXPECT_EQ(chem::toSmiles(crowded), smiles);

    // The oxygen stays on the label's point, the group keeps clear of the chain at the internal bond length.
    EXPECT_EQ(crowded.atoms[5].pos, at(52, -30));
    EXPECT_GT(nearestApproach(crowded, 5), halfBond);
    for (const Bond& bond : crowded.bonds)
        EXPECT_NEAR(QLineF(crowded.atoms[bond.a].pos, crowded.atoms[bond.b].pos).length(), 14.4, 0.01);
    // The file's wedge was drawn for the old geometry; the group has one of its own again.
    EXPECT_EQ(std::count_if(crowded.bonds.begin(), crowded.bonds.end(),
                            [](const Bond& b) {
                                return b.stereo == BondStereo::Wedge || b.stereo == BondStereo::Hash;
                            }),
              1);
}

TEST(ChemDrawGroups, GroupsStandingAloneGoToTheirLabel)
{
    // A reagent over an arrow whose group ChemDraw keeps far away, and the same group kept under its label.
    const auto reagent = [](const QByteArray& inner) {
        return cdxml(R"(<fragment id="1"><n id="2" p="0 0"/><n id="3" p="26 15"/><b B="2" E="3"/></fragment>
            <fragment id="30"><n id="31" p="200 -100" NodeType="Nickname"><fragment id="32">)" +
                     inner + R"(<b B="33" E="34"/><b B="34" E="35"/></fragment>
            <t p="198 -96" BoundingBox="198 -104 214 -96"><s>Qz</s></t></n></fragment>
            <arrow Tail3D="180 -90 0" Head3D="240 -90 0" ArrowheadHead="Full"/>)");
    };
    const Document far = read(
        reagent(R"(<n id="33" p="400 300" Element="8"/><n id="34" p="426 315"/><n id="35" p="452 300"/>)"));
    const Document kept = read(reagent(
        R"(<n id="33" p="200 -100" Element="8"/><n id="34" p="226 -115"/><n id="35" p="252 -100"/>)"));
    EXPECT_EQ(chem::toSmiles(far), chem::toSmiles(kept));
    ASSERT_EQ(far.atoms.size(), 5u);
    const QPointF label = at(206, -100);
    QPointF middle;
    for (int i = 2; i < 5; ++i)
        middle += far.atoms[i].pos / 3;
    EXPECT_LT(QLineF(middle, label).length(), 2 * 14.4);
    // Clear of the arrow's shaft and of the other molecule.
    for (int i = 2; i < 5; ++i)
        EXPECT_GT(std::abs(far.atoms[i].pos.y() - -90 * scale), halfBond) << i;
    EXPECT_GT(nearestApproach(far, 2), halfBond);
}

namespace {

// A real file whose groups ChemDraw keeps at coordinates of their own.
struct GroupFile {
    const char* name;     // below ref/
    const char* label;    // test name
    int mostCrowdedPairs; // atoms not bonded to each other and within half a bond: those the file draws
    std::vector<const char*> molecules; // canonical SMILES of molecules holding such groups, stereo included
    std::optional<QPointF> labelPoint;  // a group's label, in drawing points, and how many atoms lie within
                                        // three bonds of it
    int atomsNearLabel = 0;
};

void PrintTo(const GroupFile& file, std::ostream* out)
{
    *out << file.name;
}

int crowdedPairs(const Document& doc)
{
    std::set<std::pair<int, int>> bonded;
    for (const Bond& bond : doc.bonds)
        bonded.insert(std::minmax(bond.a, bond.b));
    int pairs = 0;
    for (int i = 0; i < int(doc.atoms.size()); ++i)
        for (int j = i + 1; j < int(doc.atoms.size()); ++j)
            pairs += !bonded.count({i, j}) && QLineF(doc.atoms[i].pos, doc.atoms[j].pos).length() < halfBond;
    return pairs;
}

class ChemDrawGroupFiles : public testing::TestWithParam<GroupFile> {};

} // namespace

TEST_P(ChemDrawGroupFiles, GroupsClearOfTheRestWithTheirChemistry)
{
    const GroupFile& c = GetParam();
    const auto path = sharedPath(std::string("ref/") + c.name);
    if (!path)
        GTEST_SKIP() << "needs ../shared/ref/" << c.name << " beside the clone";
    QFile file(QString::fromStdString(path->string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Document doc = read(file.readAll());
    EXPECT_LE(crowdedPairs(doc), c.mostCrowdedPairs);
    std::multiset<std::string> molecules;
    for (const Document& molecule : chem::moleculeDrawings(doc))
        molecules.insert(chem::toSmiles(molecule).value_or(""));
    for (const char* smiles : c.molecules)
        EXPECT_EQ(molecules.count(smiles), 1u) << smiles;
    if (c.labelPoint) {
        const int near = int(std::count_if(doc.atoms.begin(), doc.atoms.end(), [&](const Atom& a) {
            return QLineF(a.pos, *c.labelPoint).length() < 3 * 14.4;
        }));
        EXPECT_EQ(near, c.atomsNearLabel);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shared, ChemDrawGroupFiles,
    testing::Values(
        // A label "Y12" that ChemDraw read as a chain of twelve yttrium atoms through the structure.
        GroupFile{"chemdraw-samples/rdkit/US08262949-20120911-C00020.CDX",
                  "YttriumChain",
                  0,
                  {"[102*]/C(=N/C)[Y](*C)([Y][Y][Y][Y][Y])[Y][Y][Y][Y][Y][Y]"}},
        // OTBDPS groups over their chains and (COCl)2 over its arrow (17 crowded pairs drawn as the file
        // keeps them).
        GroupFile{"chemdraw-more/rdkit/chemdraw_template9.cdxml",
                  "ReactionScheme",
                  0,
                  {"CC(C)(C)[Si](OCC#CCC(=O)CC/C=C\\c1ccccc1)(c1ccccc1)c1ccccc1",
                   "[H]C(=C=CC(=O)CC/C([H])=C(/[H])c1ccccc1)CO[Si](c1ccccc1)(c1ccccc1)C(C)(C)C"}},
        // Benzyl, benzoyl and acetyl groups on sugars, next to their stereocentres.
        GroupFile{
            "chemdraw-extra/bchemxtract/test_fixture.cdx",
            "ProtectedSugars",
            0,
            {"CC(=O)OC1C(C)O[C@@H](OC2C(N=[N+]=[N-])C(OC(=N)C(Cl)(Cl)Cl)OC(CO)[C@@H]2O)C(N=[N+]=[N-])C1OC1OC("
             "COCc2ccccc2)[C@H](OC(=O)c2ccccc2)C(OCc2ccccc2)[C@@H]1OCc1ccccc1"}},
        // The key's reagents; the crowded pairs left are the file's own tert-butyl and CF3 drawings.
        GroupFile{"chemdraw-extra/indigo/Amidation_Rxn1.cdxml", "ReagentKey", 14, {}},
        // THF over the arrow: its ring at its label, not in the key below.
        GroupFile{"chemdraw-samples/indigo/Grignard_Rxn1.cdxml",
                  "SolventOverArrow",
                  0,
                  {},
                  QPointF(383.17, 129.6),
                  5}),
    [](const testing::TestParamInfo<GroupFile>& info) { return std::string(info.param.label); });
