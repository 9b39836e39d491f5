/*
 * Tests the conversion between binary CDX and CDXML text in both directions. The helpers at the
 * top build little-endian CDX bytes by hand: tags, lengths, fixed-point points and nested objects
 * closed by zero end markers. Each test converts the bytes to CDXML, checks what the XML shows,
 * and converts back, usually expecting the very same bytes. Parameterized suites cover several
 * groups of input: bytes kept in CDX_ carrier attributes, text characters and their code pages,
 * CDXML from other writers, peer files from the shared ref folder, malformed or hostile input, and
 * saved fuzz findings.
 */
#include "chem/cdx_codec.h"

#include "chem/cdxml_reader.h"

#include "chem/cdx_tags.h"
#include "fuzz/cdx_round_trip.h"
#include "support/shared_data.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace cdx = chem::cdx;
using cdxcheck::wellFormed;

// Writes the low byte first, so le16(0x8004) gives 04 80. A negative value keeps its low 16 bits
// in two's complement, so le16(-2) gives FE FF.
QByteArray le16(int v)
{
    const char bytes[] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
    return QByteArray(bytes, 2);
}

// Built from two le16 halves, low half first. For example, le32(943718) = le32(0xE6666) writes
// le16(0x6666) and then le16(0x000E), giving the bytes 66 66 0E 00.
QByteArray le32(qint64 v)
{
    return le16(int(v & 0xFFFF)) + le16(int((v >> 16) & 0xFFFF));
}

// A property is its tag, then its data length in two bytes, then the data. The length counts only
// the data bytes, not the four header bytes.
QByteArray property(int tag, const QByteArray& data)
{
    return le16(tag) + le16(int(data.size())) + data;
}

// An object is its tag, then a four-byte id, then its properties and child objects in the order
// given. A zero 16-bit tag marks where the object ends.
QByteArray object(int tag, quint32 id, const QByteArray& body)
{
    return le16(tag) + le32(id) + body + le16(0);
}

// Twelve signature bytes followed by ten zero bytes, 22 in all. The document object therefore
// starts at offset 22, which is where the peer-file cases look for an old header.
const QByteArray header = QByteArray("VjCD0100\x04\x03\x02\x01", 12) + QByteArray(10, '\0');

// A whole CDX file of a document with this body.
QByteArray cdxFile(const QByteArray& body)
{
    // The document object takes id 0. A second zero marker after the document's own end marker
    // closes the file.
    return header + object(0x8000, 0, body) + le16(0);
}

// A document holding one page with one node whose body is given.
QByteArray nodeFile(const QByteArray& nodeBody)
{
    // The node sits directly in page 1, with no fragment between them, and takes id 2.
    return cdxFile(object(0x8001, 1, object(0x8004, 2, nodeBody)));
}

QByteArray point(double x, double y)
{
    // Each coordinate is fixed point with 65536 units per point, and y is written before x. For
    // example, point(10.5, 20) writes le32(1310720) and then le32(688128). The qint64 cast
    // truncates toward zero.
    return le32(qint64(y * 65536)) + le32(qint64(x * 65536));
}

QByteArray readAll(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    // Gives an empty array when the file cannot be opened, so the caller's signature check fails
    // instead of reading garbage.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The worked example of the format note: CreationProgram "Vorlane", BondLength 14.4, page 1, fragment 2,
// carbon node 3 at (10.5, 20), oxygen node 4 at (24.9, 20), double bond 5 from 3 to 4.
QByteArray exampleFile()
{
    // Node 3 carries only a position. Node 4 carries its position as literal bytes and then
    // element 8. Bond 5 carries its begin node, its end node and its order.
    const QByteArray nodes =
        object(0x8004, 3, property(0x0200, point(10.5, 20))) +
        object(0x8004, 4,
               property(0x0200, QByteArray::fromHex("0000140066e61800")) + property(0x0402, le16(8))) +
        object(0x8005, 5, property(0x0604, le32(3)) + property(0x0605, le32(4)) + property(0x0600, le16(2)));
    // 943718 is 14.4 × 65536 = 943718.4 truncated, which the CDXML shows again as
    // BondLength="14.4".
    return cdxFile(property(0x0003, le16(0) + "Vorlane") + property(0x0805, le32(943718)) +
                   object(0x8001, 1, object(0x8003, 2, nodes)));
}

// Elements of CDXML in document order: name, attributes and the characters of s elements.
struct XmlElement {
    // Element name as the reader reports it.
    QString name;
    // Kept in document order, so comparisons catch a writer that reorders attributes.
    std::vector<std::pair<QString, QString>> attributes;
    // Concatenation of the non-whitespace character chunks read after this element started.
    QString text;
};

// Flattens the XML into a list ordered by start tags. Nesting is not kept, so two documents
// compare equal when their elements come in the same order with the same content. The loop stops
// at the end of the input or at the first parse error.
std::vector<XmlElement> elements(const QByteArray& xml)
{
    std::vector<XmlElement> out;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            XmlElement e{reader.name().toString(), {}, {}};
            for (const QXmlStreamAttribute& a : reader.attributes())
                e.attributes.emplace_back(a.name().toString(), a.value().toString());
            out.push_back(e);
        } else if (reader.isCharacters() && !reader.isWhitespace() && !out.empty()) {
            // Text is added to the element started most recently. Characters that follow a child's
            // end tag therefore land on that child.
            out.back().text += reader.text();
        }
    }
    return out;
}

// Values that read as the same numbers (0.1 apart at most: angles keep tenths), or the same text.
bool sameValue(const QString& a, const QString& b)
{
    // Splits on spaces and skips empty pieces, so "10.00 20.00" and " 10 20 " both give two
    // tokens.
    const QStringList x = a.split(' ', Qt::SkipEmptyParts), y = b.split(' ', Qt::SkipEmptyParts);
    if (x.size() != y.size())
        return false;
    for (int i = 0; i < x.size(); ++i) {
        bool okX = false, okY = false;
        const double u = x[i].toDouble(&okX), v = y[i].toDouble(&okY);
        // A token that is numeric on one side only fails. Two numeric tokens may differ by up to
        // 0.1. Two non-numeric tokens must match exactly.
        if (okX != okY || (okX ? std::abs(u - v) > 0.1 : x[i] != y[i]))
            return false;
    }
    return true;
}

void expectEquivalent(const QByteArray& expected, const QByteArray& actual)
{
    const std::vector<XmlElement> a = elements(expected), b = elements(actual);
    // ASSERT rather than EXPECT, because the loop below indexes both lists by the same position.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE("element " + std::to_string(i) + " " + a[i].name.toStdString());
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_EQ(a[i].text, b[i].text);
        // Stops this comparison at a count mismatch before the inner loop can index past the
        // shorter list.
        ASSERT_EQ(a[i].attributes.size(), b[i].attributes.size());
        for (std::size_t k = 0; k < a[i].attributes.size(); ++k) {
            EXPECT_EQ(a[i].attributes[k].first, b[i].attributes[k].first);
            EXPECT_TRUE(sameValue(a[i].attributes[k].second, b[i].attributes[k].second))
                << a[i].attributes[k].first.toStdString() << ": " << a[i].attributes[k].second.toStdString()
                << " / " << b[i].attributes[k].second.toStdString();
        }
    }
}

} // namespace

TEST(CdxToCdxml, HeaderLinesCarriageReturnsAndValues)
{
    const QByteArray cdx = exampleFile();
    // Pins the byte count so that any change to the helpers shows up here, before the content
    // checks run.
    ASSERT_EQ(cdx.size(), 145);
    const QByteArray xml = chem::cdxToCdxml(cdx).value_or(QByteArray());
    // The writer ends lines with bare carriage returns. The declaration and doctype come first,
    // and the root element follows.
    EXPECT_TRUE(
        xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r"
                       "<!DOCTYPE CDXML SYSTEM \"http://www.cambridgesoft.com/xml/cdxml.dtd\" >\r<CDXML"));
    // Not a single line feed appears anywhere in the output, including between attributes.
    EXPECT_FALSE(xml.contains('\n'));
    EXPECT_TRUE(wellFormed(xml));
    for (const char* text : {"CreationProgram=\"Vorlane\"", "BondLength=\"14.4\"", "p=\"10.5 20\"",
                             "p=\"24.9 20\"", "Element=\"8\"", "B=\"3\"", "E=\"4\"", "Order=\"2\""})
        EXPECT_TRUE(xml.contains(text)) << text;
    // Every property of the example has a standard CDXML form, so no carrier attribute may appear.
    EXPECT_FALSE(xml.contains("CDX_"));
    // The example must come back byte for byte.
    EXPECT_EQ(chem::cdxmlToCdx(xml), cdx);
}

