#include "chem/cdxml_reader.h"

#include "chem/cdx_codec.h"
#include "chem/cdxml_writer.h"
#include "chem/formats.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A CDXML document around a page body; bondLength "" leaves the attribute out.
QByteArray cdxml(const QByteArray& body, const QByteArray& bondLength = "30")
{
    const QByteArray root = bondLength.isNull() ? "<CDXML>" : "<CDXML BondLength=\"" + bondLength + "\">";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n" + root + "<page id=\"1\">" + body +
           "</page></CDXML>";
}

Document read(const QByteArray& data)
{
    const Result<Document> doc = chem::fromChemDraw(data);
    EXPECT_TRUE(doc) << doc.reason() << "\n" << data.left(300).constData();
    return doc.value_or(Document());
}

// Alanine as ChemDraw would save it (y downwards), with a wedge and a hashed wedge to an explicit hydrogen.
const QByteArray alanine = cdxml(R"(<fragment id="10">
    <n id="1" p="120 165" Element="7"/><n id="2" p="120 135"/><n id="3" p="146 120"/><n id="4" p="105 109"/>
    <n id="5" p="172 135" Element="8"/><n id="6" p="146 90" Element="8"/><n id="7" p="90 135" Element="1"/>
    <b B="1" E="2"/><b B="2" E="3"/><b B="2" E="4" Display="WedgeBegin"/><b B="3" E="5"/>
    <b B="3" E="6" Order="2"/><b B="2" E="7" Display="WedgedHashBegin"/></fragment>)");

// An ether whose oxygen carries a phenyl group drawn as "Ph" and an ethyl-like group under a label the
// abbreviation table does not know, both with their expanded atoms inside the label nodes.
const QByteArray groups = cdxml(R"(<fragment id="1">
    <n id="2" p="100 100" Element="8"/>
    <n id="3" p="130 100" NodeType="Fragment"><fragment id="4">
      <n id="5" p="130 100"/><n id="6" p="145 126"/><n id="7" p="175 126"/><n id="8" p="190 100"/>
      <n id="9" p="175 74"/><n id="10" p="145 74"/>
      <n id="11" p="100 100" NodeType="ExternalConnectionPoint" ExternalConnectionNum="1"/>
      <b B="5" E="6" Order="2"/><b B="6" E="7"/><b B="7" E="8" Order="2"/><b B="8" E="9"/>
      <b B="9" E="10" Order="2"/><b B="10" E="5"/><b B="11" E="5"/>
    </fragment><t p="125 104"><s>Ph</s></t></n>
    <n id="12" p="70 100" NodeType="Nickname"><fragment id="13">
      <n id="14" p="70 100"/><n id="15" p="40 100"/>
      <n id="16" p="100 100" NodeType="ExternalConnectionPoint" ExternalConnectionNum="1"/>
      <b B="14" E="15"/><b B="16" E="14"/>
    </fragment><t p="65 104"><s>Zz</s></t></n>
    <b B="2" E="3"/><b B="2" E="12"/></fragment>)");

} // namespace

TEST(CdxmlPoint, NumbersTimesTheScale)
{
    const struct {
        const char16_t* value;
        QPointF point;
    } cases[] = {
        {u"1 2", {2, 4}}, {u"1 2 7", {2, 4}}, {u"5", {0, 0}},          {u"", {0, 0}},
        {u"x 2", {0, 4}}, {u"1  2", {2, 0}},  {u"-1.5 3e1", {-3, 60}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chem::parseCdxmlPoint(QStringView(c.value), 2), c.point)
            << QString::fromUtf16(c.value).toStdString();
}

TEST(ChemDrawReader, ByteOrderMarkAndNonXml)
{
    const QByteArray text = cdxml(R"(<t p="10 20"><s>note</s></t>)");
    EXPECT_EQ(read("\xEF\xBB\xBF" + text).toJson(), read(text).toJson());
    EXPECT_EQ(read("\xEF\xBB\xBF\xEF\xBB\xBF" + text).toJson(), read(text).toJson());
    for (const QByteArray& bad : {QByteArray(), QByteArray(" \n\t"), QByteArray("hello"),
                                  QByteArray("VjCD0100"), QByteArray("\xEF\xBB\xBF")})
        EXPECT_FALSE(chem::fromChemDraw(bad)) << bad.toHex().constData();
}

TEST(ChemDrawReader, ScaleFromTheBondLength)
{
    const struct {
        QByteArray bondLength;
        double scale;
    } cases[] = {{QByteArray(), 0.48}, {"30", 0.48}, {"14.4", 1}, {"0", 14.4}, {"0.5", 14.4}, {"abc", 14.4}};
    for (const auto& c : cases) {
        const Document doc = read(cdxml(R"(<t p="10 20"><s size="10">a</s></t>)", c.bondLength));
        ASSERT_EQ(doc.texts.size(), 1u);
        EXPECT_DOUBLE_EQ(doc.texts[0].pos.x(), 10 * c.scale) << c.bondLength.constData();
        EXPECT_DOUBLE_EQ(doc.texts[0].pos.y(), 20 * c.scale);
        EXPECT_DOUBLE_EQ(doc.texts[0].scale, c.scale) << c.bondLength.constData();
    }
}

TEST(ChemDrawReader, FreeTexts)
{
    const Document doc = read(cdxml(R"(
        <group><t p="1 2" BoundingBox="9 0 4 3"><s size="12">two</s><s> lines&#13;here </s>stray</t></group>
        <t p="5 5"><s>  </s></t>
        <fragment id="3"><t p="7 7"><s>caption</s></t></fragment>
        <t p="8 9"><s size="0">a</s><s size="-2">b</s></t>)",
                                    "14.4"));
    ASSERT_EQ(doc.texts.size(), 3u);
    EXPECT_EQ(doc.texts[0].text, "two lines\nhere");
    EXPECT_EQ(doc.texts[0].pos, QPointF(4, 2));
    EXPECT_DOUBLE_EQ(doc.texts[0].scale, 1.2);
    EXPECT_FALSE(doc.texts[0].color.isValid());
    // A caption inside a fragment is a text; only a node's text is its label.
    EXPECT_EQ(doc.texts[1].text, "caption");
    // Sizes that give no positive scale leave the scale at 1.
    EXPECT_EQ(doc.texts[2].text, "ab");
    EXPECT_DOUBLE_EQ(doc.texts[2].scale, 1);
    EXPECT_TRUE(doc.atoms.empty());
}

