/*
 * Tests the CDXML text writer, and the binary CDX writer checked against it, by building drawings
 * in memory, writing them, and then checking either the exact text or the tree that parseXml
 * builds from it. Small helpers pick out the page, the first fragment and the attributes after a
 * fixed count. Value-parameterised suites list the attributes expected for each kind of node,
 * bond, arrow, arc and out-of-range value. Element ids come from one counter: 1 for the page, 2
 * for the fragment when there are atoms, then atoms, bonds, texts and arrows in record order.
 * Chemical meaning is checked by having RDKit's CDXML reader parse the output and comparing
 * canonical SMILES. The CDX writer is checked by decoding its bytes back to CDXML and comparing
 * both the trees and the bytes.
 */
#include "chem/cdxml_writer.h"

#include "chem/cdx_codec.h"
#include "chem/cdxml_reader.h"
#include "chem/formats.h"
#include "support/records.h"
#include "support/shared_data.h"
#include "support/xml_tree.h"

#include <GraphMol/FileParsers/CDXMLParser.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

namespace {

// Writes the drawing as CDXML and parses the text back. If the writer gives no result, value_or
// supplies empty bytes, which fail the well-formed check, and the caller then receives a default
// XmlDocument.
XmlDocument written(const Document& doc)
{
    const auto parsed = parseXml(chem::toCdxml(doc).value_or(QByteArray()));
    EXPECT_TRUE(parsed.has_value()) << "the writer's text is not well-formed XML";
    return parsed.value_or(XmlDocument{});
}

// The page is the root's first child; these tests expect exactly one page under CDXML.
const XmlElement& page(const XmlDocument& doc)
{
    return doc.root.children.at(0);
}

// When the drawing has atoms, the fragment is the page's first child, ahead of texts and arrows;
// for a drawing without atoms this returns the first text or arrow instead.
const XmlElement& fragment(const XmlDocument& doc)
{
    return page(doc).children.at(0);
}

// The attributes after the first `skip` ones (the id and the points every element of its kind has).
std::string attributesAfter(const XmlElement& element, int skip)
{
    // Works on a copy, so removing attributes leaves the caller's tree untouched.
    XmlElement rest;
    rest.attributes = element.attributes;
    // std::min keeps the removal within bounds when there are fewer than skip attributes, e.g.
    // skip 3 on an element with 2 removes both and yields empty text.
    rest.attributes.remove(0, std::min(skip, int(rest.attributes.size())));
    return rest.attributeText();
}

// Case tables print their case name.
template <typename Case> void printCase(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// Numbers of a space-separated attribute value.
std::vector<double> numbers(const std::string& value)
{
    std::vector<double> out;
    for (const QString& part : QString::fromStdString(value).split(u' '))
        out.push_back(part.toDouble());
    return out;
}

TEST(CdxmlWriter, EmptyDrawingIsARootWithAnEmptyPage)
{
    // An empty Document still yields the declaration, the document type, the root with its two
    // fixed attributes and one self-closing page with id 1; no fragment is written because there
    // are no atoms.
    EXPECT_EQ(chem::toCdxml(Document()).value_or(QByteArray()).toStdString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE CDXML SYSTEM \"http://www.cambridgesoft.com/xml/cdxml.dtd\">\n"
              "<CDXML BondLength=\"14.4\" CreationProgram=\"Vorlane\">\n"
              "    <page id=\"1\"/>\n"
              "</CDXML>\n");
}

TEST(CdxmlWriter, SmallDrawingGivesThisExactText)
{
    // Pins the whole text for a drawing that uses every record kind. Ids run page 1, fragment 2,
    // atoms 3 to 5, bonds 6 and 7, text 8, arrows 9 and 10; the nickname's own label t carries no
    // id.
    Document doc;
    // The plain carbon writes only id and p. The oxide needs Element, Charge and an explicit
    // NumHydrogens of 0. The labelled pseudo atom becomes a GenericNickname node whose label sits
    // 3 left of and 4 below the node, here -17.40 4.00.
    doc.atoms = {makeAtom({0, 0}, 6), makeAtom({14.4, 0}, 8, -1), makeAtom({-14.4, 0}, 0, 1, "R1")};
    doc.bonds = {makeBond(0, 1, 1, BondStereo::Wedge), makeBond(2, 0)};
    // Scale 1.25 becomes size 12.5, the line feed is written as a carriage return, and &, < and >
    // are escaped.
    doc.texts = {makeText("A\nB & <C>", {0, 30}, 1.25)};
    // The reaction arrow's bend of 5 over a chord of 20 gives radius 12.5 with the centre 7.5 off
    // the chord midpoint (10, 40), hence Center3D 10.00 47.50. The dashed ellipse becomes a
    // graphic whose BoundingBox lists tail then head.
    doc.arrows = {makeArrow({0, 40}, {20, 40}, ArrowKind::Reaction, 5),
                  makeArrow({30, 20}, {10, 10}, ArrowKind::Ellipse, 0, true)};
    EXPECT_EQ(
        chem::toCdxml(doc).value_or(QByteArray()).toStdString(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE CDXML SYSTEM \"http://www.cambridgesoft.com/xml/cdxml.dtd\">\n"
        "<CDXML BondLength=\"14.4\" CreationProgram=\"Vorlane\">\n"
        "    <page id=\"1\">\n"
        "        <fragment id=\"2\">\n"
        "            <n id=\"3\" p=\"0.00 0.00\"/>\n"
        "            <n id=\"4\" p=\"14.40 0.00\" Element=\"8\" Charge=\"-1\" NumHydrogens=\"0\"/>\n"
        "            <n id=\"5\" p=\"-14.40 0.00\" NodeType=\"GenericNickname\" GenericNickname=\"R1\" "
        "Charge=\"1\">\n"
        "                <t p=\"-17.40 4.00\">\n"
        "                    <s>R1</s>\n"
        "                </t>\n"
        "            </n>\n"
        "            <b id=\"6\" B=\"3\" E=\"4\" Display=\"WedgeBegin\"/>\n"
        "            <b id=\"7\" B=\"5\" E=\"3\"/>\n"
        "        </fragment>\n"
        "        <t id=\"8\" p=\"0.00 30.00\">\n"
        "            <s size=\"12.5\">A\rB &amp; &lt;C&gt;</s>\n"
        "        </t>\n"
        "        <arrow id=\"9\" Head3D=\"20.00 40.00 0\" Tail3D=\"0.00 40.00 0\" ArrowheadHead=\"Full\" "
        "ArrowheadType=\"Solid\" Center3D=\"10.00 47.50 0\" MajorAxisEnd3D=\"22.50 47.50 0\" "
        "MinorAxisEnd3D=\"10.00 60.00 0\" AngularSize=\"-106.26\"/>\n"
        "        <graphic id=\"10\" BoundingBox=\"30.00 20.00 10.00 10.00\" GraphicType=\"Oval\" "
        "Center3D=\"20.00 15.00 0\" MajorAxisEnd3D=\"30.00 15.00 0\" MinorAxisEnd3D=\"20.00 20.00 0\" "
        "LineType=\"Dashed\"/>\n"
        "    </page>\n"
        "</CDXML>\n");
}

TEST(CdxmlWriter, DeclarationDocumentTypeAndRoot)
{
    // Checks through the parsed tree rather than the raw text: the declaration fields, the root
    // attributes in the order BondLength then CreationProgram, and a page that carries only its
    // id.
    Document doc;
    doc.addAtom({0, 0}, 6);
    const XmlDocument xml = written(doc);
    EXPECT_EQ(xml.version, "1.0");
    EXPECT_EQ(xml.encoding, "UTF-8");
    EXPECT_EQ(xml.dtd, "<!DOCTYPE CDXML SYSTEM \"http://www.cambridgesoft.com/xml/cdxml.dtd\">");
    EXPECT_EQ(xml.root.name, "CDXML");
    EXPECT_EQ(xml.root.attributeText(), "BondLength=14.4 CreationProgram=Vorlane");
    EXPECT_EQ(xml.root.childNames(), "page");
    EXPECT_EQ(page(xml).attributeText(), "id=1");
}

TEST(CdxmlWriter, PointsHaveTwoDecimals)
{
    // cdxmlPoint rounds each coordinate to two decimals, carrying where needed (99.996 to 100.00,
    // -0.126 to -0.13), and joins the two with a space.
    EXPECT_EQ(chem::cdxmlPoint(12, -3.5).toStdString(), "12.00 -3.50");
    EXPECT_EQ(chem::cdxmlPoint(0.004, 1234.567).toStdString(), "0.00 1234.57");
    EXPECT_EQ(chem::cdxmlPoint(-0.126, 99.996).toStdString(), "-0.13 100.00");
}

TEST(CdxmlWriter, BenzeneNodesAndBondsNumberedAfterTheFragment)
{
    // Six carbons on a circle of radius 14.4, with a double bond wherever k is even. The fragment
    // takes id 2, the nodes 3 to 8 and the bonds 9 to 14, so bond k joins ids k+3 and (k+1)%6+3,
    // and bond 5 closes the ring from 8 back to 3.
    Document doc;
    for (int k = 0; k < 6; ++k)
        doc.addAtom({14.4 * std::cos(k * M_PI / 3), 14.4 * std::sin(k * M_PI / 3)}, 6);
    for (int k = 0; k < 6; ++k)
        addBond(doc, k, (k + 1) % 6, k % 2 ? 1 : 2);
    const XmlDocument xml = written(doc);
    const XmlElement& f = fragment(xml);
    EXPECT_EQ(f.attributeText(), "id=2");
    EXPECT_EQ(f.childNames(), "n n n n n n b b b b b b");
    int doubles = 0;
    for (int k = 0; k < 6; ++k) {
        const XmlElement& n = f.children[k];
        EXPECT_EQ(n.attr("id"), std::to_string(k + 3));
        // Carbon is the default element, so its nodes carry no Element attribute.
        EXPECT_FALSE(n.has("Element"));
        EXPECT_EQ(n.attr("p"), chem::cdxmlPoint(doc.atoms[k].pos.x(), doc.atoms[k].pos.y()).toStdString());
        const XmlElement& b = f.children[6 + k];
        EXPECT_EQ(b.attr("id"), std::to_string(k + 9));
        EXPECT_EQ(b.attr("B"), std::to_string(k + 3));
        EXPECT_EQ(b.attr("E"), std::to_string((k + 1) % 6 + 3));
        // Single bonds write no Order attribute, so only the three double bonds are counted.
        doubles += b.attr("Order") == "2";
    }
    EXPECT_EQ(doubles, 3);
}

TEST(CdxmlWriter, ElementsInRecordOrderAfterTheFragment)
{
    // Ids after the fragment continue past the atoms and bonds: fragment 2, atoms 3 and 4, bond 5,
    // texts 6 and 7, then the three arrows 8 to 10. Box and Line become graphic elements and
    // Reaction becomes an arrow, in the order of doc.arrows rather than grouped by element name.
    Document doc;
    doc.addAtom({0, 0}, 8);
    doc.addAtom({14.4, 0}, 6);
    addBond(doc, 0, 1);
    doc.texts = {makeText("first", {0, 20}), makeText("second", {0, 40})};
    doc.arrows = {makeArrow({0, 0}, {5, 5}, ArrowKind::Box), makeArrow({0, 0}, {20, 0}),
                  makeArrow({0, 0}, {5, 0}, ArrowKind::Line)};
    const XmlDocument xml = written(doc);
    EXPECT_EQ(page(xml).childNames(), "fragment t t graphic arrow graphic");
    std::string ids;
    for (const XmlElement& e : page(xml).children)
        ids += e.attr("id") + ' ';
    EXPECT_EQ(ids, "2 6 7 8 9 10 ");
    EXPECT_EQ(page(xml).children[1].children.at(0).text, "first");
}

TEST(CdxmlWriter, WithoutAtomsTheFirstTextOrArrowIsTwo)
{
    // With no atoms no fragment is written, and the id it would have taken goes to the first text
    // or arrow: the two texts get 2 and 3 and the arrow gets 4.
    Document texts;
    texts.texts = {makeText("note", {0, 0}), makeText("more", {0, 9})};
    texts.arrows = {makeArrow({0, 0}, {20, 0})};
    const XmlDocument a = written(texts);
    EXPECT_EQ(page(a).childNames(), "t t arrow");
    EXPECT_EQ(page(a).children[0].attr("id"), "2");
    EXPECT_EQ(page(a).children[2].attr("id"), "4");

    Document arrows;
    arrows.arrows = {makeArrow({0, 0}, {20, 10}, ArrowKind::Ellipse)};
    EXPECT_EQ(page(written(arrows)).children.at(0).attr("id"), "2");
}

// One row of the node table: a single atom and the attributes expected after its id and p.
struct NodeCase {
    const char* name;
    Atom atom;
    const char* attributes; // after id and p
};

// Lets gtest name a row by its case name instead of dumping its bytes.
void PrintTo(const NodeCase& c, std::ostream* out)
{
    printCase(c, out);
}

class CdxmlNode : public ::testing::TestWithParam<NodeCase> {};

TEST_P(CdxmlNode, WritesElementChargeAndHydrogens)
{
    // Writes the atom alone, with no bonds, and compares the attributes after id and p. None of
    // these atoms may get a child label element.
    Document doc;
    doc.atoms = {GetParam().atom};
    const XmlDocument xml = written(doc);
    const XmlElement& n = fragment(xml).children.at(0);
    EXPECT_EQ(attributesAfter(n, 2), GetParam().attributes);
    EXPECT_TRUE(n.children.empty());
}

// An uncharged carbon writes nothing extra. A charge or another element brings a NumHydrogens from
// valence, e.g. 3 for a lone carbon cation and 4 for ammonium. A bare pseudo atom writes Element=0
// without a count. The label Ph on a pseudo atom leaves a first node with nothing extra, and the
// unknown label Xq on a nitrogen is dropped, leaving a plain nitrogen.
INSTANTIATE_TEST_SUITE_P(
    Atoms, CdxmlNode,
    ::testing::Values(NodeCase{"Carbon", makeAtom({1, 2}, 6), ""},
                      NodeCase{"CarbonCation", makeAtom({1, 2}, 6, 1), "Charge=1 NumHydrogens=3"},
                      NodeCase{"Oxide", makeAtom({1, 2}, 8, -1), "Element=8 Charge=-1 NumHydrogens=1"},
                      NodeCase{"Ammonium", makeAtom({1, 2}, 7, 1), "Element=7 Charge=1 NumHydrogens=4"},
                      NodeCase{"Hydrogen", makeAtom({1, 2}, 1), "Element=1 NumHydrogens=1"},
                      NodeCase{"Dication", makeAtom({1, 2}, 26, 2), "Element=26 Charge=2 NumHydrogens=0"},
                      NodeCase{"BarePseudoAtom", makeAtom({1, 2}, 0), "Element=0"},
                      NodeCase{"AbbreviationOnPseudoAtom", makeAtom({1, 2}, 0, 0, "Ph"), ""},
                      NodeCase{"UnknownLabelOnAnElement", makeAtom({1, 2}, 7, 0, "Xq"),
                               "Element=7 NumHydrogens=3"}),
    [](const auto& info) { return std::string(info.param.name); });

// One row: a molecule as SMILES and the NumHydrogens of each node, with "-" where the attribute is
// absent.
struct HydrogenCase {
    const char* name;
    const char* smiles;
    const char* counts; // NumHydrogens of each node in atom order, "-" where none is written
};

void PrintTo(const HydrogenCase& c, std::ostream* out)
{
    printCase(c, out);
}

class CdxmlHydrogens : public ::testing::TestWithParam<HydrogenCase> {};

// Readers that take no hydrogens from valence read a node without a count as bearing none.
TEST_P(CdxmlHydrogens, StatedOnEveryAtomButACarbonItsValenceFills)
{
    // Hydrogens and charges come from the parsed SMILES. The loop skips bond elements and joins
    // the node counts with single spaces.
    const auto doc = chem::fromSmiles(GetParam().smiles);
    ASSERT_TRUE(doc.has_value());
    const XmlDocument xml = written(*doc);
    std::string counts;
    for (const XmlElement& n : fragment(xml).children)
        if (n.name == "n")
            counts += (counts.empty() ? "" : " ") + (n.has("NumHydrogens") ? n.attr("NumHydrogens") : "-");
    EXPECT_EQ(counts, GetParam().counts);
}

// Carbons whose implicit hydrogens fill their usual valence write no count. Every heteroatom here
// writes one, including the 0 on pyridine's nitrogen and on the carbonyl oxygen. Charged and
// radical carbons write theirs as well: [CH2+] and [CH2] both give 2, and [CH-] gives 1.
INSTANTIATE_TEST_SUITE_P(
    Molecules, CdxmlHydrogens,
    ::testing::Values(
        HydrogenCase{"Ethanol", "CCO", "- - 1"}, HydrogenCase{"AceticAcid", "CC(=O)O", "- - 0 1"},
        HydrogenCase{"Acetate", "CC(=O)[O-]", "- - 0 0"}, HydrogenCase{"Methylammonium", "C[NH3+]", "- 3"},
        HydrogenCase{"Pyrrole", "c1cc[nH]c1", "- - - 1 -"},
        HydrogenCase{"Pyridine", "c1ccncc1", "- - - 0 - -"}, HydrogenCase{"Carbocation", "C[CH2+]", "- 2"},
        HydrogenCase{"Carbanion", "C[CH-]C", "- 1 -"}, HydrogenCase{"CarbonRadical", "C[CH2]", "- 2"},
        HydrogenCase{"SulfonylRadical", "C[S](=O)=O", "- 0 0 0"}, HydrogenCase{"PseudoAtom", "*CO", "- - 1"},
        HydrogenCase{"Water", "O", "2"}, HydrogenCase{"IronDication", "[Fe+2]", "0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CdxmlWriter, GenericLabelIsANicknameNodeWithItsText)
{
    // R and X<1> on pseudo atoms become GenericNickname nodes. Each label t is offset by -3 in x
    // and +4 in y from its node (24.40 20.00 gives 21.40 24.00), and its s carries no size. Angle
    // brackets in the label survive unchanged in both the attribute and the text, and the charge
    // -2 is written after the nickname attributes.
    Document doc;
    doc.atoms = {makeAtom({10, 20}, 6), makeAtom({24.4, 20}, 0, 0, "R")};
    doc.atoms.push_back(makeAtom({38.8, 20}, 0, -2, "X<1>"));
    addBond(doc, 0, 1);
    addBond(doc, 1, 2);
    const XmlDocument xml = written(doc);
    const XmlElement& f = fragment(xml);
    ASSERT_EQ(f.childNames(), "n n n b b");
    const XmlElement& r = f.children[1];
    EXPECT_EQ(r.attributeText(), "id=4 p=24.40 20.00 NodeType=GenericNickname GenericNickname=R");
    ASSERT_EQ(r.childNames(), "t");
    EXPECT_EQ(r.children[0].attributeText(), "p=21.40 24.00");
    ASSERT_EQ(r.children[0].childNames(), "s");
    EXPECT_EQ(r.children[0].children[0].attributeText(), "");
    EXPECT_EQ(r.children[0].children[0].text, "R");
    const XmlElement& x = f.children[2];
    EXPECT_EQ(attributesAfter(x, 2), "NodeType=GenericNickname GenericNickname=X<1> Charge=-2");
    EXPECT_EQ(x.children.at(0).children.at(0).text, "X<1>");
}

TEST(CdxmlWriter, AbbreviationIsWrittenAsItsAtoms)
{
    // A carbon labelled OMe is written as the atoms it stands for: its place holds an oxygen with
    // no hydrogens, and a methyl carbon follows as a third node, so the nodes are 3 to 5. The
    // drawn bond becomes id 6 from 3 to 4, and the expansion adds bond 7 from the oxygen (4) to
    // the new carbon (5).
    Document doc;
    doc.addAtom({0, 0}, 6);
    doc.atoms.push_back(makeAtom({14.4, 0}, 6, 0, "OMe"));
    addBond(doc, 0, 1);
    const XmlDocument xml = written(doc);
    const XmlElement& f = fragment(xml);
    ASSERT_EQ(f.childNames(), "n n n b b");
    EXPECT_EQ(attributesAfter(f.children[0], 2), "");
    EXPECT_EQ(attributesAfter(f.children[1], 2), "Element=8 NumHydrogens=0");
    EXPECT_EQ(attributesAfter(f.children[2], 2), "");
    EXPECT_EQ(f.children[1].attr("p"), "14.40 0.00");
    EXPECT_EQ(f.children[4].attributeText(), "id=7 B=4 E=5");
    // Neither the label nor any NodeType reaches the text, which shows the expansion replaces the
    // label entirely.
    EXPECT_FALSE(chem::toCdxml(doc).value_or(QByteArray()).contains("OMe"));
    EXPECT_FALSE(chem::toCdxml(doc).value_or(QByteArray()).contains("NodeType"));
}

// One row: a bond's order, stereo and double-bond placement, and the attributes expected after id,
// B and E.
struct BondCase {
    const char* name;
    int order;
    BondStereo stereo;
    BondPosition position;
    const char* attributes; // after id, B and E
};

void PrintTo(const BondCase& c, std::ostream* out)
{
    printCase(c, out);
}

class CdxmlBond : public ::testing::TestWithParam<BondCase> {};

TEST_P(CdxmlBond, WritesOrderDisplayAndPosition)
{
    // Three carbons, with bond 0 from atom 1 to atom 0 as a fixed neighbour. The bond under test
    // is therefore the fragment's fifth child, with id 7 from node 4 to node 5, and those are
    // exactly the first twelve characters of its attribute text.
    Document doc;
    doc.addAtom({0, 0}, 6);
    doc.addAtom({14.4, 0}, 6);
    doc.addAtom({21.6, 12.47}, 6);
    addBond(doc, 1, 0);
    addBond(doc, 1, 2, GetParam().order, GetParam().stereo);
    doc.bonds[1].position = GetParam().position;
    const XmlDocument xml = written(doc);
    const XmlElement& b = fragment(xml).children.at(4);
    EXPECT_EQ(b.attributeText().substr(0, 12), "id=7 B=4 E=5");
    EXPECT_EQ(attributesAfter(b, 3), GetParam().attributes);
}

// Order 1 writes no Order. Interaction writes Order=hydrogen whatever the order. Partial writes
// Order=1.5 for order 2 and 0.5 otherwise, always with Display=Dash. DoublePosition is written for
// any explicit position, even on a single or wedged bond, with Centre spelled Center.
INSTANTIATE_TEST_SUITE_P(
    Bonds, CdxmlBond,
    ::testing::Values(
        BondCase{"Single", 1, BondStereo::None, BondPosition::Auto, ""},
        BondCase{"Double", 2, BondStereo::None, BondPosition::Auto, "Order=2"},
        BondCase{"Triple", 3, BondStereo::None, BondPosition::Auto, "Order=3"},
        BondCase{"Wedge", 1, BondStereo::Wedge, BondPosition::Auto, "Display=WedgeBegin"},
        BondCase{"Hash", 1, BondStereo::Hash, BondPosition::Auto, "Display=WedgedHashBegin"},
        BondCase{"Bold", 1, BondStereo::Bold, BondPosition::Auto, "Display=Bold"},
        BondCase{"Dashed", 1, BondStereo::Dashed, BondPosition::Auto, "Display=Dash"},
        BondCase{"Wavy", 1, BondStereo::Wavy, BondPosition::Auto, "Display=Wavy"},
        BondCase{"Interaction", 1, BondStereo::Interaction, BondPosition::Auto, "Order=hydrogen"},
        BondCase{"InteractionOfOrderTwo", 2, BondStereo::Interaction, BondPosition::Auto, "Order=hydrogen"},
        BondCase{"PartialSingle", 1, BondStereo::Partial, BondPosition::Auto, "Order=0.5 Display=Dash"},
        BondCase{"PartialDouble", 2, BondStereo::Partial, BondPosition::Auto, "Order=1.5 Display=Dash"},
        BondCase{"PartialTriple", 3, BondStereo::Partial, BondPosition::Auto, "Order=0.5 Display=Dash"},
        BondCase{"BoldDouble", 2, BondStereo::Bold, BondPosition::Auto, "Order=2 Display=Bold"},
        BondCase{"DoubleLeft", 2, BondStereo::None, BondPosition::Left, "Order=2 DoublePosition=Left"},
        BondCase{"DoubleCentre", 2, BondStereo::None, BondPosition::Centre, "Order=2 DoublePosition=Center"},
        BondCase{"DoubleRight", 2, BondStereo::None, BondPosition::Right, "Order=2 DoublePosition=Right"},
        BondCase{"SingleRight", 1, BondStereo::None, BondPosition::Right, "DoublePosition=Right"},
        BondCase{"WedgeLeft", 1, BondStereo::Wedge, BondPosition::Left,
                 "Display=WedgeBegin DoublePosition=Left"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CdxmlWriter, WedgesAndHashesBeginAtTheirFirstAtomInEitherDirection)
{
    // Each wedge or hash begins at its bond's first atom, so swapping the atoms swaps B and E but
    // keeps Display: 0 to 1 writes B=3 E=4 and 1 to 0 writes B=4 E=3, both WedgeBegin.
    Document doc;
    doc.addAtom({0, 0}, 6);
    doc.addAtom({14.4, 0}, 7);
    doc.addAtom({-7.2, 12.47}, 8);
    addBond(doc, 0, 1, 1, BondStereo::Wedge);
    addBond(doc, 1, 0, 1, BondStereo::Wedge);
    addBond(doc, 2, 0, 1, BondStereo::Hash);
    addBond(doc, 0, 2, 1, BondStereo::Hash);
    const XmlDocument xml = written(doc);
    const XmlElement& f = fragment(xml);
    ASSERT_EQ(f.childNames(), "n n n b b b b");
    EXPECT_EQ(f.children[3].attributeText(), "id=6 B=3 E=4 Display=WedgeBegin");
    EXPECT_EQ(f.children[4].attributeText(), "id=7 B=4 E=3 Display=WedgeBegin");
    EXPECT_EQ(f.children[5].attributeText(), "id=8 B=5 E=3 Display=WedgedHashBegin");
    EXPECT_EQ(f.children[6].attributeText(), "id=9 B=3 E=5 Display=WedgedHashBegin");
}

TEST(CdxmlWriter, TextsKeepLinesAsCarriageReturnsAndTheirSize)
{
    // Size is written as ten times the scale: 1.25 gives 12.5, the default gives 10 and 1/3 gives
    // 3.33333. The red colour on the second text adds nothing, and p is the position at two
    // decimals.
    Document doc;
    doc.texts = {makeText("two\nlines", {1.5, -2.25}, 1.25), makeText("plain", {0, 0}),
                 makeText("third", {0, 0}, 1.0 / 3)};
    doc.texts[1].color = QColor(200, 0, 0);
    const XmlDocument xml = written(doc);
    ASSERT_EQ(page(xml).childNames(), "t t t");
    const XmlElement& first = page(xml).children[0];
    EXPECT_EQ(first.attributeText(), "id=2 p=1.50 -2.25");
    ASSERT_EQ(first.childNames(), "s");
    EXPECT_EQ(first.children[0].attributeText(), "size=12.5");
    // The file carries the carriage return; an XML reader hands it over as a line feed.
    EXPECT_EQ(first.children[0].text, "two\nlines");
    EXPECT_EQ(page(xml).children[1].attributeText(), "id=3 p=0.00 0.00");
    EXPECT_EQ(page(xml).children[1].children.at(0).attributeText(), "size=10");
    EXPECT_EQ(page(xml).children[2].children.at(0).attributeText(), "size=3.33333");
    // The raw bytes hold the carriage return that the parser hands back as a line feed.
    EXPECT_TRUE(chem::toCdxml(doc).value_or(QByteArray()).contains("two\rlines"));
}

// One row: an arrow kind and its dash flag, the element name it must produce and its attributes
// after the id.
struct ArrowCase {
    const char* name;
    ArrowKind kind;
    bool dashed;
    const char* element;
    const char* attributes; // after the id
};

void PrintTo(const ArrowCase& c, std::ostream* out)
{
    printCase(c, out);
}

class CdxmlArrow : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(CdxmlArrow, WritesItsKind)
{
    // The tail is at (1, 2) and the head at (21.5, -3), with no bend; the arrow is written alone,
    // so it takes id 2.
    Document doc;
    doc.arrows = {makeArrow({1, 2}, {21.5, -3}, GetParam().kind, 0, GetParam().dashed)};
    const XmlDocument xml = written(doc);
    const XmlElement& e = page(xml).children.at(0);
    EXPECT_EQ(e.name, GetParam().element);
    EXPECT_EQ(e.attr("id"), "2");
    EXPECT_EQ(attributesAfter(e, 1), GetParam().attributes);
}

// Arrow kinds give arrow elements with Head3D before Tail3D, followed by their arrowheads, and
// dashing is ignored for them. Line, Box, RoundedBox and Ellipse give graphic elements whose
// BoundingBox lists tail then head, plus LineType=Dashed when dashed. The ellipse centre is the
// midpoint (11.25, -0.50), MajorAxisEnd3D lies half the width further in x, at 21.50, and
// MinorAxisEnd3D lies half the height of 2.5 further in y, at 2.00.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CdxmlArrow,
    ::testing::Values(
        ArrowCase{"Reaction", ArrowKind::Reaction, false, "arrow",
                  "Head3D=21.50 -3.00 0 Tail3D=1.00 2.00 0 ArrowheadHead=Full ArrowheadType=Solid"},
        ArrowCase{"Equilibrium", ArrowKind::Equilibrium, false, "arrow",
                  "Head3D=21.50 -3.00 0 Tail3D=1.00 2.00 0 ArrowheadHead=HalfLeft ArrowheadTail=HalfLeft "
                  "ArrowShaftSpacing=4 ArrowheadType=Solid"},
        ArrowCase{"Resonance", ArrowKind::Resonance, false, "arrow",
                  "Head3D=21.50 -3.00 0 Tail3D=1.00 2.00 0 ArrowheadHead=Full ArrowheadTail=Full "
                  "ArrowheadType=Solid"},
        ArrowCase{"Retro", ArrowKind::Retro, false, "arrow",
                  "Head3D=21.50 -3.00 0 Tail3D=1.00 2.00 0 ArrowheadHead=Full ArrowheadType=Hollow"},
        ArrowCase{"Fishhook", ArrowKind::Fishhook, false, "arrow",
                  "Head3D=21.50 -3.00 0 Tail3D=1.00 2.00 0 ArrowheadHead=HalfLeft ArrowheadType=Solid"},
        ArrowCase{"DashedReactionArrowIsSolid", ArrowKind::Reaction, true, "arrow",
                  "Head3D=21.50 -3.00 0 Tail3D=1.00 2.00 0 ArrowheadHead=Full ArrowheadType=Solid"},
        ArrowCase{"Line", ArrowKind::Line, false, "graphic",
                  "BoundingBox=1.00 2.00 21.50 -3.00 GraphicType=Line"},
        ArrowCase{"DashedLine", ArrowKind::Line, true, "graphic",
                  "BoundingBox=1.00 2.00 21.50 -3.00 GraphicType=Line LineType=Dashed"},
        ArrowCase{"Box", ArrowKind::Box, false, "graphic",
                  "BoundingBox=1.00 2.00 21.50 -3.00 GraphicType=Rectangle"},
        ArrowCase{"RoundedBox", ArrowKind::RoundedBox, false, "graphic",
                  "BoundingBox=1.00 2.00 21.50 -3.00 GraphicType=Rectangle RectangleType=RoundEdge"},
        ArrowCase{"DashedRoundedBox", ArrowKind::RoundedBox, true, "graphic",
                  "BoundingBox=1.00 2.00 21.50 -3.00 GraphicType=Rectangle RectangleType=RoundEdge "
                  "LineType=Dashed"},
        ArrowCase{"Ellipse", ArrowKind::Ellipse, false, "graphic",
                  "BoundingBox=1.00 2.00 21.50 -3.00 GraphicType=Oval Center3D=11.25 -0.50 0 "
                  "MajorAxisEnd3D=21.50 -0.50 0 MinorAxisEnd3D=11.25 2.00 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// One row: an arrow kind and its bend, and the circle attributes expected after the arrowhead
// ones.
struct ArcCase {
    const char* name;
    ArrowKind kind;
    double bend;
    const char* arc; // the attributes after the arrowhead ones; empty for a straight arrow
};

void PrintTo(const ArcCase& c, std::ostream* out)
{
    printCase(c, out);
}

class CdxmlArc : public ::testing::TestWithParam<ArcCase> {};

TEST_P(CdxmlArc, WritesTheCircleThroughBothEnds)
{
    // The chord runs from (0, 0) to (20, 0).
    Document doc;
    doc.arrows = {makeArrow({0, 0}, {20, 0}, GetParam().kind, GetParam().bend)};
    const XmlDocument xml = written(doc);
    const XmlElement& e = page(xml).children.at(0);
    // The count skipped is the id, Head3D and Tail3D plus the kind's arrowhead attributes.
    // Reaction has two (ArrowheadHead, ArrowheadType), Resonance adds ArrowheadTail, and
    // Equilibrium adds both ArrowheadTail and ArrowShaftSpacing.
    const int heads = GetParam().kind == ArrowKind::Reaction    ? 2
                      : GetParam().kind == ArrowKind::Resonance ? 3
                                                                : 4;
    EXPECT_EQ(attributesAfter(e, 3 + heads), GetParam().arc);
}

// For bend b over a half chord of 10, the radius is (100 + b*b) / (2|b|). Bend 5 gives 12.5, with
// the centre 7.5 from the chord on the side away from the bulge and an arc of 2*asin(10/12.5) =
// 106.26 degrees, negative for a positive bend. Bend 10 puts the centre on the chord midpoint for
// 180 degrees. Bend 20 gives radius 12.5 again, but with the centre on the bulge side and 360 -
// 106.26 = 253.74 degrees.
INSTANTIATE_TEST_SUITE_P(
    Bends, CdxmlArc,
    ::testing::Values(
        ArcCase{"Straight", ArrowKind::Reaction, 0, ""},
        ArcCase{"BelowTheNoiseIsStraight", ArrowKind::Reaction, 1e-7, ""},
        ArcCase{"Up", ArrowKind::Reaction, 5,
                "Center3D=10.00 7.50 0 MajorAxisEnd3D=22.50 7.50 0 MinorAxisEnd3D=10.00 20.00 0 "
                "AngularSize=-106.26"},
        ArcCase{"Down", ArrowKind::Reaction, -5,
                "Center3D=10.00 -7.50 0 MajorAxisEnd3D=22.50 -7.50 0 MinorAxisEnd3D=10.00 5.00 0 "
                "AngularSize=106.26"},
        ArcCase{"HalfCircle", ArrowKind::Reaction, 10,
                "Center3D=10.00 0.00 0 MajorAxisEnd3D=20.00 0.00 0 MinorAxisEnd3D=10.00 10.00 0 "
                "AngularSize=-180.00"},
        ArcCase{"MoreThanAHalfCircle", ArrowKind::Resonance, 20,
                "Center3D=10.00 -7.50 0 MajorAxisEnd3D=22.50 -7.50 0 MinorAxisEnd3D=10.00 5.00 0 "
                "AngularSize=-253.74"},
        ArcCase{"EquilibriumIsAlwaysStraight", ArrowKind::Equilibrium, 5, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CdxmlWriter, ArrowWithCoincidentEndsStaysStraight)
{
    Document doc;
    // Head and tail at the same point leave no chord to bend over, so the bend of 5 is dropped and
    // no circle attributes follow the arrowheads.
    doc.arrows = {makeArrow({3, 4}, {3, 4}, ArrowKind::Reaction, 5)};
    const XmlDocument xml = written(doc);
    const XmlElement& e = page(xml).children.at(0);
    EXPECT_EQ(attributesAfter(e, 1),
              "Head3D=3.00 4.00 0 Tail3D=3.00 4.00 0 ArrowheadHead=Full ArrowheadType=Solid");
}

// The bend that a reader recovers from the written circle: the arc's midpoint lies beyond the chord's
// midpoint seen from the centre for arcs up to a half circle, and on the far side of the centre for larger
// ones.
double bendReadBack(const XmlElement& arrow)
{
    const std::vector<double> head = numbers(arrow.attr("Head3D"));
    const std::vector<double> tail = numbers(arrow.attr("Tail3D"));
    const std::vector<double> c = numbers(arrow.attr("Center3D"));
    const std::vector<double> major = numbers(arrow.attr("MajorAxisEnd3D"));
    // Only the size of the angle is used here; the caller checks its sign separately.
    const double angle = std::abs(std::stod(arrow.attr("AngularSize")));
    const double r = std::hypot(major[0] - c[0], major[1] - c[1]);
    const double mx = (head[0] + tail[0]) / 2, my = (head[1] + tail[1]) / 2;
    const double d = std::hypot(mx - c[0], my - c[1]);
    const double length = std::hypot(head[0] - tail[0], head[1] - tail[1]);
    const double sigma = angle <= 180 ? 1 : -1;
    // The arc midpoint q lies at distance r from the centre, along the ray through the chord
    // midpoint for arcs up to 180 degrees and along the opposite ray for larger arcs. For the Up
    // row, centre (10, 7.5), chord midpoint (10, 0) and r 12.5 give q = (10, -5).
    const double qx = c[0] + sigma * r * (mx - c[0]) / d, qy = c[1] + sigma * r * (my - c[1]) / d;
    // Returns the signed distance of q from the chord: the cross product of q - m with head -
    // tail, divided by the chord length. For the Up row, (0*0 - (-5)*20) / 20 gives back the bend
    // 5.
    return ((qx - mx) * (head[1] - tail[1]) - (qy - my) * (head[0] - tail[0])) / length;
}

TEST(CdxmlWriter, ArcsReadBackAsTheirBend)
{
    // Chords of 24 in several directions; a bend of 12 would be a half circle, which reads back straight.
    for (double angle : {0.0, 0.7, 2.0, 3.5, 5.1}) {
        // Bends of 13 and 25 exceed the half chord of 12, so the larger-than-half-circle branch is
        // exercised in every direction.
        for (double bend : {-30.0, -11.0, -3.0, -0.5, 0.5, 4.0, 9.0, 13.0, 25.0}) {
            SCOPED_TRACE(std::to_string(angle) + " " + std::to_string(bend));
            Document doc;
            const QPointF start(5, 7);
            // The head lies 24 from the fixed tail (5, 7) at the given angle in radians.
            doc.arrows = {makeArrow(start, start + 24 * QPointF(std::cos(angle), std::sin(angle)),
                                    ArrowKind::Fishhook, bend)};
            const XmlDocument xml = written(doc);
            const XmlElement& e = page(xml).children.at(0);
            ASSERT_TRUE(e.has("Center3D"));
            EXPECT_NEAR(bendReadBack(e), bend, 0.02);
            // Ties a positive bend to a negative AngularSize and a negative bend to a positive
            // one, whatever the chord direction.
            EXPECT_EQ(std::stod(e.attr("AngularSize")) < 0, bend > 0);
        }
    }
}

TEST(CdxmlWriter, WritesNothingOfTheDisplayOnlyFields)
{
    // A plain drawing with atoms, bonds, a text, a reaction arrow and a box, and a copy that
    // changes only colours, map, lone pairs, partial charge, the arrow's dash flag, fills,
    // brackets, style, labels, display flags, page and aromatic circle overrides.
    Document plain;
    plain.addAtom({0, 0}, 6);
    plain.addAtom({14.4, 0}, 8);
    plain.addAtom({21.6, 12.47}, 6);
    plain.addAtom({7.2, 12.47}, 6);
    addBond(plain, 0, 1);
    addBond(plain, 1, 2);
    addBond(plain, 2, 3);
    plain.texts = {makeText("t", {0, 30})};
    plain.arrows = {makeArrow({0, 40}, {20, 40}), makeArrow({0, 0}, {9, 9}, ArrowKind::Box)};

    Document decorated = plain;
    decorated.atoms[0].color = QColor(255, 0, 0);
    decorated.atoms[0].map = 3;
    decorated.atoms[1].lonePairs = 2;
    decorated.atoms[3].partial = -1;
    decorated.bonds[0].color = QColor(0, 0, 255);
    decorated.texts[0].color = QColor(0, 128, 0);
    decorated.arrows[0].color = QColor(9, 9, 9);
    decorated.arrows[0].dashed = true;
    decorated.fills = {Fill{{0, 1, 2}, QColor(200, 200, 0)}};
    decorated.brackets = {Bracket{{0, 1}, true, "n"}};
    decorated.style = "RSC";
    decorated.carbonLabels = CarbonLabels::All;
    decorated.hideImplicitH = decorated.showStereo = decorated.showAtomNumbers = decorated.aromaticCircles =
        true;
    decorated.page = Page{"A4", 0, 0};
    decorated.aromaticCircleOverrides = {{0, 1, 2}};
    // Byte-identical output shows that none of these fields reach CDXML; the dash flag also
    // changes nothing, because reaction arrows ignore it.
    EXPECT_EQ(chem::toCdxml(decorated).value_or(QByteArray()), chem::toCdxml(plain).value_or(QByteArray()));
}

// Canonical SMILES of the molecules RDKit's own CDXML reader finds in the text, all fragments together.
std::string rdkitReadsBack(const QByteArray& cdxml)
{
    // RDKit returns each fragment as its own molecule.
    std::string smiles;
    for (const auto& mol : RDKit::CDXMLToMols(cdxml.toStdString())) {
        if (!smiles.empty())
            smiles += '.';
        smiles += RDKit::MolToSmiles(*mol);
    }
    const std::unique_ptr<RDKit::RWMol> joined(RDKit::SmilesToMol(smiles));
    // Their SMILES, joined with '.', are parsed once more so the whole is canonical rather than
    // ordered by fragment. SmilesToMol gives null when it cannot parse, and the raw join is then
    // returned as is.
    return joined ? RDKit::MolToSmiles(*joined) : smiles;
}

// The drawing as a CDXML file carries it: positions at two decimals. Radicals reach a reader that ignores
// them through the hydrogen counts.
Document asWritten(Document doc)
{
    // Rounds each coordinate to two decimals, as cdxmlPoint writes it, so the expected SMILES is
    // computed from the same points RDKit reads, e.g. 7.2123 becomes 7.21.
    for (Atom& atom : doc.atoms)
        atom.pos = QPointF(std::round(atom.pos.x() * 100) / 100, std::round(atom.pos.y() * 100) / 100);
    return doc;
}

// Distance from p to the segment from a to b.
double segmentDistance(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    // t is the projection of p onto the line through a and b, as a fraction of the segment,
    // clamped to [0, 1] so that the nearest point stays on the segment.
    const double t = std::clamp(QPointF::dotProduct(p - a, d) / QPointF::dotProduct(d, d), 0.0, 1.0);
    return QLineF(p, a + t * d).length();
}

// Atoms on top of each other, or an atom on a bond of others, leave the stereo of that neighbourhood
// undefined in the drawing.
bool isDegenerate(const Document& doc)
{
    // Compares each pair of atoms once, and each atom with every bond not touching it. 1.44 is a
    // tenth of the BondLength 14.4 the writer declares.
    for (std::size_t i = 0; i < doc.atoms.size(); ++i) {
        for (std::size_t j = i + 1; j < doc.atoms.size(); ++j)
            if (QLineF(doc.atoms[i].pos, doc.atoms[j].pos).length() < 1.44)
                return true;
        for (const Bond& bond : doc.bonds)
            if (bond.a != int(i) && bond.b != int(i) &&
                segmentDistance(doc.atoms[i].pos, doc.atoms[bond.a].pos, doc.atoms[bond.b].pos) < 1.44)
                return true;
    }
    return false;
}

TEST(CdxmlWriter, RDKitReadsTheSameDrugs)
{
    // Every drug that parses and is not degenerate is written as CDXML and read back by RDKit. Its
    // canonical SMILES must match what chem::toSmiles gives for the same drawing at two-decimal
    // positions.
    SHARED_DRUGS_OR_SKIP(drugs);
    int compared = 0;
    std::vector<std::string> differ;
    for (const SharedMolecule& drug : drugs) {
        const auto doc = chem::fromSmiles(drug.smiles);
        if (!doc || isDegenerate(*doc))
            continue;
        ++compared;
        // value() is taken without a check, so toSmiles must succeed for every drawing that gets
        // this far.
        const std::string expected = chem::toSmiles(asWritten(*doc)).value();
        const std::string read = rdkitReadsBack(chem::toCdxml(*doc).value_or(QByteArray()));
        if (read != expected)
            differ.push_back(drug.name + ": " + expected + " read as " + read);
    }
    // More than 990 drugs must be compared, which limits how many can be skipped as unparsed or
    // degenerate.
    EXPECT_GT(compared, 990);
    // The message after << is built only when the expectation fails, so front() is reached only
    // when differ has at least one entry.
    EXPECT_TRUE(differ.empty()) << differ.size() << " differ, first: " << differ.front();
}

// The drawing with every wedge turned into a hash and back, or with the bonds' ends swapped.
Document withStereoChanged(Document doc, bool swapKinds, bool swapEnds)
{
    for (Bond& bond : doc.bonds) {
        // Only wedge and hash bonds change; other stereo kinds and plain bonds are copied
        // unchanged.
        if (bond.stereo != BondStereo::Wedge && bond.stereo != BondStereo::Hash)
            continue;
        if (swapKinds)
            bond.stereo = bond.stereo == BondStereo::Wedge ? BondStereo::Hash : BondStereo::Wedge;
        if (swapEnds)
            std::swap(bond.a, bond.b);
    }
    return doc;
}

TEST(CdxmlWriter, RDKitReadsChargesAndStereoAsDrawn)
{
    // Stereocentres, a sulfoxide, double-bond geometry, and charged or salt fragments. Each is
    // checked in four variants: as drawn, with wedges and hashes swapped, with bond ends swapped,
    // and with both. RDKit's reading of each variant must match this code's own SMILES for it, so
    // the two readers must respond to each change in the same way.
    const char* smiles[] = {"C[C@H](N)C(=O)[O-]",
                            "C[C@@H](N)C(=O)O",
                            "F/C=C/F",
                            "F/C=C\\Cl",
                            "C[N+](C)(C)C.[Cl-]",
                            "O[C@@H]1CC[C@H](C)CC1",
                            "C[C@]12CC[C@H]3[C@@H](CC=C4C[C@@H](O)CC[C@@]43C)[C@@H]1CC[C@@H]2O",
                            "[O-][N+](=O)c1ccccc1",
                            "[NH3+]CC([O-])=O",
                            "C[S@@](=O)c1ccccc1",
                            "N[C@@H](Cc1ccc(O)cc1)C(=O)O",
                            "[Fe+2].[Cl-].[Cl-]"};
    for (const char* s : smiles) {
        SCOPED_TRACE(s);
        const auto doc = chem::fromSmiles(s);
        ASSERT_TRUE(doc.has_value());
        for (const auto& [kinds, ends] :
             {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
            const Document variant = withStereoChanged(*doc, kinds, ends);
            EXPECT_EQ(rdkitReadsBack(chem::toCdxml(variant).value_or(QByteArray())), chem::toSmiles(variant))
                << (kinds ? "wedge and hash swapped " : "") << (ends ? "ends swapped" : "");
        }
    }
}

// Both trees hold the same elements with the same attributes in the same order; numbers may differ in their
// written form (trailing zeros) but not in value, except angles, which CDX keeps in tenths of a degree, and
// texts only in how a line break is written.
void expectSameTree(const XmlElement& written, const XmlElement& back, const std::string& where)
{
    SCOPED_TRACE(where + written.name);
    ASSERT_EQ(back.name, written.name);
    // The attribute count is asserted first so that the paired walk by index below stays within
    // both lists.
    ASSERT_EQ(back.attributes.size(), written.attributes.size()) << back.attributeText();
    for (int k = 0; k < written.attributes.size(); ++k) {
        const QXmlStreamAttribute& w = written.attributes[k];
        const QXmlStreamAttribute& b = back.attributes[k];
        EXPECT_EQ(b.name().toString().toStdString(), w.name().toString().toStdString());
        // Identical text needs no numeric comparison. Otherwise both values are split into
        // numbers, so 12.5 and 12.50 compare equal.
        if (w.value() == b.value())
            continue;
        const std::vector<double> wn = numbers(w.value().toString().toStdString());
        const std::vector<double> bn = numbers(b.value().toString().toStdString());
        ASSERT_EQ(bn.size(), wn.size()) << w.value().toString().toStdString();
        // AngularSize may differ by up to 0.1 degree after passing through tenths of a degree;
        // every other number must agree within 1e-9.
        const double tolerance = w.name() == u"AngularSize" ? 0.1 : 1e-9;
        for (std::size_t i = 0; i < wn.size(); ++i)
            EXPECT_NEAR(bn[i], wn[i], tolerance) << w.name().toString().toStdString();
    }
    // Text is compared only on leaves, treating a carriage return and a line feed as the same line
    // break on both sides.
    if (written.children.empty()) {
        QString wt = QString::fromStdString(written.text), bt = QString::fromStdString(back.text);
        EXPECT_EQ(bt.replace(u'\r', u'\n').toStdString(), wt.replace(u'\r', u'\n').toStdString());
    }
    ASSERT_EQ(back.childNames(), written.childNames());
    // Children are matched by position once their names agree. The trace path grows with each
    // level, so a failure names its place, e.g. CDXML/page/fragment/n.
    for (std::size_t k = 0; k < written.children.size(); ++k)
        expectSameTree(written.children[k], back.children[k], where + written.name + "/");
}

void expectCdxCarriesTheCdxml(const Document& doc)
{
    // Empty bytes on failure make the size check fail. A successful result needs 22 bytes: a fixed
    // 12-byte header followed by ten zero bytes.
    const QByteArray cdx = chem::toCdx(doc).value_or(QByteArray());
    ASSERT_GE(cdx.size(), 22);
    EXPECT_EQ(cdx.left(12), QByteArray("VjCD0100\x04\x03\x02\x01", 12));
    EXPECT_EQ(cdx.mid(12, 10), QByteArray(10, '\0'));
    const auto written = parseXml(chem::toCdxml(doc).value_or(QByteArray()));
    // Decoding the CDX back to CDXML must give the same tree as the CDXML writer, and re-encoding
    // that text must reproduce the CDX byte for byte.
    const auto back = parseXml(chem::cdxToCdxml(cdx).value_or(QByteArray()));
    ASSERT_TRUE(written && back);
    expectSameTree(written->root, back->root, "");
    EXPECT_EQ(chem::cdxmlToCdx(chem::cdxToCdxml(cdx).value_or(QByteArray())), cdx);
}

TEST(CdxWriter, CarriesEverythingTheCdxmlWrites)
{
    // One drawing with a nickname, an abbreviation, a charged nitrogen, wedge, hash, partial and
    // interaction bonds, a right-placed single bond, and texts with escapes and non-ASCII
    // characters.
    Document doc;
    doc.atoms = {makeAtom({0, 0}, 6), makeAtom({14.4, 0}, 8, -1), makeAtom({-14.4, 0}, 0, 1, "R1"),
                 makeAtom({0, 14.4}, 6, 0, "CO2Me"), makeAtom({7.2, -12.47}, 7, 1)};
    doc.bonds = {makeBond(0, 1, 1, BondStereo::Wedge), makeBond(2, 0, 1, BondStereo::Hash), makeBond(0, 3),
                 makeBond(4, 0, 2, BondStereo::Partial), makeBond(4, 1, 1, BondStereo::Interaction)};
    doc.bonds[2].position = BondPosition::Right;
    doc.texts = {makeText("A\nB & <C>", {0, 30}, 1.25), makeText("caf\u00e9 \u2013 2 \u00b0C", {0, 50})};
    // Arrow k runs from (40, 10k) to (80.25, 10k - 3), bends 6 for odd k and -4 for even k, and is
    // dashed for k above 4. This covers each kind from 0 through Ellipse, arcs on both sides, and
    // both dash states.
    for (int kind = 0; kind <= int(ArrowKind::Ellipse); ++kind)
        doc.arrows.push_back(makeArrow({40, 10.0 * kind}, {80.25, 10.0 * kind - 3}, ArrowKind(kind),
                                       kind % 2 ? 6 : -4, kind > 4));
    expectCdxCarriesTheCdxml(doc);
}

TEST(CdxWriter, EmptyDrawingAndDrawingsWithoutAtoms)
{
    // An empty drawing, and one holding only a text and an arrow, must also decode to the same
    // tree, so the round trip is checked without a fragment.
    expectCdxCarriesTheCdxml(Document());
    Document texts;
    texts.texts = {makeText("only text")};
    texts.arrows = {makeArrow({0, 0}, {20, 0})};
    expectCdxCarriesTheCdxml(texts);
}

TEST(CdxWriter, CarriesEveryDrug)
{
    // Writes every drug that parses. The loop stops after the first drug that adds any failure, so
    // one bad drug is reported once rather than repeated across the whole set.
    SHARED_DRUGS_OR_SKIP(drugs);
    int written = 0;
    for (const SharedMolecule& drug : drugs) {
        const auto doc = chem::fromSmiles(drug.smiles);
        if (!doc)
            continue;
        SCOPED_TRACE(drug.name);
        ++written;
        expectCdxCarriesTheCdxml(*doc);
        if (HasFatalFailure() || HasNonfatalFailure())
            break;
    }
    EXPECT_GT(written, 990);
}

TEST(CdxWriter, KeepsTextCharactersWindows1252Lacks)
{
    // Greek letters, arrows, relations, sub- and superscripts and a double dagger, together with
    // Latin-1 characters.
    const QStringList texts = {"α-helix → β-sheet", "ΔG‡ ≥ 0\nA ⇌ B", "H₂O, ¹³C, 10⁻³ M ≤ x", "café ± 2 °C"};
    Document doc;
    // Each text sits 20 below the previous one so the texts stay in a known order.
    for (int i = 0; i < texts.size(); ++i)
        doc.texts.push_back(makeText(texts[i], {0, 20.0 * i}));
    const QByteArray cdx = chem::toCdx(doc).value_or(QByteArray());
    const auto back = parseXml(chem::cdxToCdxml(cdx).value_or(QByteArray()));
    ASSERT_TRUE(back);
    const std::vector<const XmlElement*> t = page(*back).childrenNamed("t");
    ASSERT_EQ(t.size(), std::size_t(texts.size()));
    for (int i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(t[i]->childNames(), "s");
        // The decoded CDXML must hold each text unchanged, apart from line feeds written as
        // carriage returns.
        EXPECT_EQ(t[i]->children[0].text, QString(texts[i]).replace(u'\n', u'\r').toStdString());
    }
    expectCdxCarriesTheCdxml(doc);
    // Reading the CDX directly must return the original strings, with line feeds restored.
    const auto read = chem::fromChemDraw(cdx);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->texts.size(), doc.texts.size());
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(read->texts[i].text.toStdString(), texts[i].toStdString());
}

// A drawing with one record at a point, or one atom; CDX holds 32-bit coordinates in 1/65536 point (CDXML
// writes two decimals), 16-bit elements and 8-bit charges.
struct RangeCase {
    const char* name;
    Document drawing;
    bool fits;
    // finite is false when a coordinate is NaN or infinite. That case also makes the CDXML writer
    // fail and changes the reason expected from toCdx.
    bool finite = true;
};

// A lone carbon at p, or a pseudo atom bearing the label when one is given.
Document atomDrawing(QPointF p, const QString& label = {})
{
    Document doc;
    doc.atoms = {makeAtom(p, label.isEmpty() ? 6 : 0, 0, label)};
    return doc;
}

// A carbon 14.4 to the left of an atom at p with the label; an abbreviation's atoms go on to the right.
Document chainEndingIn(QPointF p, const QString& label)
{
    Document doc;
    doc.atoms = {makeAtom(p - QPointF(14.4, 0), 6), makeAtom(p, 6, 0, label)};
    doc.bonds = {makeBond(0, 1)};
    return doc;
}

// A lone atom of element z with the given charge, at the origin.
Document elementDrawing(int z, int charge)
{
    Document doc;
    doc.atoms = {makeAtom({0, 0}, z, charge)};
    return doc;
}

Document textDrawing(QPointF p)
{
    Document doc;
    doc.texts = {makeText("x", p)};
    return doc;
}

Document arrowDrawing(QPointF start, QPointF end, ArrowKind kind = ArrowKind::Reaction, double bend = 0)
{
    Document doc;
    doc.arrows = {makeArrow(start, end, kind, bend)};
    return doc;
}

void PrintTo(const RangeCase& c, std::ostream* out)
{
    printCase(c, out);
}

class CdxRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(CdxRange, ValuesOutsideGiveNoCdx)
{
    // A drawing that fits must give CDX and survive the full round trip. One that does not fit
    // must give a reason naming the range, or naming the non-finite number when finite is false.
    const RangeCase& c = GetParam();
    const Result<QByteArray> cdx = chem::toCdx(c.drawing);
    EXPECT_EQ(bool(cdx), c.fits);
    if (!cdx) {
        EXPECT_NE(cdx.reason().find(c.finite ? "outside the range CDX can hold" : "is not a finite number"),
                  std::string::npos)
            << cdx.reason();
    }
    // CDXML is written for any finite drawing, even one past the CDX range.
    EXPECT_EQ(bool(chem::toCdxml(c.drawing)), c.finite);
    if (c.fits)
        expectCdxCarriesTheCdxml(c.drawing);
}

// Coordinates run from -32768 to just below 32768, so 32767.99 fits while 32767.996, written as
// 32768.00, does not. A nickname label offset by (-3, +4) from a node at (-32765, 32763) lands
// exactly on (-32768, 32767), but an x of -32767 or a y of 32766 pushes it out. On a chord of
// 1000, bend 10 puts the arc centre 12495 from the chord and bend 1 about 125000; an Equilibrium
// arrow writes no centre. CO2Me expanded rightwards from 32760 leaves the range, but from 32700 it
// stays inside. Charges of -128 and 127 fit but 200 does not, and element 999 fits but 40000 does
// not.
INSTANTIATE_TEST_SUITE_P(
    Points, CdxRange,
    ::testing::Values(
        RangeCase{"AtomAtTheLowestX", atomDrawing({-32768, 0}), true},
        RangeCase{"AtomAtTheHighestY", atomDrawing({0, 32767.99}), true},
        RangeCase{"AtomPastTheLowestX", atomDrawing({-32768.01, 0}), false},
        RangeCase{"AtomRoundedPastTheHighestY", atomDrawing({0, 32767.996}), false},
        RangeCase{"AtomFarOut", atomDrawing({1e6, 5}), false},
        RangeCase{"AtomAtNoNumber", atomDrawing({std::nan(""), 0}), false, false},
        RangeCase{"AbbreviationExpandedPastTheRange", chainEndingIn({32760, 0}, "CO2Me"), false},
        RangeCase{"AbbreviationExpandedInside", chainEndingIn({32700, 0}, "CO2Me"), true},
        RangeCase{"NicknameWithItsLabelInside", atomDrawing({-32765, 32763}, "R1"), true},
        RangeCase{"NicknameWithItsLabelOutside", atomDrawing({-32767, 0}, "R1"), false},
        RangeCase{"NicknameWithItsLabelBelow", atomDrawing({0, 32766}, "R1"), false},
        RangeCase{"TextOutside", textDrawing({0, -40000}), false},
        RangeCase{"TextAtInfinity", textDrawing({INFINITY, 0}), false, false},
        RangeCase{"ArrowHeadOutside", arrowDrawing({0, 0}, {50000, 0}), false},
        RangeCase{"ShapeCornerOutside", arrowDrawing({-40000, 0}, {0, 10}, ArrowKind::Box), false},
        RangeCase{"EllipseInside", arrowDrawing({-32768, -32768}, {32767, 32767}, ArrowKind::Ellipse), true},
        RangeCase{"ArcCentreInside", arrowDrawing({0, 0}, {1000, 0}, ArrowKind::Reaction, 10), true},
        RangeCase{"ArcCentreOutside", arrowDrawing({0, 0}, {1000, 0}, ArrowKind::Reaction, 1), false},
        RangeCase{"EquilibriumWrittenStraight", arrowDrawing({0, 0}, {1000, 0}, ArrowKind::Equilibrium, 1),
                  true},
        RangeCase{"ChargesAtTheLimits", elementDrawing(8, -128), true},
        RangeCase{"ChargeHighestInside", elementDrawing(7, 127), true},
        RangeCase{"ChargePastTheLimit", elementDrawing(7, 200), false},
        RangeCase{"UnknownElementInside", elementDrawing(999, 0), true},
        RangeCase{"ElementPastSixteenBits", elementDrawing(40000, 0), false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