// CDXML as the engine's writer produces it, with every element and attribute kind it uses.
const char engineCdxml[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE CDXML SYSTEM "http://www.cambridgesoft.com/xml/cdxml.dtd">
<CDXML BondLength="14.4" CreationProgram="Vorlane">
    <page id="1">
        <fragment id="2">
            <n id="3" p="0.00 0.00"/>
            <n id="4" p="14.40 0.00" Element="8" Charge="-1"/>
            <n id="5" p="28.80 0.00" NodeType="GenericNickname" GenericNickname="R1" Charge="1">
                <t p="25.80 4.00">
                    <s>R1</s>
                </t>
            </n>
            <b id="6" B="3" E="4" Order="2" Display="WedgeBegin" DoublePosition="Left"/>
            <b id="7" B="4" E="5" Order="hydrogen"/>
            <b id="8" B="3" E="5" Order="0.5" Display="Dash"/>
            <b id="9" B="3" E="5" Order="1.5" Display="Dash" DoublePosition="Center"/>
            <b id="10" B="4" E="5" Order="3" Display="WedgedHashBegin" DoublePosition="Right"/>
        </fragment>
        <t id="11" p="10.00 20.00">
            <s size="12.5">Two&#13;lines</s>
        </t>
        <arrow id="12" Head3D="20.00 0.00 0" Tail3D="0.00 0.00 0" ArrowheadHead="Full" ArrowheadType="Solid" Center3D="10.00 7.50 0" MajorAxisEnd3D="22.50 7.50 0" MinorAxisEnd3D="10.00 20.00 0" AngularSize="-106.26"/>
        <arrow id="13" Head3D="20.00 0.00 0" Tail3D="0.00 0.00 0" ArrowheadHead="HalfLeft" ArrowheadTail="HalfLeft" ArrowShaftSpacing="4" ArrowheadType="Solid"/>
        <arrow id="14" Head3D="20.00 0.00 0" Tail3D="0.00 0.00 0" ArrowheadHead="Full" ArrowheadType="Hollow"/>
        <graphic id="15" BoundingBox="30.00 20.00 10.00 10.00" GraphicType="Oval" Center3D="20.00 15.00 0" MajorAxisEnd3D="30.00 15.00 0" MinorAxisEnd3D="20.00 20.00 0" LineType="Dashed"/>
        <graphic id="16" BoundingBox="0.00 0.00 10.00 10.00" GraphicType="Rectangle" RectangleType="RoundEdge"/>
        <graphic id="17" BoundingBox="0.00 0.00 10.00 -3.25" GraphicType="Line"/>
    </page>
</CDXML>
)";

TEST(CdxmlToCdx, EngineCdxmlGivesCdxThatReadsBackEquivalent)
{
    // A failed conversion becomes an empty array, which the next line rejects.
    const QByteArray cdx = chem::cdxmlToCdx(engineCdxml).value_or(QByteArray());
    ASSERT_FALSE(cdx.isEmpty());
    // Right after the header comes the document tag 0x8000, written low byte first, followed by id
    // 0.
    EXPECT_TRUE(cdx.startsWith(header + QByteArray("\x00\x80\0\0\0\0", 6)));
    // The last four bytes are two zero markers: one ends the document and one ends the file.
    EXPECT_TRUE(cdx.endsWith(QByteArray(4, '\0')));
    const struct {
        const char* what;
        const char* hex;
    } encodings[] = {
        {"BondLength 14.4 in 1/65536 pt", "0508040066660e00"},
        {"CreationProgram without style runs", "030009000000566f726c616e65"},
        {"oxygen node: position y first, then the element", "000208000000000066660e00020402000800"},
        {"charge -1 in one byte", "21040100ff"},
        {"generic nickname: node type 7 and its string", "0004020007003304040000005231"},
        {"double wedge, double line on the left", "000602000200010602000600030602000201"},
        {"hydrogen bond order", "000602000040"},
        {"half bond, dashed", "000602004000010602000100"},
        {"aromatic bond, dashed, centred", "000602008000010602000100030602000001"},
        {"triple hashed wedge, on the right", "000602000400010602000300030602000101"},
        {"text run without a font at 12.5 pt, CR between lines",
         "0007150001000000ffff0000fa00030054776f0d6c696e6573"},
        {"arc angle -106.2 in tenths", "210a0200dafb"},
        {"equilibrium heads and shaft spacing", "350a02000300360a02000300330a02000400"},
        {"hollow head", "2f0a02000200"},
        {"oval box: two points, top first", "0402100000001400"
                                            "00001e0000000a0000000a00"},
        {"line to a negative y", "04021000000000000000000000c0fcff00000a00"},
        {"dashed line type", "010a02000100"},
        {"round-edged rectangle", "030a02000100"},
    };
    // Each expected encoding is searched for as lowercase hex text anywhere in the output, so the
    // position of the property inside its object does not matter.
    const QByteArray hex = cdx.toHex();
    for (const auto& e : encodings)
        EXPECT_TRUE(hex.contains(e.hex)) << e.what;

    const QByteArray back = chem::cdxToCdxml(cdx).value_or(QByteArray());
    EXPECT_TRUE(wellFormed(back));
    EXPECT_FALSE(back.contains("CDX_"));
    // Number formats may differ on the first return trip, such as "14.40" against "14.4", so this
    // compares with sameValue tolerance.
    expectEquivalent(engineCdxml, back);
    // The CDXML the codec itself wrote must give exactly the same CDX again.
    EXPECT_EQ(chem::cdxmlToCdx(back), cdx);
}