TEST(ChemDrawReader, StrayCodePageBytes)
{
    // A Windows-1252 apostrophe in a file that declares UTF-8 does not end the reading of what follows.
    const Document doc =
        read(cdxml("<t p=\"1 1\" Warning=\"it\x92s\"><s>first</s></t><t p=\"2 2\"><s>second</s></t>"));
    ASSERT_EQ(doc.texts.size(), 2u);
    EXPECT_EQ(doc.texts[1].text, "second");
    // Declared in another encoding, the bytes are that encoding's.
    const QByteArray latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><CDXML><page><t p=\"1 "
                             "1\"><s>\xe9</s></t></page></CDXML>";
    EXPECT_EQ(read(latin).texts.at(0).text, QString(QChar(0xe9)));
}

TEST(ChemDrawReader, MoleculesKeepTheirStereoAndPlace)
{
    // The drawn hydrogen stays, with the wedges as drawn.
    const Document doc = read(alanine);
    EXPECT_EQ(chem::toSmiles(doc), "[H][C@@](C)(N)C(=O)O");
    ASSERT_EQ(doc.atoms.size(), 7u);
    // Every atom lies on its node's point, at 14.4 points per 30 CDXML units.
    EXPECT_EQ(doc.atoms[0].pos, QPointF(120 * 0.48, 165 * 0.48));
    EXPECT_EQ(doc.atoms[4].pos, QPointF(172 * 0.48, 135 * 0.48));
    std::vector<BondStereo> stereo;
    for (const Bond& bond : doc.bonds)
        stereo.push_back(bond.stereo);
    EXPECT_EQ(stereo, (std::vector<BondStereo>{BondStereo::None, BondStereo::None, BondStereo::Wedge,
                                               BondStereo::None, BondStereo::None, BondStereo::Hash}));
    // The same drawing upside down is the other enantiomer.
    QByteArray flipped = alanine;
    for (const char* y : {"165", "135", "120", "109", "90\""}) {
        const QByteArray from = QByteArray(" ") + y;
        flipped.replace(from, " -" + QByteArray(y));
    }
    EXPECT_EQ(chem::toSmiles(read(flipped)), "[H][C@](C)(N)C(=O)O");
}

TEST(ChemDrawReader, FragmentsInsideGroups)
{
    QByteArray grouped = alanine;
    grouped.replace(R"(<fragment id="10">)", R"(<group id="20"><group id="21"><fragment id="10">)");
    grouped.replace("</fragment>", "</fragment></group><t p=\"0 0\"><s>caption</s></t></group>");
    const Document doc = read(grouped);
    EXPECT_EQ(chem::toSmiles(doc), "[H][C@@](C)(N)C(=O)O");
    ASSERT_EQ(doc.texts.size(), 1u);
}

TEST(ChemDrawReader, LabelNodesKeepTheirGroups)
{
    const Document doc = read(groups);
    ASSERT_EQ(doc.atoms.size(), 4u);
    ASSERT_EQ(doc.bonds.size(), 3u);
    EXPECT_EQ(doc.atoms[0].z, 8);
    // The phenyl ring collapses onto its attachment atom, which takes the table's element.
    EXPECT_EQ(doc.atoms[1].label, "Ph");
    EXPECT_EQ(doc.atoms[1].z, 6);
    EXPECT_EQ(doc.atoms[1].pos, QPointF(130 * 0.48, 100 * 0.48));
    // A label the table does not know is drawn as its group's atoms, bonded where its connection point says.
    EXPECT_EQ(doc.atoms[2].pos, QPointF(70 * 0.48, 100 * 0.48));
    EXPECT_EQ(doc.atoms[3].pos, QPointF(40 * 0.48, 100 * 0.48));
    EXPECT_TRUE(doc.atoms[2].label.isEmpty());
    EXPECT_EQ(chem::toSmiles(doc), "CCOc1ccccc1");
    EXPECT_TRUE(doc.texts.empty());
}

TEST(ChemDrawReader, LabelsOfTheTableOnlyWhereTheyAreTheGroup)
{
    // Left-hand forms are the table's labels turned round; a label whose group is another one keeps its
    // atoms.
    const struct {
        const char* label;
        const char* group; // inner nodes after the attachment atom, each bonded to the one before
        const char* shown; // the labelled atom's label, or "" for the group's atoms
        const char* smiles;
    } cases[] = {
        {"MeO", R"(<n id="15" p="40 100"/>)", "OMe", "CCOC"},
        {"OMe", R"(<n id="15" p="40 100"/>)", "OMe", "CCOC"},
        {"OMe", R"(<n id="15" p="40 100"/><n id="16" p="10 100"/>)", "", "CCOCC"},
        {"OEt", R"(<n id="15" p="40 100"/><n id="16" p="10 100"/>)", "", "CCOCC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QByteArray group = c.group;
        QByteArray bonds = R"(<b B="14" E="15"/>)";
        if (group.contains(R"(id="16")"))
            bonds += R"(<b B="15" E="16"/>)";
        const Document doc =
            read(cdxml(R"(<fragment id="1"><n id="2" p="130 100"/><n id="3" p="160 100"/>
            <n id="12" p="100 100" NodeType="Nickname"><fragment id="13"><n id="14" p="100 100" Element="8"/>)" +
                       group + R"(<n id="17" p="130 100" NodeType="ExternalConnectionPoint"/>)" + bonds +
                       R"(<b B="17" E="14"/></fragment><t p="95 104"><s>)" + c.label +
                       R"(</s></t></n><b B="3" E="2"/><b B="2" E="12"/></fragment>)"));
        EXPECT_EQ(doc.atoms.at(2).label, c.shown);
        EXPECT_EQ(chem::toSmiles(doc), c.smiles);
    }
}

TEST(ChemDrawReader, GroupPointsDoNotCaptureOtherAtoms)
{
    // The ethyl group's inner atom lies where chlorine 20 is drawn; each is an atom of its own, and the
    // group is laid out clear of the chlorine, which stays where it is drawn.
    QByteArray crowded = groups;
    crowded.replace(R"(<b B="2" E="3"/>)", R"(<n id="20" p="40 100" Element="17"/><b B="2" E="3"/>)");
    const Document doc = read(crowded);
    ASSERT_EQ(doc.atoms.size(), 5u);
    EXPECT_EQ(doc.atoms[4].z, 17);
    EXPECT_EQ(doc.atoms[4].pos, QPointF(40 * 0.48, 100 * 0.48));
    EXPECT_GT(QLineF(doc.atoms[3].pos, doc.atoms[4].pos).length(), 7.2);
    EXPECT_EQ(chem::toSmiles(doc), "CCOc1ccccc1.Cl");
}

TEST(ChemDrawReader, GroupNodeWithoutPointLiesOnItsAttachmentAtom)
{
    QByteArray pointless = groups;
    pointless.replace(R"(<n id="3" p="130 100" NodeType="Fragment">)", R"(<n id="3" NodeType="Fragment">)");
    const Document doc = read(pointless);
    ASSERT_EQ(doc.atoms.size(), 4u);
    EXPECT_EQ(doc.atoms[1].label, "Ph");
    EXPECT_EQ(doc.atoms[1].pos, QPointF(130 * 0.48, 100 * 0.48));
}

TEST(ChemDrawReader, GenericLabelsWithAndWithoutBonds)
{
    const QByteArray bonded = cdxml(R"(<fragment id="1"><n id="2" p="0 0"/><n id="3" p="30 0"/>
        <n id="4" p="60 0" NodeType="GenericNickname" GenericNickname="R"><t p="57 4"><s>R</s></t></n>
        <b B="2" E="3"/><b B="3" E="4"/></fragment>)");
    const Document doc = read(bonded);
    ASSERT_EQ(doc.atoms.size(), 3u);
    EXPECT_EQ(doc.atoms[2].label, "R");
    EXPECT_EQ(doc.atoms[2].z, 0);
    EXPECT_EQ(doc.atoms[2].pos, QPointF(60 * 0.48, 0));

    QByteArray alone = bonded;
    alone.replace(R"(<b B="3" E="4"/>)", "");
    alone.replace(R"(<t p="57 4">)", R"(<t p="57 4" BoundingBox="55 -5 65 5"><s size="20"></s>)");
    const Document apart = read(alone);
    EXPECT_EQ(apart.atoms.size(), 2u);
    ASSERT_EQ(apart.texts.size(), 1u);
    EXPECT_EQ(apart.texts[0].text, "R");
    EXPECT_EQ(apart.texts[0].pos, QPointF(55 * 0.48, 4 * 0.48));
    EXPECT_DOUBLE_EQ(apart.texts[0].scale, 20 * 0.48 / 10);
}

TEST(ChemDrawReader, LonePairSymbols)
{
    QByteArray body = R"(<fragment id="1"><n id="2" p="0 0" Element="8"/><n id="3" p="30 0"/><b B="2" E="3"/>
        </fragment>)";
    // 42 CDXML units are 20.16 points, exactly out of reach.
    for (const char* box : {"0 -5 2 -3", "-5 0 -3 2", "0 5 2 7", "3 3 5 5", "0 -42 1 -41"})
        body +=
            QByteArray(R"(<graphic GraphicType="Symbol" SymbolType="LonePair" BoundingBox=")") + box + "\"/>";
    const Document doc = read(cdxml(body));
    ASSERT_EQ(doc.atoms.size(), 2u);
    EXPECT_EQ(doc.atoms[0].lonePairs, 3);
    EXPECT_EQ(doc.atoms[1].lonePairs, 0);
}

namespace {

// The bond between two carbons of a fragment, with the order value given ("" leaves it out), and a second
// fragment beside it.
QByteArray ethaneWithOrder(const QByteArray& order)
{
    const QByteArray attribute = order.isNull() ? QByteArray() : " Order=\"" + order + "\"";
    return cdxml(R"(<fragment id="1"><n id="2" p="0 0"/><n id="3" p="30 0"/><b id="4" B="2" E="3")" +
                 attribute + R"(/></fragment><fragment id="5"><n id="6" p="0 60" Element="7"/>
                 <n id="7" p="30 60"/><b id="8" B="6" E="7"/></fragment>)");
}

} // namespace

TEST(ChemDrawReader, EveryBondOrderOfTheFormat)
{
    // Every bond is drawn: partial and interaction bonds, and a plain bond for orders the drawing has no bond
    // for. Sets of orders count as their first.
    const struct {
        QByteArray order;
        int drawn; // the order drawn
        BondStereo stereo;
    } cases[] = {
        {QByteArray(), 1, BondStereo::None},
        {"1", 1, BondStereo::None},
        {"2", 2, BondStereo::None},
        {"3", 3, BondStereo::None},
        {"4", 1, BondStereo::None},
        {"2.5", 2, BondStereo::None},
        {"3.5", 3, BondStereo::None},
        {"4.5", 1, BondStereo::None},
        {"1.5", 2, BondStereo::Partial},
        {"0.5", 1, BondStereo::Partial},
        {"hydrogen", 1, BondStereo::Interaction},
        {"5", 1, BondStereo::None},
        {"6", 1, BondStereo::None},
        {"5.5", 1, BondStereo::None},
        {"dative", 1, BondStereo::None},
        {"ionic", 1, BondStereo::None},
        {"threecenter", 1, BondStereo::None},
        {"any", 1, BondStereo::None},
        {"1 2", 1, BondStereo::None},
        {"2 3", 2, BondStereo::None},
        {"1 1.5", 1, BondStereo::None},
        {"0.5 1.5", 1, BondStereo::Partial},
        {"hydrogen threecenter", 1, BondStereo::Interaction},
        {"dative ionic", 1, BondStereo::None},
        // Values outside the format are single bonds.
        {"", 1, BondStereo::None},
        {"double", 1, BondStereo::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order.isNull() ? "no order" : c.order.constData());
        const Document doc = read(ethaneWithOrder(c.order));
        ASSERT_EQ(doc.atoms.size(), 4u);
        EXPECT_EQ(doc.atoms.back().z, 6);
        const int bond = doc.bondBetween(0, 1);
        ASSERT_NE(bond, -1);
        EXPECT_EQ(doc.bonds[bond].order, c.drawn);
        EXPECT_EQ(doc.bonds[bond].stereo, c.stereo);
        EXPECT_EQ(doc.bonds.size(), 2u);
    }
}