namespace {

// Width 1 keeps the low byte, width 2 uses le16, and any other width uses le32.
QByteArray integerBytes(int width, qint64 v)
{
    return width == 1 ? QByteArray(1, char(v & 0xFF)) : width == 2 ? le16(int(v)) : le32(v);
}

// Bytes of an integer property on a node, in the width the codec writes.
int integerWidth(const cdx::PropertyInfo& info)
{
    // These two tags are checked before the type switch, because their width does not follow from
    // their declared type.
    if (info.tag == 0x0301) // colour indexes of objects take four bytes
        return 4;
    if (info.tag == 0x0C09) // RxnAutonumberStyle: one byte in real files
        return 1;
    switch (info.type) {
    case cdx::Type::Int8:
    case cdx::Type::UInt8:
        return 1;
    case cdx::Type::Int16:
    case cdx::Type::UInt16:
        return 2;
    default:
        return 4;
    }
}

// A value of the property's type as the codec writes it, for a property of a node.
QByteArray sampleValue(const cdx::PropertyInfo& info)
{
    using cdx::Type;
    // For an enumerated property, the first listed value is used so that the sample has a name.
    // Any other integer property uses 5.
    const cdx::Enumeration* e = cdx::enumeration(info.tag);
    // Five 16-bit fields, in the order of the run lambda in CdxText: start 0, font 3, face 0x60 =
    // 96, size 200 and colour 3. The Text form below expects size="10", which is 200 / 20.
    const QByteArray run = le16(0) + le16(3) + le16(0x60) + le16(200) + le16(3);
    switch (info.type) {
    case Type::Int8:
    case Type::UInt8:
    case Type::Int16:
    case Type::UInt16:
    case Type::Int32:
    case Type::UInt32:
        return integerBytes(integerWidth(info), e ? e->entries.front().first : 5);
    case Type::Float64: {
        const double v = 1.5;
        // Copies the double's in-memory bytes unchanged.
        return QByteArray(reinterpret_cast<const char*>(&v), 8);
    }
    case Type::Coordinate:
        return le32(qint64(10.5 * 65536));
    case Type::Degrees:
        return le32(120 * 65536);
    case Type::Point2D:
        return point(10.5, -20);
    case Type::Point3D:
        return point(1, 2) + le32(3 * 65536);
    case Type::Rectangle:
        return point(1, 2) + point(3, 4);
    case Type::Boolean:
        return QByteArray(1, '\1');
    case Type::BooleanImplied:
        // Empty data, so only the presence of the tag is tested.
        return {};
    case Type::ObjectIdArray:
        return le32(3) + le32(4);
    case Type::ObjectIdArrayWithCounts:
        return le16(2) + le32(3) + le32(4);
    case Type::Int16ListWithCounts:
        return le16(2) + le16(3) + le16(7);
    case Type::ElementList:
        return le16(-2) + le16(9) + le16(17);
    case Type::GenericList:
        return le16(2) + le16(1) + "R" + le16(2) + "Ar";
    case Type::CurvePoints:
        return le16(2) + point(1, 2) + point(3, 4);
    case Type::CurvePoints3D:
        return le16(1) + point(1, 2) + le32(3 * 65536);
    case Type::String:
        return le16(0) + "a b";
    case Type::PlainString:
    case Type::TagValue: // no TagType on the node: characters
        return "a b";
    case Type::FontStyle:
        return le16(3) + le16(0x60) + le16(200) + le16(4);
    case Type::Date:
        return le16(2024) + le16(5) + le16(31) + le16(12) + le16(0) + le16(59) + le16(500);
    case Type::Hex:
    case Type::Base64:
        return QByteArray("\x01\xab\xff", 3);
    case Type::FontTable:
        return le16(0) + le16(1) + le16(3) + le16(1252) + le16(5) + "Arial";
    case Type::ColorTable:
        return le16(2) + QByteArray(6, '\xff') + QByteArray(6, '\0');
    case Type::Represents:
        return le32(7) + le16(0x0421);
    case Type::Text:
        return le16(1) + run + "Cl";
    case Type::Tenths:
        return le16(-1205);
    case Type::Twentieths:
    case Type::LineHeight:
    case Type::LabelLineHeight:
        return le16(150);
    case Type::Alpha:
        return le16(0x8000);
    case Type::Charge:
        return QByteArray(1, '\xfe');
    case Type::WordWrapWidth:
        return le16(100);
    }
    return {};
}

// What the property's CDXML form shows.
QByteArray cdxmlForm(const cdx::PropertyInfo& info)
{
    switch (info.type) {
    case cdx::Type::FontTable:
        return "<fonttable>";
    case cdx::Type::ColorTable:
        return "<colortable>";
    case cdx::Type::Represents:
        return "<represent object=\"7\" attribute=\"Charge\"/>";
    case cdx::Type::Text:
        return "<s font=\"3\" size=\"10\" face=\"96\">Cl</s>";
    case cdx::Type::FontStyle:
        // The FontStyle sample starts with font 3, so the attribute must read back as the property
        // name followed by Font="3".
        return QByteArray(info.name) + "Font=\"3\"";
    default:
        return info.name ? QByteArray(info.name) + "=\""
                         : QByteArray("CDX_") +
                               QByteArray::number(info.tag, 16).rightJustified(4, '0').toUpper() + "=\"";
    }
}

} // namespace

TEST(CdxCodec, EveryTagOfTheTableTakesItsCdxmlFormAndReadsBack)
{
    // Counts the table entries tried here, checked against the total at the end.
    int tags = 0;
    // Tags from 0x8000 upward are object tags, such as the document and the page, so only the tags
    // below that are properties.
    for (int tag = 1; tag < 0x8000; ++tag) {
        const cdx::PropertyInfo* info = cdx::propertyInfo(std::uint16_t(tag));
        if (!info)
            continue;
        ++tags;
        SCOPED_TRACE(info->name ? info->name : "unnamed");
        // Each property is tried alone on a node, inside a page, inside a document.
        const QByteArray cdx = nodeFile(property(tag, sampleValue(*info)));
        const QByteArray xml = chem::cdxToCdxml(cdx).value_or(QByteArray());
        EXPECT_TRUE(wellFormed(xml));
        EXPECT_TRUE(xml.contains(cdxmlForm(*info))) << xml.toStdString();
        // A carrier holds the unnamed properties, and a label or caption font alone, which reads back as a
        // style.
        const bool carried = (!info->name && info->type != cdx::Type::Text) || tag == 0x081A || tag == 0x081B;
        EXPECT_EQ(xml.contains("CDX_"), carried) << xml.toStdString();
        // The carrier or the standard form must restore the original bytes exactly.
        EXPECT_EQ(chem::cdxmlToCdx(xml), cdx);
    }
    // Pins the table size, so adding or removing an entry needs this count updated.
    EXPECT_EQ(tags, 390);
}

TEST(CdxCodec, EveryEnumerationNameReadsBack)
{
    for (int tag = 1; tag < 0x8000; ++tag) {
        const cdx::Enumeration* e = cdx::enumeration(std::uint16_t(tag));
        if (!e)
            continue;
        // The property is dereferenced without a check, which assumes that every enumerated tag
        // also has a table entry.
        const cdx::PropertyInfo& info = *cdx::propertyInfo(std::uint16_t(tag));
        for (const auto& [value, name] : e->entries) {
            SCOPED_TRACE(std::string(info.name) + " " + name.toStdString());
            // Each value is written at the width the codec writes, so the bytes can come back
            // identical.
            const QByteArray cdx = nodeFile(property(tag, integerBytes(integerWidth(info), value)));
            const QByteArray xml = chem::cdxToCdxml(cdx).value_or(QByteArray());
            // A name listed for two values (the automatic DoublePosition values) names the first only. (A
            // structured binding cannot be captured before C++20.)
            const auto& wanted = name;
            // The search always succeeds, because the name comes from the same list. A value
            // counts as named only when it is the first entry carrying that name. For any later
            // duplicate, the name attribute must be absent and the bytes are carried instead.
            const bool named = std::find_if(e->entries.begin(), e->entries.end(), [&](const auto& entry) {
                                   return entry.second == wanted;
                               })->first == value;
            EXPECT_EQ(xml.contains(QByteArray(info.name) + "=\"" + name + "\""), named) << xml.toStdString();
            EXPECT_EQ(chem::cdxmlToCdx(xml), cdx);
        }
    }
}