TEST(ChemDrawReader, HalfBondsInRingsAreAromatic)
{
    // A benzene ring drawn with "1.5" bonds, a vinyl group whose double bond is "1.5" and a hydrogen bond,
    // with content, to a water molecule of another fragment.
    const Document doc = read(cdxml(R"(<fragment id="1">
        <n id="2" p="0 0"/><n id="3" p="26 15"/><n id="4" p="26 45"/><n id="5" p="0 60"/><n id="6" p="-26 45"/>
        <n id="7" p="-26 15"/><n id="8" p="0 -30"/><n id="9" p="26 -45"/>
        <b B="2" E="3" Order="1.5"/><b B="3" E="4" Order="1.5"/><b B="4" E="5" Order="1.5"/>
        <b B="5" E="6" Order="1.5"/><b B="6" E="7" Order="1.5"/><b B="7" E="2" Order="1.5"/>
        <b B="2" E="8"/><b B="8" E="9" Order="1.5"/>
        <b B="9" E="20" Order="hydrogen"><objecttag Name="note"/></b></fragment>
        <fragment id="19"><n id="20" p="60 -45" Element="8"/></fragment>)"));
    EXPECT_EQ(chem::toSmiles(doc), "C=Cc1ccccc1.O");
    ASSERT_EQ(doc.atoms.size(), 9u);
    std::map<BondStereo, int> kinds;
    for (const Bond& bond : doc.bonds)
        ++kinds[bond.stereo];
    EXPECT_EQ(kinds, (std::map<BondStereo, int>{
                         {BondStereo::None, 7}, {BondStereo::Partial, 1}, {BondStereo::Interaction, 1}}));
    const int vinyl = doc.bondBetween(6, 7);
    ASSERT_NE(vinyl, -1);
    EXPECT_EQ(doc.bonds[vinyl].stereo, BondStereo::Partial);
    EXPECT_EQ(doc.bonds[vinyl].order, 2);
    EXPECT_NE(doc.bondBetween(7, 8), -1);
}

// A page of nothing, or of blank texts and bare nodes that the reader passes over, is an empty drawing, as an
// empty drawing is saved; a document without a page (a style sheet) or with objects the reader does not draw
// gives nothing.
TEST(ChemDrawReader, BlankPagesGiveTheEmptyDrawing)
{
    for (const QByteArray& body :
         {QByteArray(), QByteArray(R"(<t p="1 1"><s> </s></t>)"),
          QByteArray(R"(<fragment id="1"><n id="2" p="0 0" NodeType="Unspecified"/></fragment>)")}) {
        const Result<Document> doc = chem::fromChemDraw(cdxml(body));
        ASSERT_TRUE(doc) << body.constData() << ": " << doc.reason();
        EXPECT_EQ(doc->toJson(), Document().toJson()) << body.constData();
    }
    EXPECT_EQ(chem::fromChemDraw("<?xml version=\"1.0\"?><CDXML><fonttable/></CDXML>").reason(),
              "it holds no structure, text or arrow");
    EXPECT_EQ(chem::fromChemDraw(cdxml(R"(<t p="1 1"><s> </s></t><graphic GraphicType="Symbol"
        SymbolType="LonePair" BoundingBox="0 0 1 1"/>)"))
                  .reason(),
              "it holds no structure, text or arrow");
    EXPECT_EQ(chem::fromChemDraw(cdxml(R"(<embeddedobject id="2" BoundingBox="0 0 9 9"/>)")).reason(),
              "it holds no structure, text or arrow");
}

namespace {

struct ArrowCase {
    const char* name;
    const char* element;
    ArrowKind kind;
    QPointF start, end;
    double bend;
    bool dashed;
};

void PrintTo(const ArrowCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChemDrawArrows : public testing::TestWithParam<ArrowCase> {};

} // namespace

TEST_P(ChemDrawArrows, ReadAsRecords)
{
    const ArrowCase& c = GetParam();
    const Document doc = read(cdxml(QByteArray(c.element) + R"(<t p="0 0"><s>keep</s></t>)", "14.4"));
    ASSERT_EQ(doc.arrows.size(), 1u);
    const Arrow& arrow = doc.arrows[0];
    EXPECT_EQ(arrow.kind, c.kind);
    EXPECT_NEAR(arrow.start.x(), c.start.x(), 1e-9);
    EXPECT_NEAR(arrow.start.y(), c.start.y(), 1e-9);
    EXPECT_NEAR(arrow.end.x(), c.end.x(), 1e-9);
    EXPECT_NEAR(arrow.end.y(), c.end.y(), 1e-9);
    EXPECT_NEAR(arrow.bend, c.bend, 1e-9);
    EXPECT_EQ(arrow.dashed, c.dashed);
    EXPECT_FALSE(arrow.color.isValid());
}

// A 90-degree arc of radius 10 around (10, 10) from (0, 10) over the top to (10, 0): d = 5 sqrt 2.
const double r90 = 10 - 5 * std::sqrt(2.0);

INSTANTIATE_TEST_SUITE_P(
    Kinds, ChemDrawArrows,
    testing::Values(
        ArrowCase{"FullHead",
                  R"(<arrow Tail3D="0 0 0" Head3D="20 0 0" ArrowheadHead="Full"/>)",
                  ArrowKind::Reaction,
                  {0, 0},
                  {20, 0},
                  0,
                  false},
        ArrowCase{"HeadAtTail",
                  R"(<arrow Tail3D="0 0 0" Head3D="20 0 0" ArrowheadTail="Full"/>)",
                  ArrowKind::Reaction,
                  {20, 0},
                  {0, 0},
                  0,
                  false},
        ArrowCase{"HalfHead",
                  R"(<arrow Tail3D="0 0" Head3D="20 0" ArrowheadHead="HalfLeft"/>)",
                  ArrowKind::Fishhook,
                  {0, 0},
                  {20, 0},
                  0,
                  false},
        ArrowCase{"HollowHead",
                  R"(<arrow Tail3D="0 0" Head3D="20 0" ArrowheadHead="HalfLeft" ArrowheadType="Hollow"/>)",
                  ArrowKind::Retro,
                  {0, 0},
                  {20, 0},
                  0,
                  false},
        ArrowCase{"TwoHeads",
                  R"(<arrow Tail3D="0 0" Head3D="20 0" ArrowheadHead="Full" ArrowheadTail="Full"
                     ArrowheadType="Hollow"/>)",
                  ArrowKind::Resonance,
                  {0, 0},
                  {20, 0},
                  0,
                  false},
        ArrowCase{"EquilibriumStaysStraight",
                  R"(<arrow Tail3D="0 10" Head3D="10 0" ArrowheadHead="HalfLeft" ArrowheadTail="HalfLeft"
                     ArrowShaftSpacing="" AngularSize="90" Center3D="10 10" MajorAxisEnd3D="20 10"/>)",
                  ArrowKind::Equilibrium,
                  {0, 10},
                  {10, 0},
                  0,
                  false},
        ArrowCase{"NoHeadsDashed",
                  R"(<arrow Tail3D="0 0" Head3D="20 0" LineType="Dashed"/>)",
                  ArrowKind::Line,
                  {0, 0},
                  {20, 0},
                  0,
                  true},
        ArrowCase{"AngleOneIsStraight",
                  R"(<arrow Tail3D="0 10" Head3D="10 0" ArrowheadHead="Full" AngularSize="1"
                     Center3D="10 10" MajorAxisEnd3D="20 10"/>)",
                  ArrowKind::Reaction,
                  {0, 10},
                  {10, 0},
                  0,
                  false},
        ArrowCase{"QuarterArc",
                  R"(<arrow Tail3D="0 10" Head3D="10 0" ArrowheadHead="Full" AngularSize="90"
                     Center3D="10 10" MajorAxisEnd3D="20 10"/>)",
                  ArrowKind::Reaction,
                  {0, 10},
                  {10, 0},
                  r90,
                  false},
        ArrowCase{"NegativeAngle",
                  R"(<arrow Tail3D="0 10" Head3D="10 0" ArrowheadHead="Full" AngularSize="-90"
                     Center3D="10 10" MajorAxisEnd3D="20 10"/>)",
                  ArrowKind::Reaction,
                  {0, 10},
                  {10, 0},
                  r90,
                  false},
        ArrowCase{"LongArc",
                  R"(<arrow Tail3D="0 10" Head3D="10 0" ArrowheadHead="Full" AngularSize="270"
                     Center3D="10 10" MajorAxisEnd3D="20 10"/>)",
                  ArrowKind::Reaction,
                  {0, 10},
                  {10, 0},
                  -(10 + 5 * std::sqrt(2.0)),
                  false},
        ArrowCase{"HalfCircleIsStraight",
                  R"(<arrow Tail3D="0 0" Head3D="20 0" ArrowheadHead="Full" AngularSize="180"
                     Center3D="10 0" MajorAxisEnd3D="20 0"/>)",
                  ArrowKind::Reaction,
                  {0, 0},
                  {20, 0},
                  0,
                  false},
        ArrowCase{"Line",
                  R"(<graphic GraphicType="Line" BoundingBox="1 2 3 4"/>)",
                  ArrowKind::Line,
                  {1, 2},
                  {3, 4},
                  0,
                  false},
        ArrowCase{"RoundedDashedBox",
                  R"(<graphic GraphicType="Rectangle" RectangleType="Shadow RoundEdge" LineType="Dashed"
                     BoundingBox="5 6 1 2"/>)",
                  ArrowKind::RoundedBox,
                  {5, 6},
                  {1, 2},
                  0,
                  true},
        ArrowCase{"Box",
                  R"(<graphic GraphicType="Rectangle" BoundingBox="0 0 9 9"/>)",
                  ArrowKind::Box,
                  {0, 0},
                  {9, 9},
                  0,
                  false},
        ArrowCase{"Oval",
                  R"(<graphic GraphicType="Oval" BoundingBox="0 0 1 1" Center3D="10 10 0"
                     MajorAxisEnd3D="20 10 0" MinorAxisEnd3D="10 15 0"/>)",
                  ArrowKind::Ellipse,
                  {0, 5},
                  {20, 15},
                  0,
                  false},
        // The superseded line of an arrow object is not read twice.
        ArrowCase{"SupersededGraphic",
                  R"(<graphic GraphicType="Line" SupersededBy="9" BoundingBox="0 0 20 0"/>
                     <graphic GraphicType="Line" ArrowType="FullHead" BoundingBox="0 0 20 0"/>
                     <graphic GraphicType="Line" BoundingBox="0 0 20"/>
                     <graphic GraphicType="Line" BoundingBox="0  0 20 0"/>
                     <graphic GraphicType="Oval" OvalType="Circle Filled" BoundingBox="0 0 1 1"/>
                     <graphic GraphicType="Bracket" BoundingBox="0 0 1 1"/>
                     <arrow id="9" Tail3D="0 0 0" Head3D="20 0 0" ArrowheadHead="Full"/>)",
                  ArrowKind::Reaction,
                  {0, 0},
                  {20, 0},
                  0,
                  false}),
    [](const testing::TestParamInfo<ArrowCase>& info) { return std::string(info.param.name); });

namespace {

// A fragment holding a chain of n carbon atoms.
QByteArray chain(int n)
{
    QByteArray body = R"(<fragment id="1">)";
    for (int i = 0; i < n; ++i)
        body += QByteArray(R"(<n id=")") + QByteArray::number(i + 10) + R"(" p=")" +
                QByteArray::number(i * 30) + R"( 0"/>)";
    for (int i = 0; i + 1 < n; ++i)
        body += R"(<b B=")" + QByteArray::number(i + 10) + R"(" E=")" + QByteArray::number(i + 11) + R"("/>)";
    return cdxml(body + "</fragment>");
}

} // namespace

TEST(ChemDrawReader, LargeFragmentsAreRead)
{
    // The reader's work grows with the file; a fragment past the toolkit's size limit is still drawn.
    EXPECT_EQ(read(chain(1001)).atoms.size(), 1001u);
    QByteArray many;
    for (int f = 0; f < 21; ++f) {
        many += "<fragment>";
        for (int i = 0; i < 1000; ++i)
            many += R"(<n p="0 0" Element="8"/>)";
        many += "</fragment>";
    }
    EXPECT_EQ(read(cdxml(many)).atoms.size(), 21000u);
}

// A benzene ring of "1.5" bonds fused to a ring of plain bonds through two carbons, the given number of
// element-0 nodes (which the toolkit reads as dummy atoms) and one more carbon.
QByteArray benzoRingOfDummies(int dummies)
{
    const int n = 9 + dummies;
    const auto bond = [](int begin, int end, const char* order) {
        return R"(<b B=")" + QByteArray::number(begin + 10) + R"(" E=")" + QByteArray::number(end + 10) +
               R"(")" + order + "/>";
    };
    QByteArray body = R"(<fragment id="1">)";
    for (int i = 0; i < n; ++i)
        body += R"(<n id=")" + QByteArray::number(i + 10) + R"(" p=")" +
                QByteArray::number(100 * std::cos(2 * M_PI * i / n)) + " " +
                QByteArray::number(100 * std::sin(2 * M_PI * i / n)) + R"(")" +
                (i >= 8 && i < n - 1 ? R"( Element="0"/>)" : "/>");
    for (int i = 0; i < 6; ++i)
        body += bond(i, (i + 1) % 6, R"( Order="1.5")");
    body += bond(5, 6, "");
    for (int i = 6; i + 1 < n; ++i)
        body += bond(i, i + 1, "");
    body += bond(n - 1, 0, "");
    return cdxml(body + "</fragment>");
}