namespace {

// Bytes CDXML has no standard form for, in a node; the CDXML must show `shown` and not `hidden`.
struct CarrierCase {
    // Test name, used as the gtest case name by the instantiation below.
    const char* name;
    // Bytes placed in the node body by nodeFile.
    QByteArray node;
    // Substrings the CDXML must contain.
    std::vector<QByteArray> shown;
    // Substrings the CDXML must not contain.
    std::vector<QByteArray> hidden;
};

// A text object with its text property and then the UTF-8 copy of the text.
QByteArray textWithCopy(const QByteArray& text, const QByteArray& copy)
{
    // The text property comes first and the UTF-8 copy second. Utf8CopyBeforeTheText reverses this
    // order to test that the reader only applies the copy when it follows the text.
    return object(0x8006, 3, property(0x0700, text) + property(0x0709, copy));
}

std::vector<CarrierCase> carrierCases()
{
    // Same layout as the run in sampleValue, but with face 0, so the expected s elements show no
    // face attribute.
    const QByteArray run = le16(0) + le16(3) + le16(0) + le16(200) + le16(3);
    // A repeated tag gets a _2 suffix on its second carrier, as in CDX_000A_2. A property after a
    // child object is recorded with a CDX_Sequence attribute. A value of the wrong size goes
    // wholly into a carrier, with no standard attribute, so " p=" is absent.
    return {
        {"UserDefinedProperty", property(0x4000, "\x0a\x0b"), {"CDX_4000=\"0A0B\""}, {}},
        {"UserDefinedObject",
         object(0xC001, 9, property(0x0200, point(1, 2))),
         {"<CDX_C001\r id=\"9\"\r p=\"1 2\"\r/>"},
         {}},
        {"ChargeInFourBytes",
         property(0x0421, le32(0xFF000000)),
         {"Charge=\"-1\"", "CDX_0421=\"000000FF\""},
         {}},
        {"ElementInFourBytes", property(0x0402, le32(8)), {"Element=\"8\"", "CDX_0402=\"08000000\""}, {}},
        {"RepeatedTag",
         property(0x000A, le16(1)) + property(0x000A, le16(2)),
         {"CDX_000A=\"0100\"", "CDX_000A_2=\"0200\""},
         {"Z="}},
        {"BooleanOtherThanOne", property(0x043A, "\x02"), {"ShowAtomQuery=\"yes\"", "CDX_043A=\"02\""}, {}},
        {"AutomaticDoublePosition", property(0x0603, le16(1)), {"CDX_0603=\"0100\""}, {"DoublePosition="}},
        {"StylePartAlone", property(0x081A, le16(3)), {"LabelFont=\"3\"", "CDX_081A=\"0300\""}, {}},
        {"StyleAndPartTogether",
         property(0x080A, le16(3) + le16(0) + le16(200) + le16(3)) + property(0x081C, le16(180)),
         {"CDX_080A=", "CDX_081C="},
         {"LabelFont=", "LabelSize="}},
        {"StylePartsWithoutFont",
         property(0x081C, le16(180)) + property(0x081E, le16(1)),
         {"LabelSize=\"9\"", "LabelFace=\"1\""},
         {"CDX_"}},
        {"PropertyAfterChild",
         object(0x8006, 3, property(0x0700, le16(0) + "N")) + property(0x000A, le16(4)),
         {"CDX_Sequence=\"0 1 1\"", "<s>N</s>"},
         {}},
        {"ControlCharacterInText",
         object(0x8006, 3,
                property(0x0700, le16(0) + "\x01"
                                           "A")),
         {"<s>A</s>", "CDX_0700=\"00000141\""},
         {}},
        {"LineFeedAloneInText", object(0x8006, 3, property(0x0700, le16(0) + "a\nb")), {"CDX_0700="}, {}},
        // The run starts where the text ends, so that the text's characters stay in a run of their own.
        {"RunStartsPastTheText",
         object(0x8006, 3, property(0x0700, le16(1) + le16(9) + run.mid(2) + "Cl")),
         {"CDX_0700=", "<s>Cl</s>"},
         {}},
        {"StyleRunsInAnAttributeString",
         property(0x0008, le16(1) + run + "Me"),
         {"Name=\"Me\"", "CDX_0008="},
         {}},
        {"UnknownEnumerationValue", property(0x0437, "\x32"), {"AS=\"50\""}, {"CDX_"}},
        {"UnnamedBitOfABitSet", property(0x0A01, le16(8)), {"CDX_0A01=\"0800\""}, {"LineType="}},
        {"LineHeightAsCoordinate",
         property(0x0702, le32(12 * 65536)),
         {"LineHeight=\"12\"", "CDX_0702="},
         {}},
        {"WindowsFontTable",
         property(0x0100, le16(1) + le16(1) + le16(3) + le16(1252) + le16(5) + "Arial"),
         {"<font id=\"3\" charset=\"iso-8859-1\" name=\"Arial\"/>", "CDX_0100="},
         {}},
        {"ValueOfTheWrongSize", property(0x0200, le32(1)), {"CDX_0200=\"01000000\""}, {" p="}},
        // A text's UTF-8 copy gives the runs the characters their character sets lost; the reader writes the
        // copy again only where it directly follows the text as a string without style runs.
        {"Utf8CopyCompletesTheText",
         textWithCopy(le16(0) + "?-? ?", le16(0) + "α-β ?"),
         {"<s>α-β ?</s>"},
         {"CDX_", "-?"}},
        {"Utf8CopyCompletesStyledRuns",
         textWithCopy(le16(2) + run + le16(1) + run.mid(2, 2) + le16(0x20) + run.mid(6) + "H?",
                      le16(0) + "H₂"),
         {"<s font=\"3\" size=\"10\">H</s><s font=\"3\" size=\"10\" face=\"32\">₂</s>"},
         {"CDX_"}},
        {"Utf8CopyTheTextHolds",
         textWithCopy(le16(0) + "a-b", le16(0) + "a-b"),
         {"<s>a-b</s>", "CDX_0709=\"0000612D62\""},
         {}},
        {"Utf8CopyOfOtherCharacters",
         textWithCopy(le16(0) + "a", le16(0) + "α"),
         {"<s>a</s>", "CDX_0709="},
         {"α"}},
        {"Utf8CopyOfAnotherLength",
         textWithCopy(le16(0) + "?", le16(0) + "αβ"),
         {"<s>?</s>", "CDX_0709="},
         {"α"}},
        {"Utf8CopyWithStyleRuns",
         textWithCopy(le16(0) + "?", le16(1) + run + "α"),
         {"<s>α</s>", "CDX_0709="},
         {}},
        {"Utf8CopyBeforeTheText",
         object(0x8006, 3, property(0x0709, le16(0) + "α") + property(0x0700, le16(0) + "?")),
         {"<s>α</s>", "CDX_0709="},
         {}},
        {"Utf8CopyOfACharacterXmlCannotHold",
         textWithCopy(le16(0) + "?", le16(0) + "\xef\xbf\xbe"),
         {"<s>?</s>", "CDX_0709=\"0000EFBFBE\""},
         {}},
        {"Utf8CopySplitAcrossRuns",
         textWithCopy(le16(2) + run + le16(1) + run.mid(2) + "??", le16(0) + "\xf0\x9f\xa7\xaa"),
         {"size=\"10\">?</s>", "CDX_0709="},
         {}},
    };
}

// Makes gtest print the case name instead of dumping the struct's bytes.
void PrintTo(const CarrierCase& c, std::ostream* os)
{
    *os << c.name;
}

// Fixture for the carrier cases; it needs no state beyond the parameter.
class CdxCarriers : public testing::TestWithParam<CarrierCase> {};

} // namespace

TEST_P(CdxCarriers, KeepTheBytesThroughCdxml)
{
    const CarrierCase& c = GetParam();
    const QByteArray cdx = nodeFile(c.node);
    const QByteArray xml = chem::cdxToCdxml(cdx).value_or(QByteArray());
    ASSERT_TRUE(wellFormed(xml)) << xml.toStdString();
    // Failure messages include the whole XML, because the case bytes alone do not show where a
    // form went missing.
    for (const QByteArray& text : c.shown)
        EXPECT_TRUE(xml.contains(text)) << text.toStdString() << " in " << xml.toStdString();
    for (const QByteArray& text : c.hidden)
        EXPECT_FALSE(xml.contains(text)) << text.toStdString() << " in " << xml.toStdString();
    // The carriers exist for this check: whatever has no standard form must still restore the
    // exact bytes.
    EXPECT_EQ(chem::cdxmlToCdx(xml), cdx);
}

// Case names are plain identifiers, so they serve directly as gtest parameter names.
INSTANTIATE_TEST_SUITE_P(Cases, CdxCarriers, testing::ValuesIn(carrierCases()),
                         [](const testing::TestParamInfo<CarrierCase>& info) { return info.param.name; });