TEST(ChemDrawReader, AromaticRingsBesideRingsOfDummies)
{
    // The toolkit's kekuliser tries a ring system with dummies again for every subset of them once its first
    // try fails; the reader gives it the aromatic ring with the bonds at its atoms only, so that dummies
    // beyond them cost nothing.
    for (const int dummies : {14, 15, 40}) {
        SCOPED_TRACE(dummies);
        const Document doc = read(benzoRingOfDummies(dummies));
        EXPECT_EQ(std::count_if(doc.atoms.begin(), doc.atoms.end(), [](const Atom& a) { return a.z == 0; }),
                  dummies);
        EXPECT_EQ(
            std::count_if(doc.bonds.begin(), doc.bonds.end(), [](const Bond& b) { return b.order == 2; }), 3);
    }
    const auto smiles = chem::fromSmiles("c12ccccc1CC" + std::string(14, '*') + "C2");
    ASSERT_TRUE(smiles);
    EXPECT_EQ(chem::toSmiles(read(benzoRingOfDummies(14))), chem::toSmiles(*smiles));
}

TEST(ChemDrawReader, ManyLabelNodes)
{
    // Label nodes are matched to atoms through a grid, not by visiting every atom for every node.
    QByteArray body;
    for (int f = 0; f < 19; ++f) {
        body += R"(<fragment>)";
        for (int i = 0; i < 500; ++i) {
            const QByteArray id = QByteArray::number(f * 1000 + i + 1);
            const QByteArray p = QByteArray::number(i * 30) + " " + QByteArray::number(f * 100);
            body += R"(<n id=")" + id + R"(" p=")" + p + R"(" Element="8"/><n id=")" +
                    QByteArray::number(f * 1000 + i + 100001) + R"(" p=")" + p +
                    R"(" NodeType="GenericNickname"><t><s>R</s></t></n>)";
        }
        body += "</fragment>";
    }
    const Document doc = read(cdxml(body));
    // Each label stands alone and becomes a text; the oxygen drawn on the same point is another node's and
    // stays.
    EXPECT_EQ(doc.atoms.size(), 19u * 500);
    EXPECT_TRUE(std::all_of(doc.atoms.begin(), doc.atoms.end(), [](const Atom& a) { return a.z == 8; }));
    EXPECT_EQ(doc.texts.size(), 19u * 500);
}

TEST(ChemDrawReader, DamagedFilesGiveNothing)
{
    QByteArray deep = "<CDXML><page>";
    for (int i = 0; i < 100000; ++i)
        deep += "<group>";
    const QByteArray cases[] = {
        alanine.left(alanine.size() / 2),
        deep,
        cdxml(R"(<t p="inf 1"><s>x</s></t>)"),
        cdxml(R"(<t p="nan 1"><s>x</s></t>)"),
        cdxml(
            R"(<arrow Tail3D="0 0" Head3D="1e308 0" ArrowheadHead="Full" AngularSize="90" Center3D="-1e308 0"
                 MajorAxisEnd3D="1e308 0"/>)"),
        cdxml(R"(<fragment id="1"><n id="2" p="inf 0"/><n id="3" p="1 0"/><b B="2" E="3"/></fragment>)"),
        cdxml(R"(<t p="1 1"><s>x</s></t>)", "inf"),
    };
    for (const QByteArray& data : cases)
        EXPECT_FALSE(chem::fromChemDraw(data)) << data.left(200).constData();
}

TEST(ChemDrawReader, ValuesTheChemistryDoesNotHoldAreRefused)
{
    const struct {
        QByteArray body;
        const char* cause;
    } cases[] = {
        {R"(<fragment id="1"><n id="2" p="0 0" Charge="300"/></fragment>)", "atom 0 has charge 300"},
        {R"(<fragment id="1"><n id="2" p="0 0"/><n id="3" p="30 0" Charge="-129"/><b B="2" E="3"/></fragment>)",
         "atom 1 has charge -129"},
    };
    for (const auto& c : cases) {
        const Result<Document> doc = chem::fromChemDraw(cdxml(c.body));
        ASSERT_FALSE(doc) << c.cause;
        EXPECT_NE(doc.reason().find(c.cause), std::string::npos) << doc.reason();
    }
    EXPECT_TRUE(
        chem::fromChemDraw(cdxml(R"(<fragment id="1"><n id="2" p="0 0" Charge="-128"/></fragment>)")));

    // A reaction step mapping more pairs of atoms than map numbers go.
    QByteArray nodes, map;
    for (int i = 0; i < 2000; ++i) {
        nodes +=
            R"(<n id=")" + QByteArray::number(i + 10) + R"(" p=")" + QByteArray::number(i * 30) + R"( 0"/>)";
        map += QByteArray::number(i + 10) + " ";
    }
    const Result<Document> mapped = chem::fromChemDraw(cdxml(R"(<fragment id="1">)" + nodes + R"(</fragment>
        <scheme id="5"><step id="6" ReactionStepAtomMap=")" + map.trimmed() +
                                                             R"("/></scheme>)"));
    ASSERT_FALSE(mapped);
    EXPECT_NE(mapped.reason().find("has map number 1000, above 999"), std::string::npos) << mapped.reason();
}

TEST(ChemDrawReader, HostileButReadable)
{
    // A document type that declares entities is refused before anything expands.
    QByteArray laughs = R"(<?xml version="1.0"?><!DOCTYPE CDXML [<!ENTITY a "aaaaaaaaaa">)";
    for (char c = 'b'; c <= 'h'; ++c)
        laughs += QByteArray("<!ENTITY ") + c + " \"" + QByteArray("&") + char(c - 1) + ";" + "\">";
    laughs += R"(]><CDXML><page><t p="1 1"><s>ok</s></t><t p="2 2"><s>&h;</s></t></page></CDXML>)";
    const Result<Document> doc = chem::fromChemDraw(laughs);
    EXPECT_FALSE(doc);
    EXPECT_NE(doc.reason().find("declares entities"), std::string::npos) << doc.reason();
    // One without entities is read.
    EXPECT_TRUE(
        chem::fromChemDraw(R"(<!DOCTYPE CDXML [<!ELEMENT CDXML ANY>]><CDXML><page><t p="1 1"><s>ok</s></t>
        </page></CDXML>)"));

    // Attributes of the wrong type read as zero.
    const Document typed = read(cdxml(R"(<fragment id="x"><n id="y" p="a b"/><n id="3" p="30 0" Element="8"/>
        <b B="y" E="3"/></fragment><t p="1 1"><s size="big">z</s></t>)"));
    EXPECT_EQ(typed.texts.size(), 1u);
}

TEST(ChemDrawReader, NestedGroupsOverManyNodesOnOnePoint)
{
    // Label nodes are resolved through node ids, in time linear in the nodes, however they nest or crowd.
    QByteArray body = R"(<fragment id="1"><n id="2" p="0 0" Element="8"/>)";
    for (int level = 0; level < 120; ++level)
        body +=
            R"(<n id=")" + QByteArray::number(1000 + level) + R"(" p="0 0" NodeType="Nickname"><fragment>)";
    for (int i = 0; i < 19000; ++i)
        body += R"(<n id=")" + QByteArray::number(10000 + i) + R"(" p="0 0"/>)";
    for (int level = 0; level < 120; ++level)
        body += R"(</fragment><t><s>Zz</s></t></n>)";
    body += R"(<b B="2" E="1000"/></fragment>)";
    const Document doc = read(cdxml(body));
    EXPECT_EQ(doc.atoms.size(), 19001u);
    EXPECT_EQ(doc.bonds.size(), 1u);
}

namespace {

// A residue N-CH2-C(=O) under the label "Gly", its two connection points bonded to the N and to the carbonyl
// carbon, between a chlorine and a bromine outside (and an iodine where a case adds a third bond). Each case
// gives the attributes that say, or do not say, which point each bond takes, by the part of the file they go
// to: "point" (the label's point), "node" (the label node), "group" (its group's fragment), "toN" and "toC"
// (the points bonded to the N and to the carbonyl carbon), "chlorine" and "bromine" (their points), "fromCl"
// and "toBr" (their bonds to the label node) and "third" (a third atom and its bond).
struct JoinCase {
    const char* name;
    std::map<std::string, std::string> parts;
    const char* smiles;  // what the drawing is, where the group takes its bonds
    const char* warning; // the reader's warning, where it cannot
};

enum class Format { Cdxml, Cdx };

void PrintTo(const JoinCase& c, std::ostream* os)
{
    *os << c.name;
}

void PrintTo(Format format, std::ostream* os)
{
    *os << (format == Format::Cdxml ? "CDXML" : "CDX");
}

// The file of a CDXML text in the format, converted to CDX for Format::Cdx.
QByteArray inFormat(const QByteArray& text, Format format)
{
    return format == Format::Cdxml ? text : chem::cdxmlToCdx(text).value();
}

class ChemDrawJoins : public testing::TestWithParam<std::tuple<JoinCase, Format>> {};

QByteArray residue(const JoinCase& c)
{
    std::map<std::string, std::string> parts{
        {"point", "100 100"}, {"chlorine", "40 100"}, {"bromine", "160 100"}};
    for (const auto& [part, value] : c.parts)
        parts[part] = value;
    QByteArray text = R"(<fragment id="1">
        <n id="10" NodeType="Nickname" p="@point@" @node@><fragment id="11" @group@>
          <n id="12" p="85 100" Element="7"/><n id="13" p="100 100"/><n id="14" p="115 100"/>
          <n id="15" p="115 85" Element="8"/>
          <n id="16" NodeType="ExternalConnectionPoint" @toN@/><n id="17" NodeType="ExternalConnectionPoint" @toC@/>
          <b id="18" B="12" E="13"/><b id="19" B="13" E="14"/><b id="20" B="14" E="15" Order="2"/>
          <b id="21" B="16" E="12"/><b id="22" B="17" E="14"/>
        </fragment><t p="95 104"><s>Gly</s></t></n>
        <n id="2" Element="17" p="@chlorine@"/><n id="3" Element="35" p="@bromine@"/>
        <b id="4" B="2" E="10" @fromCl@/><b id="5" B="10" E="3" @toBr@/>@third@</fragment>)";
    for (const char* part :
         {"point", "node", "group", "toN", "toC", "chlorine", "bromine", "fromCl", "toBr", "third"})
        text.replace("@" + QByteArray(part) + "@", QByteArray::fromStdString(parts[part]));
    return cdxml(text);
}

std::string canonicalSmiles(const char* smiles)
{
    return chem::toSmiles(chem::fromSmiles(smiles).value()).value();
}

const char* const iodine = R"(<n id="6" p="100 140" Element="53"/><b id="7" B="10" E="6"/>)";

} // namespace

TEST_P(ChemDrawJoins, EachBondTakesThePointTheFileNames)
{
    const auto& [c, format] = GetParam();
    const QByteArray text = residue(c);
    const QByteArray data = inFormat(text, format);
    std::vector<std::string> warnings;
    const Result<Document> doc = chem::fromChemDraw(data, &warnings);
    ASSERT_TRUE(doc) << doc.reason();
    if (c.smiles) {
        EXPECT_EQ(chem::toSmiles(*doc).value(), canonicalSmiles(c.smiles));
        EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
        // The group is one labelled atom with every bond.
        const auto label = std::find_if(doc->atoms.begin(), doc->atoms.end(),
                                        [](const Atom& atom) { return atom.label == "Gly"; });
        ASSERT_NE(label, doc->atoms.end());
        EXPECT_EQ(label->z, 0);
        EXPECT_EQ(doc->neighbors(int(label - doc->atoms.begin())).size(), 3u);
        EXPECT_EQ(doc->atoms.size(), 4u);
        EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
    }
    // Saved as CDXML or CDX, the drawing reads back with the same joins.
    for (const auto write : {chem::toCdxml, chem::toCdx}) {
        const Result<Document> back = chem::fromChemDraw(write(*doc).value());
        ASSERT_TRUE(back) << back.reason();
        EXPECT_EQ(chem::toSmiles(*back).value(), chem::toSmiles(*doc).value());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Residue, ChemDrawJoins,
    testing::Combine(
        testing::Values(
            JoinCase{"NoOrderOutsideAtomsOnTheirPoints",
                     {{"toN", R"(p="40 100")"}, {"toC", R"(p="160 100")"}},
                     "ClNCC(=O)Br",
                     nullptr},
            // Both points are nearest the chlorine; the bromine takes the one left.
            JoinCase{"NoOrderBothPointsOnOneSide",
                     {{"toN", R"(p="60 100")"}, {"toC", R"(p="60 130")"}},
                     "ClNCC(=O)Br",
                     nullptr},
            JoinCase{"NoOrderBothOutsideAtomsOnOneSide",
                     {{"toN", R"(p="45 100")"},
                      {"toC", R"(p="70 100")"},
                      {"chlorine", "40 85"},
                      {"bromine", "40 118"}},
                     "ClNCC(=O)Br",
                     nullptr},
            // Points without a place, as ChemDraw keeps those of residues.
            JoinCase{"BondOrderingAsDrawn", {{"node", R"(BondOrdering="4 5")"}}, "ClNCC(=O)Br", nullptr},
            // The order wins over the points' places.
            JoinCase{"BondOrderingReversed",
                     {{"node", R"(BondOrdering="5 4")"}, {"toN", R"(p="40 100")"}, {"toC", R"(p="160 100")"}},
                     "BrNCC(=O)Cl",
                     nullptr},
            JoinCase{"ConnectionOrderReversed",
                     {{"node", R"(BondOrdering="4 5")"}, {"group", R"(ConnectionOrder="17 16")"}},
                     "BrNCC(=O)Cl",
                     nullptr},
            JoinCase{"ExternalConnectionNumReversed",
                     {{"node", R"(BondOrdering="4 5")"},
                      {"toN", R"(ExternalConnectionNum="2")"},
                      {"toC", R"(ExternalConnectionNum="1")"}},
                     "BrNCC(=O)Cl",
                     nullptr},
            // The bond's own number wins over the order: the chlorine takes point 2, the bromine the other.
            JoinCase{"EndExternalNum",
                     {{"node", R"(BondOrdering="4 5")"}, {"fromCl", R"(EndExternalNum="2")"}},
                     "BrNCC(=O)Cl",
                     nullptr},
            // and over the places: the bromine takes the point numbered 1, the chlorine the other.
            JoinCase{"BeginExternalNum",
                     {{"toN", R"(p="160 100" ExternalConnectionNum="2")"},
                      {"toC", R"(p="40 100" ExternalConnectionNum="1")"},
                      {"toBr", R"(BeginExternalNum="1")"}},
                     "ClNCC(=O)Br",
                     nullptr},
            // A third bond joins the anchor, the CH2 on the label's point.
            JoinCase{"ThreeBondsTwoPoints",
                     {{"toN", R"(p="40 100")"}, {"toC", R"(p="160 100")"}, {"third", iodine}},
                     "ClNC(I)C(=O)Br",
                     nullptr},
            // The anchor, the carbonyl carbon on the label's point, has no valence left for it.
            JoinCase{"ThreeBondsTwoPointsAnchorFull",
                     {{"point", "115 100"},
                      {"toN", R"(p="40 100")"},
                      {"toC", R"(p="160 100")"},
                      {"third", iodine}},
                     nullptr,
                     "the label \"Gly\" could not take its 3 bonds at its 2 connection points and stays one "
                     "labelled atom"}),
        testing::Values(Format::Cdxml, Format::Cdx)),
    [](const testing::TestParamInfo<std::tuple<JoinCase, Format>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Format::Cdxml ? "_Cdxml" : "_Cdx");
    });

TEST(ChemDrawReader, WrappedTextsKeepTheirLines)
{
    // LineStarts gives the end of each line: in UTF-8 bytes in CDXML; in CDX in characters (one byte each in
    // a single-byte character set) or in UTF-8 bytes, as ChemDraw keeps the text.
    const struct {
        const char* name;
        const char* text;
        const char* attributes;
        Format format;
        const char* lines;
    } cases[] = {
        {"OneTwoThreeAndFourBytes", "é′😀-abc", R"(WordWrapWidth="50" LineStarts="10 13")", Format::Cdxml,
         "é′😀-\nabc"},
        {"ABreakOfItsOwn", "ab\ncd ef", R"(WordWrapWidth="50" LineStarts="3 6 8")", Format::Cdxml,
         "ab\ncd \nef"},
        {"CdxCountsCharacters", "é–ab-cd", R"(WordWrapWidth="50" LineStarts="5 7")", Format::Cdx,
         "é–ab-\ncd"},
        // Offsets that do not fit leave the text as it is.
        {"CdxmlOffsetsInCharacters", "é–ab-cd", R"(WordWrapWidth="50" LineStarts="5 7")", Format::Cdxml,
         "é–ab-cd"},
        {"CdxCountsUtf8Bytes", "é–ab-cd", R"(WordWrapWidth="50" LineStarts="8 10")", Format::Cdx,
         "é–ab-\ncd"},
        {"CdxOffsetsInNeither", "é–ab-cd", R"(WordWrapWidth="50" LineStarts="6 9")", Format::Cdx, "é–ab-cd"},
        {"InsideACharacter", "é′abc", R"(WordWrapWidth="50" LineStarts="3 8")", Format::Cdxml, "é′abc"},
        {"PastTheEnd", "abcdef", R"(WordWrapWidth="50" LineStarts="3 10")", Format::Cdxml, "abcdef"},
        {"ShortOfTheEnd", "abcdef", R"(WordWrapWidth="50" LineStarts="3 5")", Format::Cdxml, "abcdef"},
        {"NotIncreasing", "abcdef", R"(WordWrapWidth="50" LineStarts="4 2 6")", Format::Cdxml, "abcdef"},
        {"NoNumbers", "abcdef", R"(WordWrapWidth="50" LineStarts="three six")", Format::Cdxml, "abcdef"},
        {"NotWrapped", "abcdef", R"(LineStarts="3 6")", Format::Cdxml, "abcdef"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text =
            cdxml(QByteArray(R"(<t p="10 20" )") + c.attributes + "><s>" + c.text + "</s></t>");
        const Document doc = read(inFormat(text, c.format));
        ASSERT_EQ(doc.texts.size(), 1u);
        EXPECT_EQ(doc.texts[0].text, QString::fromUtf8(c.lines));
        // Saved, the text keeps its lines.
        for (const auto write : {chem::toCdxml, chem::toCdx}) {
            const Document back = read(write(doc).value());
            ASSERT_EQ(back.texts.size(), 1u);
            EXPECT_EQ(back.texts[0].text, doc.texts[0].text);
        }
    }
}