TEST(CdxText, StyleRunsInTheirFontsCharacterSets)
{
    // A font table with fonts 3, 4 and 5, using the code pages 1252, 10000 and 65001 for the
    // character sets the comment below names.
    const QByteArray fonts = le16(0) + le16(3) + le16(3) + le16(1252) + le16(5) + "Arial" + le16(4) +
                             le16(10000) + le16(9) + "Helvetica" + le16(5) + le16(65001) + le16(5) + "Arial";
    // One style run, given as five 16-bit fields.
    const auto run = [](int start, int font, int face, int size, int color) {
        return le16(start) + le16(font) + le16(face) + le16(size) + le16(color);
    };
    // "Caf" + e acute in Windows 1252, a bullet; e acute in Mac Roman; alpha in UTF-8; text before the first
    // run.
    const QByteArray text = le16(3) + run(2, 3, 1, 200, 3) + run(8, 4, 0x60, 150, 4) + run(9, 5, 0, 200, 3) +
                            "> Caf\xe9 \x95\x8e\xce\xb1";
    // A run count of zero, followed by CR LF between a and b and a bare CR between b and c.
    const QByteArray lines = le16(0) + "a\r\nb\rc";
    const QByteArray cdx =
        cdxFile(property(0x0100, fonts) + object(0x8001, 1,
                                                 object(0x8006, 2, property(0x0700, text)) +
                                                     object(0x8006, 3, property(0x0700, lines))));
    const QByteArray xml = chem::cdxToCdxml(cdx).value_or(QByteArray());
    ASSERT_TRUE(wellFormed(xml));
    EXPECT_TRUE(xml.contains(QString("<s>&gt; </s><s font=\"3\" size=\"10\" face=\"1\">Café •</s>"
                                     "<s font=\"4\" size=\"7.5\" color=\"4\" face=\"96\">é</s>"
                                     "<s font=\"5\" size=\"10\">α</s>")
                                 .toUtf8()))
        << xml.toStdString();
    // Line ends are kept as character references, so XML parsing cannot change them into line
    // feeds.
    EXPECT_TRUE(xml.contains("<s>a&#13;&#10;b&#13;c</s>"));
    // Every character maps through its font's code page, so the text itself needs no carrier.
    EXPECT_FALSE(xml.contains("CDX_0700"));
    EXPECT_EQ(chem::cdxmlToCdx(xml), cdx);
}

namespace {

// Characters of a text run without a font, which CDX encodes in Windows 1252; `copied` when that code page
// cannot hold them all and CDX also needs the text's UTF-8 copy.
struct TextCase {
    // Case name, used as the gtest case name.
    const char* name;
    // UTF-8 characters placed in one s element.
    const char* text;
    // Whether the CDX must hold the property 0x0709 UTF-8 copy besides the text.
    bool copied;
};

std::vector<TextCase> textCases()
{
    return {
        {"Windows1252Holds", "café – 2 °C, ±5 ‰, x² • “ok”", false},
        {"GreekLetters", "α-helix, β-sheet, ΔG‡, Ω", true},
        {"Arrows", "A → B ⇌ C ← D", true},
        {"SubscriptsAndSuperscripts", "H₂O, ¹³C, 10⁻³ M", true},
        {"Relations", "pH ≥ 7, T ≤ 0 °C, ≈ 1", true},
        {"OutsideTheBasicPlane", "🧪 in 𝛼", true},
        {"LinesAndEscapes", "α & <β>\nγ\r\n\"δ\"", true},
        {"QuestionMarksBesideGreek", "? α ??", true},
    };
}

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class CdxTextCharacters : public testing::TestWithParam<TextCase> {};

} // namespace

TEST_P(CdxTextCharacters, SurviveCdxmlToCdxAndBack)
{
    const QString text = QString::fromUtf8(GetParam().text);
    // toHtmlEscaped escapes &, <, > and ", so the characters reach the parser unchanged. Line
    // ends, however, are normalised by XML parsing.
    const QByteArray cdxml = "<CDXML><page><t id=\"2\" p=\"1 2\"><s size=\"10\">" +
                             text.toHtmlEscaped().toUtf8() + "</s></t></page></CDXML>";
    const QByteArray cdx = chem::cdxmlToCdx(cdxml).value_or(QByteArray());
    ASSERT_FALSE(cdx.isEmpty());
    // XML reads a line end as a line feed, which CDX writes as a carriage return.
    const QString lines = QString(text).replace("\r\n", "\n").replace('\n', '\r');
    // The copy is a string with no style runs, holding the CR-converted text in UTF-8. It must
    // appear exactly when the case says so.
    EXPECT_EQ(cdx.contains(property(0x0709, le16(0) + lines.toUtf8())), GetParam().copied);
    const QByteArray back = chem::cdxToCdxml(cdx).value_or(QByteArray());
    EXPECT_FALSE(back.contains("CDX_")) << back.toStdString();
    const std::vector<XmlElement> e = elements(back);
    // The text of the first s element is checked; these cases have just one.
    const auto s = std::find_if(e.begin(), e.end(), [](const XmlElement& x) { return x.name == u"s"; });
    ASSERT_NE(s, e.end());
    EXPECT_EQ(s->text.toStdString(), lines.toStdString());
    // The CDXML returned by the codec must give the same CDX again.
    EXPECT_EQ(chem::cdxmlToCdx(back), cdx);
}

INSTANTIATE_TEST_SUITE_P(Cases, CdxTextCharacters, testing::ValuesIn(textCases()),
                         [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

namespace {

// CDXML of other writers, and the bytes its CDX must hold.
struct ForeignCase {
    // Case name, used as the gtest case name.
    const char* name;
    // CDXML input, written without the engine's header or indentation.
    const char* cdxml;
    // Lowercase hex substrings the resulting CDX must contain.
    std::vector<const char*> hex;
};

std::vector<ForeignCase> foreignCases()
{
    // These inputs are not compared byte for byte. Each must convert, contain the given encodings,
    // and pass the shared round-trip check. Unknown elements, unknown attributes and unreadable
    // values, such as "inf" or "ment8", are dropped while the rest is kept.
    return {
        {"RunWithoutFontKeepsItsSize",
         "<CDXML><page><t><s size=\"9\">a</s><s>b</s></t></page></CDXML>",
         {"00070e0001000000ffff0000b40003006162"}},
        {"LineBreaksInRunsBecomeCarriageReturns",
         "<CDXML><page><t><s>a\nb\r\nc</s></t></page></CDXML>",
         {"00070700000061"
          "0d62"
          "0d63"}},
        {"NamesIgnoreCase", "<CDXML><page DrawingSpace=\"poster\"/></CDXML>", {"1108010001"}},
        {"Base64AcrossLines", "<CDXML CompressedEnhancedMetafile=\"AQID\n BA==\"/>", {"690a040001020304"}},
        {"NoDeclarationAndIndented",
         "  <CDXML>\n  <page id=\"7\">\n    <n id=\"8\" p=\" 1  2 \"/>\n  </page>\n</CDXML>",
         {"0180070000000480080000000002080000000200000001000000"}},
        {"UnknownAndBadAttributesAreLeftOut",
         "<CDXML th=\"1\"><page><n p=\"inf 1\" Element=\"ment8\" Z=\"70000\" Charge=\"-1\" "
         "x=\"\"/><q><n/></q></page></CDXML>",
         {"0080000000000180000000000480000000002104"
          "0100ff0000000000"}},
        {"LabelStyleWithItsFont",
         "<CDXML LabelFont=\"3\" LabelSize=\"10\" LabelFace=\"96\"/>",
         {"0a080800"
          "03006000c8000300"}},
        {"LabelSizeAloneOnABond", "<CDXML><page><b LabelSize=\"9\"/></page></CDXML>", {"1c080200b400"}},
        {"ObjectTagValuesByTheirType",
         "<CDXML><page><objecttag TagType=\"Long\" Name=\"x\" Value=\"7\"/><objecttag TagType=\"Double\" "
         "Value=\"1.5\"/><objecttag TagType=\"Unknown\" Value=\"n\"/></page></CDXML>",
         {"000d020002000800010078050d040007000000", "050d0800000000000000f83f", "050d01006e"}},
        {"TablesAndRepresent",
         "<CDXML><colortable><color r=\"1\" g=\"0.5\" b=\"0\"/></colortable><fonttable><font id=\"21\" "
         "charset=\"x-mac-roman\" name=\"Helvetica\"/></fonttable><page><graphic><represent object=\"6\" "
         "attribute=\"Charge\"/></graphic></page></CDXML>",
         {"00030800"
          "0100ffff00800000",
          "0001130000000100150010270900"
          "48656c766574696361",
          "0e000600060000002104"}},
    };
}

void PrintTo(const ForeignCase& c, std::ostream* os)
{
    *os << c.name;
}

class CdxmlToCdxForeign : public testing::TestWithParam<ForeignCase> {};

} // namespace

// Unlike the engine's CDXML, foreign input is not expected to come back as the same text.
TEST_P(CdxmlToCdxForeign, ReadsWhatItKnows)
{
    const ForeignCase& c = GetParam();
    const QByteArray cdx = chem::cdxmlToCdx(c.cdxml).value_or(QByteArray());
    ASSERT_FALSE(cdx.isEmpty());
    for (const char* hex : c.hex)
        EXPECT_TRUE(cdx.toHex().contains(hex)) << hex << " in " << cdx.toHex().toStdString();
    // The same check the CDXML fuzz driver applies.
    EXPECT_TRUE(cdxcheck::cdxmlRoundTripHolds(c.cdxml));
}

INSTANTIATE_TEST_SUITE_P(Cases, CdxmlToCdxForeign, testing::ValuesIn(foreignCases()),
                         [](const testing::TestParamInfo<ForeignCase>& info) { return info.param.name; });

namespace {

// How a peer CDX file's bytes differ from what the codec writes back.
enum class Difference {
    // The file comes back byte for byte.
    None,
    OldHeader,         // no document tag and id at offset 22 (ChemDraw 5 to 8, ChemDoodle, some converters)
    OldHeaderNoMarker, // the same, and no second end marker after the document
    BytesAfterEnd,     // zero bytes after the final end marker
};

// A peer file and how its bytes may differ from the codec's output.
struct PeerCdx {
    // Relative to the shared ref folder.
    const char* path;
    Difference difference;
};

// Must list every .cdx and .CDX file under both folders; EveryFileOfTheFoldersIsListed enforces
// this.
const PeerCdx peerCdxFiles[] = {
    {"chemdraw-more/blueobelisk-chemdraw-converter/80.cdx", Difference::None},
    {"chemdraw-more/blueobelisk-chemdraw-converter/C00006.cdx", Difference::None},
    {"chemdraw-more/glysade-chemdraw/carbon.cdx", Difference::OldHeaderNoMarker},
    {"chemdraw-more/glysade-chemdraw/dimethylamine.cdx", Difference::OldHeaderNoMarker},
    {"chemdraw-more/glysade-chemdraw/dimethylaminesimple.cdx", Difference::OldHeaderNoMarker},
    {"chemdraw-more/indigo/CDX3_4molecules_prop.cdx", Difference::None},
    {"chemdraw-more/indigo/US06174985-20010116-C00003.CDX", Difference::OldHeaderNoMarker},
    {"chemdraw-more/indigo/US06837803-20050104-C00001.CDX", Difference::None},
    {"chemdraw-more/indigo/image.cdx", Difference::None},
    {"chemdraw-more/indigo/invalid-ascii.cdx", Difference::OldHeaderNoMarker},
    {"chemdraw-more/indigo/issue_1683.cdx", Difference::None},
    {"chemdraw-more/indigo/test.cdx", Difference::None},
    {"chemdraw-more/indigo/test_title_0.cdx", Difference::BytesAfterEnd},
    {"chemdraw-more/indigo/test_title_3.cdx", Difference::BytesAfterEnd},
    {"chemdraw-more/indigo/test_zero_id.cdx", Difference::None},
    {"chemdraw-more/indigo/unspecified_with_abbreviation.cdx", Difference::None},
    {"chemdraw-more/indigo/x_sup_sub_default_size.cdx", Difference::OldHeader},
    {"chemdraw-more/openbabel/MeCN.cdx", Difference::OldHeaderNoMarker},
    {"chemdraw-more/pycdxml/embedded_image_test.cdx", Difference::None},
    {"chemdraw-more/pycdxml/magnesium_citrate.cdx", Difference::None},
    {"chemdraw-more/pycdxml/result_cdxml_to_cdx.cdx", Difference::None},
    {"chemdraw-more/pycdxml/standard_test.cdx", Difference::None},
    {"chemdraw-more/rdkit/US06534627-20030318-C00058.CDX", Difference::OldHeaderNoMarker},
    {"chemdraw-more/rdkit/US08465972-20130618-C00006.CDX", Difference::None},
    {"chemdraw-more/rdkit/US08703722-20140422-C00001.CDX", Difference::None},
    {"chemdraw-more/rdkit/US09943606-20180417-C00004.CDX", Difference::None},
    {"chemdraw-more/rdkit/US09994597-20180612-C00015.CDX", Difference::None},
    {"chemdraw-more/rdkit/US10160771-20181225-C00012.CDX", Difference::None},
    {"chemdraw-more/rdkit/US10329212-20190625-C00010.CDX", Difference::None},
    {"chemdraw-more/rdkit/US11707511-20230725-C00002.CDX", Difference::None},
    {"chemdraw-more/rdkit/US12128110-20241029-C00013.CDX", Difference::None},
    {"chemdraw-more/rdkit/US12404367-20250902-C00017.CDX", Difference::None},
    {"chemdraw-more/rdkit/US20030073027A1-20030417-C00033.CDX", Difference::OldHeaderNoMarker},
    {"chemdraw-more/rdkit/US20050062906A1-20050324-C00002.CDX", Difference::None},
    {"chemdraw-more/rdkit/US20060029544A1-20060209-C00020.CDX", Difference::None},
    {"chemdraw-more/rdkit/US20060063898A1-20060323-C00103.CDX", Difference::None},
    {"chemdraw-more/rdkit/US20060199101A1-20060907-C00013.CDX", Difference::None},
    {"chemdraw-more/rdkit/US20120035320A1-20120209-C00029.CDX", Difference::None},
    {"chemdraw-more/rdkit/US20140238939A1-20140828-C00021.CDX", Difference::None},
    {"chemdraw-more/rdkit/US20230192738A1-20230622-C00643.CDX", Difference::None},
    {"chemdraw-more/rdkit/structure_2.cdx", Difference::None},
    {"chemdraw-more/rdkit/structure_4.cdx", Difference::None},
    {"chemdraw-samples/indigo/arrows.cdx", Difference::None},
    {"chemdraw-samples/indigo/bonds.cdx", Difference::None},
    {"chemdraw-samples/indigo/issue_1679.cdx", Difference::None},
    {"chemdraw-samples/indigo/marvin.cdx", Difference::OldHeaderNoMarker},
    {"chemdraw-samples/indigo/test-multi.cdx", Difference::None},
    {"chemdraw-samples/indigo/x_sup.cdx", Difference::OldHeader},
    {"chemdraw-samples/openbabel/acetate.cdx", Difference::OldHeaderNoMarker},
    {"chemdraw-samples/openbabel/ethanol.cdx", Difference::None},
    {"chemdraw-samples/openbabel/molrxnmix.cdx", Difference::None},
    {"chemdraw-samples/rdkit/US08173765-20120508-C00041.CDX", Difference::None},
    {"chemdraw-samples/rdkit/US08262949-20120911-C00020.CDX", Difference::None},
    {"chemdraw-samples/rdkit/US08278238-20121002-C00034.CDX", Difference::None},
    {"chemdraw-samples/rdkit/US09586939-20170307-C00095.CDX", Difference::None},
    {"chemdraw-samples/rdkit/US11149044-20211019-C00006.CDX", Difference::None},
    {"chemdraw-samples/rdkit/US20030032827A1-20030213-C00040.CDX", Difference::OldHeaderNoMarker},
    {"chemdraw-samples/rdkit/US20200222518A1-20200716-C00001.CDX", Difference::None},
    {"chemdraw-samples/rdkit/ring-stereo1.cdx", Difference::None},
    {"chemdraw-samples/rdkit/structure_1.cdx", Difference::None},
};

// Replaces every character that is not alphanumeric with an underscore, since gtest names allow no
// slashes or dots. For example, "indigo/test.cdx" becomes "indigo_test_cdx".
std::string caseName(const std::string& path)
{
    std::string name;
    for (const char c : path)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

void PrintTo(const PeerCdx& p, std::ostream* os)
{
    *os << p.path;
}

class PeerCdxFiles : public testing::TestWithParam<PeerCdx> {};

} // namespace

TEST_P(PeerCdxFiles, ConvertToCdxmlAndBackToTheSameBytes)
{
    // The reference files live outside the repository; without them the case is skipped, not
    // failed.
    const auto path = sharedPath(std::string("ref/") + GetParam().path);
    if (!path)
        GTEST_SKIP() << "needs ../shared/ref beside the clone";
    const QByteArray original = readAll(*path);
    ASSERT_TRUE(original.startsWith("VjCD0100"));
    const QByteArray xml = chem::cdxToCdxml(original).value_or(QByteArray());
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_TRUE(wellFormed(xml));
    const QByteArray back = chem::cdxmlToCdx(xml).value_or(QByteArray());
    // canonicalCdx takes its depth counter by reference, starting at zero.
    int depth = 0;
    // Checked for every kind of difference: apart from header and trailing bytes, the items must
    // match the canonical form.
    EXPECT_EQ(back, cdxcheck::canonicalCdx(original, depth)) << "the document's items differ";
    const QByteArray documentTag("\x00\x80", 2);
    switch (GetParam().difference) {
    case Difference::None:
        EXPECT_EQ(back, original);
        break;
    case Difference::OldHeader:
        // In an old header, the six bytes where the document tag and its id would be are all zero.
        EXPECT_EQ(original.mid(22, 6), QByteArray(6, '\0'));
        // The codec writes the document tag and id 0 there, and everything after offset 28 stays
        // the same.
        EXPECT_EQ(back, original.left(22) + documentTag + QByteArray(4, '\0') + original.mid(28));
        break;
    case Difference::OldHeaderNoMarker:
        EXPECT_EQ(original.mid(22, 6), QByteArray(6, '\0'));
        // As for the old header, and the codec also adds the final zero marker the file lacked.
        EXPECT_EQ(back, original.left(22) + documentTag + QByteArray(4, '\0') + original.mid(28) +
                            QByteArray(2, '\0'));
        break;
    case Difference::BytesAfterEnd:
        // The codec's output is a strict prefix of the original, and everything after it is zero
        // bytes.
        EXPECT_GT(original.size(), back.size());
        EXPECT_TRUE(original.startsWith(back));
        EXPECT_EQ(original.mid(back.size()), QByteArray(original.size() - back.size(), '\0'));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PeerCdxFiles, testing::ValuesIn(peerCdxFiles),
                         [](const testing::TestParamInfo<PeerCdx>& info) {
                             return caseName(info.param.path);
                         });

// Together with the count check at the end, and given no duplicate entries, this makes the table
// match the files on disk exactly.
TEST(PeerCdxFiles, EveryFileOfTheFoldersIsListed)
{
    const auto ref = sharedPath("ref");
    if (!ref)
        GTEST_SKIP() << "needs ../shared/ref beside the clone";
    int files = 0;
    for (const char* folder : {"chemdraw-samples", "chemdraw-more"}) {
        QDirIterator it(QString::fromStdString((*ref / folder).string()), {"*.cdx", "*.CDX"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // Paths are made relative to the ref folder so they compare with the table entries.
            const QString relative = QDir(QString::fromStdString(ref->string())).relativeFilePath(it.next());
            ++files;
            EXPECT_TRUE(std::any_of(std::begin(peerCdxFiles), std::end(peerCdxFiles), [&](const PeerCdx& p) {
                return relative == p.path;
            })) << relative.toStdString();
        }
    }
    // A table entry with no file on disk lowers the count below the table size.
    EXPECT_EQ(files, int(std::size(peerCdxFiles)));
}

TEST(PeerCdxmlFiles, ConvertToCdxAndBackStably)
{
    const auto ref = sharedPath("ref");
    if (!ref)
        GTEST_SKIP() << "needs ../shared/ref beside the clone";
    // Files that are not well-formed CDXML, and give no CDX. Bytes that are not UTF-8 in a file that declares
    // it (0x95 in benzene_radical.cdxml, 0x92 in rectangle.cdxml) read as U+FFFD.
    const QStringList unreadable = {
        "chemdraw-more/blueobelisk-chemdraw-converter/C00006.cdxml", // root element cdxList
        "chemdraw-more/rdkit/malformed.cdxml",                       // ends inside a tag
    };
    int files = 0;
    for (const char* folder : {"chemdraw-samples", "chemdraw-more"}) {
        QDirIterator it(QString::fromStdString((*ref / folder).string()), {"*.cdxml"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = QDir(QString::fromStdString(ref->string())).relativeFilePath(file);
            SCOPED_TRACE(relative.toStdString());
            ++files;
            QFile in(file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            const QByteArray cdxml = in.readAll();
            // The result is kept, so that its reason can be printed when the failure check fails.
            const Result<QByteArray> cdx = chem::cdxmlToCdx(cdxml);
            // A conversion must fail for the unreadable files and succeed for every other file.
            EXPECT_EQ(!cdx, unreadable.contains(relative)) << cdx.reason();
            // Applied even to the unreadable files.
            EXPECT_TRUE(cdxcheck::cdxmlRoundTripHolds(cdxml));
            if (!cdx)
                continue;
            // CDXML -> CDX -> CDXML gives the same CDXML again.
            const QByteArray once = chem::cdxToCdxml(*cdx).value_or(QByteArray());
            // The first CDXML may differ from the input file. From then on, CDXML to CDX to CDXML
            // must be a fixed point.
            EXPECT_EQ(chem::cdxToCdxml(chem::cdxmlToCdx(once).value_or(QByteArray())), once);
        }
    }
    // Pins the number of CDXML files found, so a missing or added file is noticed.
    EXPECT_EQ(files, 112);
}

namespace {

// A named input that a conversion must reject.
struct BadInput {
    // Case name, used as the gtest case name.
    const char* name;
    // The rejected bytes.
    QByteArray bytes;
};

// Pages nested `levels` deep below the document.
QByteArray nestedPages(int levels)
{
    // Built from the inside out: the page with id 1 is innermost, and each loop wraps the body in
    // one more page. With levels 0 the document is empty.
    QByteArray body;
    for (int i = 0; i < levels; ++i)
        body = object(0x8001, quint32(i + 1), body);
    return cdxFile(body);
}

std::vector<BadInput> badCdx()
{
    // The example file, taken as the base for the cases that change a few bytes in place.
    const QByteArray example = exampleFile();
    // Header, document tag and id 0, with no properties and no end markers: 28 bytes.
    const QByteArray start = header + le16(0x8000) + le32(0);
    // Each case breaks the file at a different step of reading: the signature, the byte-order
    // bytes, a short or long length running past the end, an id cut short, a missing end marker,
    // nesting one level past the limit, and XML text in place of CDX.
    return {
        {"Empty", {}},
        {"SignatureOnly", "VjCD0100"},
        {"WrongSignature", QByteArray(example).replace(4, 1, "1")},
        {"BigEndianByteOrder", QByteArray(example).replace(8, 4, QByteArray("\x01\x02\x03\x04", 4))},
        {"HeaderWithoutDocumentBody", start},
        {"PropertyLengthPastTheEnd", start + le16(0x0003) + le16(0x100) + "Vorlane" + le16(0) + le16(0)},
        {"LongLengthNearFourGiB", start + le16(0x0003) + le16(0xFFFF) + le32(0xFFFFFFFF) + "abc" + le16(0)},
        {"LongLengthOnePastTheEnd", start + le16(0x0003) + le16(0xFFFF) + le32(7) + "abcdef" + le16(0)},
        {"ObjectIdCutShort", start + le16(0x8001) + "\x01\x00"},
        {"ObjectWithoutEnd", start + object(0x8001, 1, {}).chopped(2) + le16(0)},
        {"NestedPastTheLimit", nestedPages(cdxcheck::maxDepth)},
        {"TextInsteadOfCdx", "<CDXML/>"},
    };
}

std::vector<BadInput> badCdxml()
{
    // Entity a0 holds 10 characters, and each later entity holds ten references to the one before
    // it. So a1 expands to 100 characters and a9 to 10^10 characters, used once in an attribute
    // and once in text.
    QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE CDXML [\n<!ENTITY a0 \"aaaaaaaaaa\">\n";
    for (int i = 1; i < 10; ++i)
        bomb += "<!ENTITY a" + QByteArray::number(i) + " \"" +
                QByteArray("&a" + QByteArray::number(i - 1) + ";").repeated(10) + "\">\n";
    bomb += "]>\n<CDXML Name=\"&a9;\"><page><t><s>&a9;</s></t></page></CDXML>";
    // The root is followed by maxDepth − 1 group elements, so the innermost n lies maxDepth levels
    // below the root.
    QByteArray deep = "<CDXML>";
    for (int i = 1; i < cdxcheck::maxDepth; ++i)
        deep += "<group>";
    deep += "<n/>" + QByteArray("</group>").repeated(cdxcheck::maxDepth - 1) + "</CDXML>";
    // Apart from the nesting case, each case is XML that is not well formed, has the wrong root,
    // or is too large to expand.
    return {
        {"Empty", {}},
        {"NotXml", "VjCD0100"},
        {"RootNotCdxml", "<cdxList><CDXML/></cdxList>"},
        {"EndsInsideAnElement", "<CDXML><page><n p=\"1 2\""},
        {"UnclosedElement", "<CDXML><page></CDXML>"},
        {"UnquotedAttribute", "<CDXML><n id=3/></CDXML>"},
        {"RepeatedAttribute", "<CDXML><n id=\"3\" id=\"4\"/></CDXML>"},
        {"AttributeWithoutValue", "<CDXML><n id/></CDXML>"},
        {"LessThanInAttribute", "<CDXML Name=\"a<b\"/>"},
        {"UndeclaredEntity", "<CDXML Name=\"&bogus;\"/>"},
        {"EntityBomb", bomb},
        {"NestedPastTheLimit", deep},
        {"TwoRoots", "<CDXML/><CDXML/>"},
    };
}

void PrintTo(const BadInput& b, std::ostream* os)
{
    *os << b.name;
}

// Fixture for malformed CDX input.
class CdxBadInput : public testing::TestWithParam<BadInput> {};
// Fixture for malformed CDXML input.
class CdxmlBadInput : public testing::TestWithParam<BadInput> {};

} // namespace

TEST_P(CdxBadInput, GivesNoCdxml)
{
    const Result<QByteArray> xml = chem::cdxToCdxml(GetParam().bytes);
    EXPECT_FALSE(xml);
    // A failure must also say why.
    EXPECT_FALSE(xml.reason().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, CdxBadInput, testing::ValuesIn(badCdx()),
                         [](const testing::TestParamInfo<BadInput>& info) { return info.param.name; });

TEST_P(CdxmlBadInput, GivesNoCdx)
{
    const Result<QByteArray> cdx = chem::cdxmlToCdx(GetParam().bytes);
    EXPECT_FALSE(cdx);
    EXPECT_FALSE(cdx.reason().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, CdxmlBadInput, testing::ValuesIn(badCdxml()),
                         [](const testing::TestParamInfo<BadInput>& info) { return info.param.name; });

TEST(CdxBadInput, EveryTruncationBeforeTheDocumentsEndGivesNothing)
{
    const QByteArray cdx = exampleFile();
    // Prefixes of every length up to one byte short of the file are tried. A prefix missing only
    // the final file marker, or holding just one byte of it, still converts, so that marker may be
    // absent. Any shorter prefix must fail.
    for (qsizetype size = 0; size < cdx.size(); ++size)
        EXPECT_EQ(!chem::cdxToCdxml(cdx.left(size)), size < cdx.size() - 2) << size;
}

TEST(CdxBadInput, NestingUpToTheLimitReads)
{
    // One level short of the depth limit, which must still read.
    const QByteArray deepest = nestedPages(cdxcheck::maxDepth - 1);
    QByteArray xml = chem::cdxToCdxml(deepest).value_or(QByteArray());
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_EQ(chem::cdxmlToCdx(xml), deepest);
    // The innermost page is written as self-closing, with a CR before each attribute. Giving it
    // one child page adds a level past the limit, so the conversion to CDX must fail.
    EXPECT_TRUE(!chem::cdxmlToCdx(xml.replace("<page\r id=\"1\"\r/>", "<page\r id=\"1\"\r><page/></page>")));
}

TEST(CdxFuzzFindings, StillRoundTrip)
{
    int files = 0;
    // Each file found for either driver is put through both round-trip checks, whichever driver
    // found it.
    for (const char* driver : {"fuzz_cdx", "fuzz_cdxml_to_cdx"}) {
        // VORLANE_TEST_DATA comes from the build and names the test data folder.
        QDirIterator it(QString(VORLANE_TEST_DATA) + "/fuzz/" + driver, QDir::Files);
        while (it.hasNext()) {
            const QString file = it.next();
            SCOPED_TRACE(file.toStdString());
            QFile in(file);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            const QByteArray bytes = in.readAll();
            EXPECT_TRUE(cdxcheck::cdxRoundTripHolds(bytes));
            EXPECT_TRUE(cdxcheck::cdxmlRoundTripHolds(bytes));
            ++files;
        }
    }
    // Fails if the folders are missing or empty, so the test cannot pass with nothing to check.
    EXPECT_GT(files, 0);
}

TEST(CdxHostileButBounded, ManyPropertiesOfOneObjectRead)
{
    // 100,000 unknown 4-byte properties become one element with as many carrier attributes; the XML is read
    // once, attribute names checked with a sort, and the drawing still opens.
    QByteArray body = property(0x0200, point(10, 20)) + property(0x0402, le16(8));
    for (int i = 0; i < 100000; ++i)
        body += property(0x4001 + i % 0x3000, le32(i));
    const QByteArray cdx = nodeFile(body);
    const Result<QByteArray> xml = chem::cdxToCdxml(cdx);
    ASSERT_TRUE(xml) << xml.reason();
    EXPECT_EQ(chem::cdxmlToCdx(*xml), cdx);
    // Reads the same bytes into a Document as well, not only into CDXML.
    const Result<Document> doc = chem::fromChemDraw(cdx);
    ASSERT_TRUE(doc) << doc.reason();
    ASSERT_EQ(doc->atoms.size(), 1u);
    // z is the element number read from the element property, 8.
    EXPECT_EQ(doc->atoms[0].z, 8);
}

TEST(CdxHostileButBounded, TextWhoseRunStartsPastItsEndIsKept)
{
    // Start 0, font 3, face 0, size 200 and colour 3. run.mid(2) drops the start field, so the
    // first run can start at 9 instead.
    const QByteArray run = le16(0) + le16(3) + le16(0) + le16(200) + le16(3);
    const QByteArray text = object(
        0x8006, 3, property(0x0200, point(10, 20)) + property(0x0700, le16(1) + le16(9) + run.mid(2) + "Cl"));
    const QByteArray cdx = cdxFile(object(0x8001, 1, text));
    const Result<Document> doc = chem::fromChemDraw(cdx);
    ASSERT_TRUE(doc) << doc.reason();
    ASSERT_EQ(doc->texts.size(), 1u);
    // The characters are kept even though no run covers them.
    EXPECT_EQ(doc->texts[0].text, "Cl");
    // The out-of-range run start must also survive the CDXML round trip exactly.
    EXPECT_EQ(chem::cdxmlToCdx(chem::cdxToCdxml(cdx).value_or(QByteArray())), cdx);
}

TEST(CdxHostileButBounded, GenericListItemLongerThanItsLengthFieldIsLeftOut)
{
    // A GenericList item's length is 16 bits; a longer one is not written with a cut length.
    const QByteArray cdxml = "<CDXML><page id=\"1\"><fragment id=\"2\"><n id=\"3\" GenericList=\"R " +
                             QByteArray(70000, 'x') + "\"/></fragment></page></CDXML>";
    const Result<QByteArray> cdx = chem::cdxmlToCdx(cdxml);
    ASSERT_TRUE(cdx) << cdx.reason();
    const Result<QByteArray> back = chem::cdxToCdxml(*cdx);
    ASSERT_TRUE(back) << back.reason();
    // The overlong list is dropped whole, so it cannot return in the CDXML.
    EXPECT_FALSE(back->contains("GenericList"));
}
