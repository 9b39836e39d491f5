/*
 * Converts binary CDX to CDXML and back so that a file taken through both comes back byte for
 * byte. cdxToCdxml reads the bytes with readCdx into a flat list of items in which each object
 * records the index after its contents. CdxmlWriter then walks that list, decoding each property
 * and encoding the result straight back to choose between its standard form and a carrier.
 * cdxmlToCdx parses the XML, and CdxmlReader turns each object element into a Node, encoding its
 * attributes into properties as it opens and collecting style runs, tables and represents as child
 * forms, then writes the nodes in CDX_Sequence order. Both directions look up the document's font
 * table first, since the character sets of style runs depend on it.
 */
#include "chem/cdx_codec.h"

#include "chem/cdx_tags.h"
#include "chem/cdxml_tree.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

// CDX is a tree of tagged items: objects (tag with bit 15 set, a 32-bit id, items, 00 00) and properties
// (tag, 16-bit length or FF FF and a 32-bit length, data). CDXML writes objects as elements and properties as
// attributes or, for a few, as child elements. Every property is written in its CDXML form and read back at
// once; where that does not give the same bytes (integers stored in other widths, style runs in attribute
// strings, characters XML cannot hold, duplicates, tags the table does not know), the element also gets a
// carrier attribute CDX_xxxx with the exact bytes in hexadecimal, which wins over the standard form when
// reading. Objects the table does not know become CDX_xxxx elements. Where properties and child elements do
// not come in the order CDXML implies (attributes first), CDX_Sequence lists the alternating counts of
// properties and children. Characters that a text's character sets cannot hold go to CDX as '?' plus a UTF-8
// copy of the text (0x0709) after it; the style runs take them back from the copy, which then needs no
// carrier when it is the copy the runs give.

namespace chem {
namespace {

using cdx::PropertyInfo;
using cdx::Type;

// Object nesting accepted in either direction, the document included; deeper input is refused.
constexpr int maxDepth = 128;

constexpr char signature[] = "VjCD0100";
constexpr char byteOrder[] = "\x04\x03\x02\x01";
// 8 + 4 + 10 = 22 bytes precede the document's tag, which readCdx looks for at offset 22, with the
// id at 24.
constexpr int bodyOffset = 28; // signature, byte order, ten reserved bytes, the document's tag and id

constexpr std::uint16_t documentTag = 0x8000;
constexpr std::uint16_t geometryTag = 0x801B;
constexpr std::uint16_t constraintTag = 0x801C;
constexpr std::uint16_t objectTagTag = 0x8011;
constexpr std::uint16_t bracketedGroupTag = 0x8017;
constexpr std::uint16_t chemicalPropertyTag = 0x8020;
constexpr std::uint16_t nameTag = 0x0008;
constexpr std::uint16_t fontTableTag = 0x0100;
constexpr std::uint16_t colorTag = 0x0301;
constexpr std::uint16_t textTag = 0x0700;
constexpr std::uint16_t utf8TextTag = 0x0709;
constexpr std::uint16_t labelStyleTag = 0x080A;
constexpr std::uint16_t captionStyleTag = 0x080B;
constexpr std::uint16_t bracketUsageTag = 0x0A24;
constexpr std::uint16_t rxnAutonumberStyleTag = 0x0C09;
constexpr std::uint16_t tagTypeTag = 0x0D00;

constexpr char sequenceName[] = "CDX_Sequence";
constexpr char header[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r"
                          "<!DOCTYPE CDXML SYSTEM \"http://www.cambridgesoft.com/xml/cdxml.dtd\" >\r";

// Little-endian: the bytes 34 12 give 0x1234.
std::uint16_t get16(const char* p)
{
    return std::uint16_t(std::uint8_t(p[0]) | std::uint8_t(p[1]) << 8);
}

std::uint32_t get32(const char* p)
{
    return std::uint32_t(get16(p)) | std::uint32_t(get16(p + 2)) << 16;
}

std::int32_t getInt32(const char* p)
{
    return std::int32_t(get32(p));
}

bool isIntegerSize(qsizetype size)
{
    return size == 1 || size == 2 || size == 4;
}

// The integer of 1, 2 or 4 little-endian bytes.
std::int64_t getInteger(QByteArrayView d, bool isSigned)
{
    switch (d.size()) {
    case 1:
        return isSigned ? std::int64_t(std::int8_t(d[0])) : std::int64_t(std::uint8_t(d[0]));
    case 2:
        return isSigned ? std::int64_t(std::int16_t(get16(d.data()))) : std::int64_t(get16(d.data()));
    // Callers check the size first, so the default case is the 4-byte one.
    default:
        return isSigned ? std::int64_t(getInt32(d.data())) : std::int64_t(get32(d.data()));
    }
}

void put16(QByteArray& out, std::uint16_t v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, std::uint32_t v)
{
    put16(out, std::uint16_t(v & 0xFFFF));
    put16(out, std::uint16_t(v >> 16));
}

void putInteger(QByteArray& out, std::int64_t v, int width)
{
    // Two's-complement bytes, lowest first: −1 at width 2 gives FF FF.
    for (int i = 0; i < width; ++i)
        out.append(char((std::uint64_t(v) >> (8 * i)) & 0xFF));
}

void putProperty(QByteArray& out, std::uint16_t tag, QByteArrayView data)
{
    put16(out, tag);
    // The short form holds up to 0xFFFE bytes; FF FF in the 16-bit slot marks a 32-bit length, so
    // a property of exactly 0xFFFF bytes needs the long form as well.
    if (data.size() < 0xFFFF) {
        put16(out, std::uint16_t(data.size()));
    } else {
        put16(out, 0xFFFF);
        put32(out, std::uint32_t(data.size()));
    }
    out.append(data);
}

// Windows1252 is also what text falls back to wherever no font says otherwise.
enum class Charset { Windows1252, MacRoman, Utf8, Latin1 };

// Windows code page 1252 from 0x80 to 0x9F; its five unassigned bytes stand for the C1 controls of the same
// value.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Mac OS Roman from 0x80 to 0xFF.
constexpr char16_t macRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// The decoding of a font-table character set code. Codes without a table of their own map bytes to the code
// points of the same value, which keeps every byte through a round trip.
Charset charsetOf(int code)
{
    switch (code) {
    case 1252:
        return Charset::Windows1252;
    case 10000:
        return Charset::MacRoman;
    case 65001:
        return Charset::Utf8;
    default:
        return Charset::Latin1;
    }
}

char16_t highChar(Charset charset, std::uint8_t byte)
{
    // Called only for bytes from 0x80 up, so the subtractions stay inside the tables.
    if (charset == Charset::MacRoman)
        return macRomanHigh[byte - 0x80];
    if (charset == Charset::Windows1252 && byte < 0xA0)
        return windows1252High[byte - 0x80];
    // Windows-1252 from 0xA0 up, and the byte-per-code-point default, give the byte's own value.
    return byte;
}

QString decodeText(QByteArrayView bytes, Charset charset)
{
    if (charset == Charset::Utf8)
        return xml::utf8Text(bytes);
    // One character per byte, so the text has exactly the input's length.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* p = out.data();
    for (const char c : bytes) {
        const auto byte = std::uint8_t(c);
        *p++ = QChar(byte < 0x80 ? char16_t(byte) : highChar(charset, byte));
    }
    return out;
}

// Characters the character set has no byte for become '?'; false when there were any.
bool encodeText(QByteArray& out, QStringView text, Charset charset)
{
    if (charset == Charset::Utf8) {
        out.append(text.toUtf8());
        return true;
    }
    bool held = true;
    // Each UTF-16 unit is written as one byte, so a character outside the basic plane becomes two
    // '?'.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        char byte = '?';
        if (u < 0x80) {
            byte = char(u);
        } else {
            // A linear search over the 128 high bytes; the first byte that decodes to u is used.
            for (int b = 0x80; b < 0x100; ++b)
                if (highChar(charset, std::uint8_t(b)) == u) {
                    byte = char(b);
                    break;
                }
            // held goes false on the first character lost and stays false.
            held = held && byte != '?';
        }
        out.append(byte);
    }
    return held;
}

// The text without the characters XML cannot hold.
QString xmlCharacters(QString text)
{
    qsizetype kept = 0;
    // Counting first lets text with nothing to drop return without building a copy.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (xml::holdsXmlCharacter(text, i))
            kept++;
    if (kept == text.size())
        return text;
    QString out;
    out.reserve(kept);
    for (qsizetype i = 0; i < text.size(); ++i)
        if (xml::holdsXmlCharacter(text, i))
            out.append(text.at(i));
    return out;
}

// `v` with `decimals` digits after the point, trailing zeros dropped.
QByteArrayView fixed(char (&buffer)[64], double v, int decimals)
{
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    const char* end = result.ptr;
    if (decimals > 0) {
        // Trailing zeros are dropped only when there is a decimal point: 1.50000 gives "1.5" and
        // 2.000 gives "2".
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    // A negative value that rounds to zero, such as −0.001 at 2 decimals ("-0.00" stripped to
    // "-0"), is written "0".
    if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0')
        return QByteArrayView("0");
    return QByteArrayView(buffer, end - buffer);
}

bool parseDouble(QByteArrayView token, double& v)
{
    const char* begin = token.data();
    const char* end = begin + token.size();
    // A leading '+' is accepted by skipping it; a lone "+" still fails because nothing remains
    // after it.
    if (begin != end && *begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, v);
    // The whole token must be the number: "1.5x" fails.
    return result.ec == std::errc() && result.ptr == end && begin != end;
}

// x in units of 1 / scale. Coordinates (1/65536 point) and tenths truncate toward zero, as ChemDraw converts
// them; other fractions round to the nearest unit.
double toUnits(double x, double scale)
{
    const double scaled = x * scale;
    // The small nudge keeps rounding error from truncating a whole unit away: a product of
    // 2.9999999996 counts as 3, not 2.
    if (scale == 65536 || scale == 10)
        return std::trunc(scaled + (scaled < 0 ? -1e-6 : 1e-6));
    return std::round(scaled);
}

// The shortest decimal of value / scale that reads back as value.
void appendScaled(QByteArray& out, std::int64_t value, double scale)
{
    const double v = double(value) / scale;
    char buffer[64];
    const auto readsBack = [&](QByteArrayView text) {
        double back = 0;
        return parseDouble(text, back) && toUnits(back, scale) == double(value);
    };
    // Fewest decimals first: 98304 at scale 65536 is 1.5, and after "2" fails to read back as
    // 98304, "1.5" is written.
    for (int decimals = 0; decimals <= 10; ++decimals) {
        // The nearest decimal, and for truncating units the next one away from zero.
        static constexpr double powers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
        const double step = powers[decimals];
        // Under truncating scales the nearest decimal can lie just below v and read back one unit
        // short, so the decimal rounded away from zero is tried too.
        for (const double candidate : {v, std::copysign(std::ceil(std::abs(v) * step) / step, v)}) {
            const QByteArrayView text = fixed(buffer, candidate, decimals);
            if (readsBack(text)) {
                out.append(text);
                return;
            }
        }
    }
    // When no decimal of up to ten places reads back, the shortest round-trip form of the double
    // is written.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, result.ptr - buffer);
}

void appendInteger(QByteArray& out, std::int64_t v)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, result.ptr - buffer);
}

void appendDouble(QByteArray& out, double v)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, result.ptr - buffer);
}

// Splits text at XML white space.
class Tokens {
public:
    explicit Tokens(QByteArrayView text) : rest_(text) {}
    bool next(QByteArrayView& token)
    {
        // Leading white space is skipped; false means only white space was left.
        qsizetype i = 0;
        while (i < rest_.size() && isSpace(rest_[i]))
            ++i;
        qsizetype j = i;
        while (j < rest_.size() && !isSpace(rest_[j]))
            ++j;
        token = rest_.sliced(i, j - i);
        rest_ = rest_.sliced(j);
        return !token.isEmpty();
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    QByteArrayView rest_;
};

bool parseInteger(QByteArrayView token, std::int64_t low, std::int64_t high, std::int64_t& v)
{
    double d = 0;
    // Integers are read as doubles, so "3.0" and "1e2" pass while "3.5" fails, and the range is
    // checked before the conversion.
    if (!parseDouble(token, d) || !std::isfinite(d) || d != std::floor(d) || d < double(low) ||
        d > double(high))
        return false;
    v = std::int64_t(d);
    return true;
}

// A number in units of 1 / scale, as an integer of the given range.
bool parseScaled(QByteArrayView token, double scale, std::int64_t low, std::int64_t high, std::int64_t& v)
{
    double d = 0;
    if (!parseDouble(token, d) || !std::isfinite(d))
        return false;
    // The value is converted to units before the range check, so the limits are in units: "0.5" at
    // scale 20 is 10.
    const double units = toUnits(d, scale);
    if (units < double(low) || units > double(high))
        return false;
    v = std::int64_t(units);
    return true;
}

// Exactly `count` scaled INT32 numbers.
bool parseCoordinates(QByteArrayView text, int count, std::int64_t* out)
{
    Tokens tokens(text);
    QByteArrayView token;
    for (int i = 0; i < count; ++i)
        if (!tokens.next(token) || !parseScaled(token, 65536, INT32_MIN, INT32_MAX, out[i]))
            return false;
    // Extra tokens after the expected numbers fail the read.
    return !tokens.next(token);
}

void appendHex(QByteArray& out, QByteArrayView data)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const qsizetype start = out.size();
    // The output grows once, by two upper-case digits per byte.
    out.resize(start + 2 * data.size());
    char* p = out.data() + start;
    for (const char c : data) {
        *p++ = digits[std::uint8_t(c) >> 4];
        *p++ = digits[std::uint8_t(c) & 0xF];
    }
}

bool parseHex(QByteArrayView text, QByteArray& out)
{
    // An odd number of digits cannot make whole bytes.
    if (text.size() % 2)
        return false;
    const auto nibble = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    out.reserve(out.size() + text.size() / 2);
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int high = nibble(text[i]);
        const int low = nibble(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out.append(char(high << 4 | low));
    }
    return true;
}

struct Attribute {
    QByteArray name;
    QByteArray value; // UTF-8
};

// One child element of a property written as elements: a font, a colour, a represent or a style run.
struct Element {
    std::vector<Attribute> attributes;
    // Only a style run keeps characters; the other elements carry attributes alone.
    QString text; // style runs only
};

struct Property {
    // The raw CDX data, kept with the tag it goes under.
    std::uint16_t tag;
    QByteArray data;
};

struct Font {
    // A font-table entry's id and character set code, as stored.
    std::uint16_t id;
    std::uint16_t charset;
};
using Fonts = std::vector<Font>;

// What a value's reading depends on besides its bytes.
struct Scope {
    std::uint16_t object = 0; // tag of the object holding the property
    int tagType = -1;         // the object's TagType, -1 when it has none
    // Without fonts, every run is read as Windows-1252.
    const Fonts* fonts = nullptr;
};

QByteArrayView attributeValue(const std::vector<Attribute>& attributes, QByteArrayView name, bool& found)
{
    for (const Attribute& a : attributes)
        if (a.name == name) {
            found = true;
            return a.value;
        }
    found = false;
    return {};
}

Charset charsetOfFont(const Scope& scope, std::uint16_t font)
{
    // A font the table does not list, or no table at all, gives Windows-1252.
    if (scope.fonts)
        for (const Font& f : *scope.fonts)
            if (f.id == font)
                return charsetOf(f.charset);
    return Charset::Windows1252;
}

// Calls f(id, character set, name) for each font of a font table's bytes (platform, count, then id, character
// set, name length and name per font); false when the bytes end inside the table.
template <typename F> bool forEachFont(QByteArrayView d, F f)
{
    if (d.size() < 4)
        return false;
    // The first two bytes are skipped and the count is read at offset 2.
    qsizetype at = 4;
    for (int i = 0; i < get16(d.data() + 2); ++i) {
        // Each font's six-byte header and its name must lie inside the data before anything is
        // read from them.
        if (at + 6 > d.size() || at + 6 + get16(d.data() + at + 4) > d.size())
            return false;
        const std::uint16_t length = get16(d.data() + at + 4);
        f(get16(d.data() + at), get16(d.data() + at + 2), d.sliced(at + 6, length));
        at += 6 + length;
    }
    return true;
}

Fonts parseFonts(QByteArrayView d)
{
    Fonts fonts;
    // The false return is ignored, so the fonts read before a table that ends early are kept.
    forEachFont(d, [&](std::uint16_t id, std::uint16_t charset, QByteArrayView) {
        fonts.push_back({id, charset});
    });
    return fonts;
}

bool isSignedType(Type type)
{
    return type == Type::Int8 || type == Type::Int16 || type == Type::Int32;
}

// Names of objects and chemical properties are plain characters in real files, not style-run strings.
Type typeIn(const PropertyInfo& info, std::uint16_t object)
{
    // Only the name property of these four object kinds is read as plain characters; every other
    // property keeps its table type.
    if (info.tag == nameTag && (object == objectTagTag || object == chemicalPropertyTag ||
                                object == geometryTag || object == constraintTag))
        return Type::PlainString;
    return info.type;
}

// Bytes an integer property is written with; colour indexes of objects take four bytes as in ChemDraw's
// files.
int integerWidth(Type type, std::uint16_t tag, std::uint16_t object)
{
    // CDXML text carries no width, so encoding picks it here; decoding uses the data's own size,
    // and a mismatch makes the property fail to read back, so it goes to a carrier.
    if (tag == colorTag && object != documentTag)
        return 4;
    if (tag == bracketUsageTag && object == bracketedGroupTag)
        return 2;
    if (tag == rxnAutonumberStyleTag)
        return 1;
    switch (type) {
    case Type::Int8:
    case Type::UInt8:
        return 1;
    case Type::Int16:
    case Type::UInt16:
        return 2;
    default:
        return 4;
    }
}

std::int64_t masked(std::int64_t v, int width)
{
    // Keeps only the value's low bytes: −1 at width 1 gives 0xFF, so signed and unsigned entries
    // compare alike.
    return width >= 8 ? v : v & ((std::int64_t(1) << (8 * width)) - 1);
}

// Names a value by its table; false when the value's name reads back as another value, or a bit has no name.
bool decodeEnumeration(const cdx::Enumeration& e, std::int64_t v, int width, QByteArray& text)
{
    const std::int64_t m = masked(v, width);
    for (const auto& entry : e.entries)
        if (masked(entry.first, width) == m) {
            // When an earlier entry has the same name but another value, that name would encode
            // back to the earlier value, so this value is refused and goes to a carrier.
            const auto first = std::find_if(e.entries.begin(), e.entries.end(),
                                            [&](const auto& other) { return other.second == entry.second; });
            if (masked(first->first, width) != m)
                return false;
            text.append(entry.second);
            return true;
        }
    // A value outside a plain enumeration is written as its number.
    if (!e.bitmask) {
        appendInteger(text, v);
        return true;
    }
    // A zero bitmask with no entry of its own has no names to write.
    if (m == 0)
        return false;
    // Every set bit needs a name; the names are joined by spaces, lowest bit first.
    for (int bit = 0; bit < 8 * width; ++bit) {
        const std::int64_t flag = std::int64_t(1) << bit;
        if (!(m & flag))
            continue;
        const auto it = std::find_if(e.entries.begin(), e.entries.end(),
                                     [&](const auto& entry) { return masked(entry.first, width) == flag; });
        if (it == e.entries.end())
            return false;
        if (text.size())
            text.append(' ');
        text.append(it->second);
    }
    return true;
}

bool encodeEnumeration(const cdx::Enumeration& e, QByteArrayView text, int width, bool isSigned,
                       std::int64_t& v)
{
    // Names match exactly, else regardless of case ("poster" for "Poster").
    const auto named = [&](QByteArrayView name, std::int64_t& value) {
        // Two passes, so that an exact name wins over one that only matches when case is ignored.
        for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
            for (const auto& entry : e.entries)
                if (QByteArrayView(entry.second).compare(name, cs) == 0) {
                    value = masked(entry.first, width);
                    return true;
                }
        return false;
    };
    if (!e.bitmask) {
        if (named(text, v))
            return true;
        // The range follows the width: at width 1, signed values run from −128 to 127 and unsigned
        // ones from 0 to 255.
        const int bits = 8 * width;
        return isSigned ? parseInteger(text, -(std::int64_t(1) << (bits - 1)),
                                       (std::int64_t(1) << (bits - 1)) - 1, v)
                        : parseInteger(text, 0, (std::int64_t(1) << bits) - 1, v);
    }
    Tokens tokens(text);
    QByteArrayView token;
    bool any = false;
    // The flags are ORed together, and text without any token fails.
    v = 0;
    while (tokens.next(token)) {
        std::int64_t flag = 0;
        if (!named(token, flag))
            return false;
        v |= flag;
        any = true;
    }
    return any;
}

const char* booleanText(bool yes)
{
    return yes ? "yes" : "no";
}

// "yes" or "no" (also "true" and "false").
bool parseBoolean(QByteArrayView text, bool& yes)
{
    // yes is set even for text that is neither, but the return value is then false.
    yes = text == "yes" || text == "true";
    return yes || text == "no" || text == "false";
}

// An object tag's value by its TagType: Double, Long, or characters for String and Unknown.
Type tagValueType(const Scope& scope)
{
    // A TagType other than 1 or 2, or none at all, reads the value as characters.
    return scope.tagType == 1 ? Type::Float64 : scope.tagType == 2 ? Type::Int32 : Type::PlainString;
}

// The CDXML text of a property written as one attribute; false when its bytes have none.
bool decodeValue(Type type, const PropertyInfo& info, QByteArrayView d, const Scope& scope, QByteArray& text)
{
    const qsizetype size = d.size();
    const char* p = d.data();
    switch (type) {
    case Type::Int8:
    case Type::UInt8:
    case Type::Int16:
    case Type::UInt16:
    case Type::Int32:
    case Type::UInt32: {
        if (!isIntegerSize(size))
            return false;
        // The width is the data's own size, while signedness comes from the table type.
        const std::int64_t v = getInteger(d, isSignedType(type));
        if (const cdx::Enumeration* e = cdx::enumeration(info.tag))
            return decodeEnumeration(*e, v, int(size), text);
        appendInteger(text, v);
        return true;
    }
    case Type::Float64: {
        if (size != 8)
            return false;
        double v = 0;
        // The eight bytes are copied into the double as they stand.
        std::memcpy(&v, p, 8);
        appendDouble(text, v);
        return true;
    }
    case Type::Coordinate:
    case Type::Degrees:
        if (size != 4)
            return false;
        // Coordinates are in 1/65536 point, so 65536 is written "1".
        appendScaled(text, getInt32(p), 65536);
        return true;
    case Type::Point2D:
        if (size != 8)
            return false;
        // Stored y before x, written x then y.
        appendScaled(text, getInt32(p + 4), 65536);
        text.append(' ');
        appendScaled(text, getInt32(p), 65536);
        return true;
    case Type::Point3D:
    case Type::Rectangle: {
        static constexpr int point[] = {0, 4, 8};
        // Stored top, left, bottom, right; written left, top, right, bottom.
        static constexpr int rectangle[] = {4, 0, 12, 8}; // left, top, right, bottom
        const int count = type == Type::Point3D ? 3 : 4;
        if (size != 4 * count)
            return false;
        for (int i = 0; i < count; ++i) {
            if (i)
                text.append(' ');
            appendScaled(text, getInt32(p + (type == Type::Point3D ? point[i] : rectangle[i])), 65536);
        }
        return true;
    }
    case Type::Boolean:
    case Type::BooleanImplied:
        if (size > 1)
            return false;
        // An empty property means yes, as an implied boolean does.
        text.append(booleanText(size == 0 || p[0] != 0));
        return true;
    case Type::ObjectIdArray:
        if (size % 4)
            return false;
        for (qsizetype i = 0; i < size; i += 4) {
            if (i)
                text.append(' ');
            appendInteger(text, get32(p + i));
        }
        return true;
    case Type::ObjectIdArrayWithCounts:
    case Type::Int16ListWithCounts:
    case Type::CurvePoints:
    case Type::CurvePoints3D: {
        const int unit = type == Type::ObjectIdArrayWithCounts ? 4
                         : type == Type::Int16ListWithCounts   ? 2
                         : type == Type::CurvePoints           ? 8
                                                               : 12;
        // The 16-bit count must account for every byte: three CurvePoints take 2 + 3 × 8 = 26.
        if (size < 2 || size != 2 + qsizetype(unit) * get16(p))
            return false;
        for (qsizetype i = 2; i < size; i += unit) {
            if (i > 2)
                text.append(' ');
            if (type == Type::ObjectIdArrayWithCounts) {
                appendInteger(text, get32(p + i));
            } else if (type == Type::Int16ListWithCounts) {
                appendInteger(text, get16(p + i));
            } else if (type == Type::CurvePoints) {
                appendScaled(text, getInt32(p + i + 4), 65536);
                text.append(' ');
                appendScaled(text, getInt32(p + i), 65536);
            } else {
                for (int k = 0; k < 3; ++k) {
                    if (k)
                        text.append(' ');
                    appendScaled(text, getInt32(p + i + 4 * k), 65536);
                }
            }
        }
        return true;
    }
    case Type::ElementList: {
        if (size < 2)
            return false;
        // A negative count marks a negated list: count −2 with elements 6 and 7 is written "NOT 6
        // 7".
        const int count = std::int16_t(get16(p));
        if (size != 2 + 2 * qsizetype(std::abs(count)))
            return false;
        if (count < 0)
            text.append("NOT");
        for (qsizetype i = 2; i < size; i += 2) {
            if (i > 2 || count < 0)
                text.append(' ');
            appendInteger(text, get16(p + i));
        }
        return true;
    }
    case Type::GenericList: {
        if (size < 2)
            return false;
        const int count = std::int16_t(get16(p));
        if (count < 0)
            text.append("NOT");
        qsizetype at = 2;
        for (int i = 0; i < std::abs(count); ++i) {
            if (at + 2 > size || at + 2 + get16(p + at) > size)
                return false;
            const std::uint16_t length = get16(p + at);
            if (i || count < 0)
                text.append(' ');
            text.append(xmlCharacters(decodeText(d.sliced(at + 2, length), Charset::Windows1252)).toUtf8());
            at += 2 + length;
        }
        // Bytes left over after the last item mean the data does not read.
        return at == size;
    }
    case Type::String:
        // Ten bytes per style run follow the count; they are skipped, and only the characters are
        // written.
        if (size < 2 || size < 2 + 10 * qsizetype(get16(p)))
            return false;
        text.append(xmlCharacters(decodeText(d.sliced(2 + 10 * get16(p)), Charset::Windows1252)).toUtf8());
        return true;
    case Type::PlainString:
        text.append(xmlCharacters(decodeText(d, Charset::Windows1252)).toUtf8());
        return true;
    case Type::Date:
        if (size != 14)
            return false;
        for (int i = 0; i < 7; ++i) {
            if (i)
                text.append(' ');
            // Seven signed 16-bit fields, in stored order.
            appendInteger(text, std::int16_t(get16(p + 2 * i)));
        }
        return true;
    case Type::Hex:
        appendHex(text, d);
        return true;
    case Type::Base64:
        text.append(d.toByteArray().toBase64());
        return true;
    case Type::Tenths:
    case Type::Twentieths:
        if (!isIntegerSize(size))
            return false;
        // Tenths and twentieths of a point: 250 twentieths is written "12.5".
        appendScaled(text, getInteger(d, true), type == Type::Tenths ? 10 : 20);
        return true;
    case Type::Alpha:
        if (size != 2)
            return false;
        // Full scale, 65535, is written "1".
        appendScaled(text, get16(p), 65535);
        return true;
    case Type::Charge:
        // Four bytes hold the charge in units of 1/16777216; narrower data is a whole charge.
        if (size == 4)
            appendScaled(text, getInt32(p), 16777216);
        else if (isIntegerSize(size))
            appendInteger(text, getInteger(d, true));
        else
            return false;
        return true;
    case Type::LineHeight:
    case Type::LabelLineHeight:
        if (size == 4 && type == Type::LineHeight) {
            appendScaled(text, getInt32(p), 65536);
            return true;
        }
        if (size != 2)
            return false;
        // 0 and 1 are written as the words "variable" and "auto"; larger values are twentieths.
        if (get16(p) < 2)
            text.append(get16(p) ? "auto" : "variable");
        else
            appendScaled(text, type == Type::LineHeight ? get16(p) : std::int16_t(get16(p)), 20);
        return true;
    case Type::WordWrapWidth:
        // Two bytes are a whole number and four a coordinate.
        if (size == 2)
            appendInteger(text, std::int16_t(get16(p)));
        else if (size == 4)
            appendScaled(text, getInt32(p), 65536);
        else
            return false;
        return true;
    case Type::TagValue:
        // The object's TagType picks the type, and the same decoding runs again with it.
        return decodeValue(tagValueType(scope), info, d, scope, text);
    default:
        return false;
    }
}

// The bytes of a property from its one CDXML attribute; false when the text does not read.
bool encodeValue(Type type, const PropertyInfo& info, QByteArrayView text, const Scope& scope, QByteArray& d)
{
    Tokens tokens(text);
    QByteArrayView token;
    std::int64_t v = 0;
    switch (type) {
    case Type::Int8:
    case Type::UInt8:
    case Type::Int16:
    case Type::UInt16:
    case Type::Int32:
    case Type::UInt32: {
        // The width comes from integerWidth, since the text does not say how many bytes the value
        // had.
        const int width = integerWidth(type, info.tag, scope.object);
        const bool isSigned = isSignedType(type);
        if (const cdx::Enumeration* e = cdx::enumeration(info.tag)) {
            if (!encodeEnumeration(*e, text, width, isSigned, v))
                return false;
        } else {
            const int bits = 8 * width;
            const bool ok = isSigned ? parseInteger(text, -(std::int64_t(1) << (bits - 1)),
                                                    (std::int64_t(1) << (bits - 1)) - 1, v)
                                     : parseInteger(text, 0, (std::int64_t(1) << bits) - 1, v);
            if (!ok)
                return false;
        }
        // Signed values go in as two's complement of the chosen width.
        putInteger(d, v, width);
        return true;
    }
    case Type::Float64: {
        double x = 0;
        if (!parseDouble(text, x))
            return false;
        char bytes[8];
        std::memcpy(bytes, &x, 8);
        d.append(bytes, 8);
        return true;
    }
    case Type::Coordinate:
    case Type::Degrees:
        if (!parseCoordinates(text, 1, &v))
            return false;
        put32(d, std::uint32_t(v));
        return true;
    case Type::Point2D: {
        std::int64_t xy[2];
        if (!parseCoordinates(text, 2, xy))
            return false;
        // Text x y is stored as y, then x.
        put32(d, std::uint32_t(xy[1]));
        put32(d, std::uint32_t(xy[0]));
        return true;
    }
    case Type::Point3D: {
        std::int64_t xyz[3];
        if (!parseCoordinates(text, 3, xyz))
            return false;
        for (const std::int64_t c : xyz)
            put32(d, std::uint32_t(c));
        return true;
    }
    case Type::Rectangle: {
        std::int64_t ltrb[4];
        if (!parseCoordinates(text, 4, ltrb))
            return false;
        // Text left top right bottom is stored as top, left, bottom, right.
        for (const int i : {1, 0, 3, 2})
            put32(d, std::uint32_t(ltrb[i]));
        return true;
    }
    case Type::Boolean:
    case Type::BooleanImplied: {
        bool yes = false;
        if (!parseBoolean(text, yes))
            return false;
        // An implied boolean writes nothing for yes, which decodes back as yes; no, and any plain
        // boolean, take one byte.
        if (!yes || type == Type::Boolean)
            d.append(char(yes ? 1 : 0));
        return true;
    }
    case Type::ObjectIdArray:
    case Type::ObjectIdArrayWithCounts:
    case Type::Int16ListWithCounts: {
        const bool ids = type != Type::Int16ListWithCounts;
        const bool counted = type != Type::ObjectIdArray;
        QByteArray values;
        int count = 0;
        while (tokens.next(token)) {
            // Each value must fit its width, and at most 0xFFFF values are taken because the count
            // field is 16 bits.
            if (!parseInteger(token, 0, ids ? 0xFFFFFFFF : 0xFFFF, v) || ++count > 0xFFFF)
                return false;
            ids ? put32(values, std::uint32_t(v)) : put16(values, std::uint16_t(v));
        }
        if (counted)
            put16(d, std::uint16_t(count));
        d.append(values);
        return true;
    }
    case Type::ElementList:
    case Type::GenericList: {
        QByteArray values;
        int count = 0;
        bool negated = false;
        while (tokens.next(token)) {
            // "NOT" is read as the mark only as the first token; anywhere else it is an item.
            if (count == 0 && !negated && token == "NOT") {
                negated = true;
                continue;
            }
            // The count is signed so that it can carry the NOT mark, which allows at most 0x7FFF
            // items.
            if (++count > 0x7FFF)
                return false;
            if (type == Type::ElementList) {
                if (!parseInteger(token, 0, 0xFFFF, v))
                    return false;
                put16(values, std::uint16_t(v));
            } else {
                QByteArray item;
                encodeText(item, xml::utf8Text(token), Charset::Windows1252);
                if (item.size() > 0xFFFF)
                    return false;
                put16(values, std::uint16_t(item.size()));
                values.append(item);
            }
        }
        // A negated list stores its count negated: "NOT 6 7" stores −2.
        put16(d, std::uint16_t(negated ? -count : count));
        d.append(values);
        return true;
    }
    case Type::CurvePoints:
    case Type::CurvePoints3D: {
        const int dimensions = type == Type::CurvePoints ? 2 : 3;
        QByteArray values;
        int count = 0;
        std::int64_t point[3];
        int filled = 0;
        while (tokens.next(token)) {
            if (!parseScaled(token, 65536, INT32_MIN, INT32_MAX, point[filled]))
                return false;
            // Numbers gather into points, one per dimension, and each full point is stored.
            if (++filled < dimensions)
                continue;
            filled = 0;
            if (++count > 0xFFFF)
                return false;
            if (dimensions == 2) {
                put32(values, std::uint32_t(point[1]));
                put32(values, std::uint32_t(point[0]));
            } else {
                for (const std::int64_t c : point)
                    put32(values, std::uint32_t(c));
            }
        }
        // Trailing numbers that do not fill a point fail the read.
        if (filled)
            return false;
        put16(d, std::uint16_t(count));
        d.append(values);
        return true;
    }
    case Type::String:
        // Written as a string with no style runs: a count of 0, then the characters.
        put16(d, 0);
        encodeText(d, xml::utf8Text(text), Charset::Windows1252);
        return true;
    case Type::PlainString:
        encodeText(d, xml::utf8Text(text), Charset::Windows1252);
        return true;
    case Type::Date:
        for (int i = 0; i < 7; ++i) {
            if (!tokens.next(token) || !parseInteger(token, INT16_MIN, INT16_MAX, v))
                return false;
            put16(d, std::uint16_t(v));
        }
        return !tokens.next(token);
    case Type::Hex:
        return parseHex(text, d);
    case Type::Base64: {
        QByteArray digits;
        for (Tokens lines(text); lines.next(token);)
            digits.append(token);
        const auto decoded = QByteArray::fromBase64Encoding(digits, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return false;
        d.append(*decoded);
        return true;
    }
    case Type::Tenths:
    case Type::Twentieths:
        if (!parseScaled(text, type == Type::Tenths ? 10 : 20, INT16_MIN, INT16_MAX, v))
            return false;
        put16(d, std::uint16_t(v));
        return true;
    case Type::Alpha:
        if (!parseScaled(text, 65535, 0, 0xFFFF, v))
            return false;
        put16(d, std::uint16_t(v));
        return true;
    case Type::Charge:
        // A whole charge within int8 takes one byte ("2"); anything else takes the four-byte form,
        // so "0.5" stores 8388608.
        if (parseInteger(text, INT8_MIN, INT8_MAX, v)) {
            d.append(char(v));
            return true;
        }
        if (!parseScaled(text, 16777216, INT32_MIN, INT32_MAX, v))
            return false;
        put32(d, std::uint32_t(v));
        return true;
    case Type::LineHeight:
    case Type::LabelLineHeight:
        if (text == "auto" || text == "variable") {
            put16(d, text == "auto" ? 1 : 0);
            return true;
        }
        // Twentieths are used only when the text is exactly a number of them ("12.5" gives 250),
        // and the lower bound 2 keeps clear of the codes for "variable" and "auto"; a label line
        // height is rounded instead.
        if (parseScaled(text, 20, 2, type == Type::LineHeight ? 0xFFFF : INT16_MAX, v)) {
            double x = 0;
            parseDouble(text, x);
            if (type == Type::LabelLineHeight || double(v) == x * 20) {
                put16(d, std::uint16_t(v));
                return true;
            }
        }
        // Any other line height takes the four-byte coordinate form, as "12.53" does.
        if (type == Type::LabelLineHeight || !parseCoordinates(text, 1, &v))
            return false;
        put32(d, std::uint32_t(v));
        return true;
    case Type::WordWrapWidth:
        // A whole number within int16 takes two bytes; anything else takes the four-byte
        // coordinate form.
        if (parseInteger(text, INT16_MIN, INT16_MAX, v)) {
            put16(d, std::uint16_t(v));
            return true;
        }
        if (!parseCoordinates(text, 1, &v))
            return false;
        put32(d, std::uint32_t(v));
        return true;
    case Type::TagValue:
        // As in decoding, the TagType picks the type for a second pass.
        return encodeValue(tagValueType(scope), info, text, scope, d);
    default:
        return false;
    }
}

// A label or caption style: one CDX property, four CDXML attributes with the prefix ("Label", "Caption"),
// each also a property of its own.
struct StyleGroup {
    const char* prefix;
    std::uint16_t style;
    std::uint16_t font, size, face, color; // the tags that carry one part each
};
// Each group gives its CDXML prefix, the tag of the whole style, then the tags of its font, size,
// face and colour parts.
constexpr StyleGroup styleGroups[] = {
    {"Label", labelStyleTag, 0x081A, 0x081C, 0x081E, 0x0820},
    {"Caption", captionStyleTag, 0x081B, 0x081D, 0x081F, 0x0821},
};

const StyleGroup* styleGroupOf(std::uint16_t tag)
{
    // Matches the whole style's tag or any part's, so both lead to the same group.
    for (const StyleGroup& g : styleGroups)
        if (tag == g.style || tag == g.font || tag == g.size || tag == g.face || tag == g.color)
            return &g;
    return nullptr;
}

// Whether a carrier attribute replaces the standard attribute of `tag`: a carrier of its own tag does, and
// for a label or caption style part so does a carrier of the whole style. `carriers` sorted.
bool isCarried(const std::vector<std::uint16_t>& carriers, std::uint16_t tag)
{
    const StyleGroup* g = styleGroupOf(tag);
    // A carrier of the whole style sets aside every part's attribute as well.
    return std::binary_search(carriers.begin(), carriers.end(), tag) ||
           (g && std::binary_search(carriers.begin(), carriers.end(), g->style));
}

QByteArray styleAttributeName(const StyleGroup& g, const char* part)
{
    return QByteArray(g.prefix) + part;
}

// Font (id), Size (points; left out when 0), Face (bits; left out when 0) and Color (index; left out when 3).
void decodeFontStyle(const StyleGroup& g, QByteArrayView d, std::vector<Attribute>& out)
{
    // Eight bytes, checked by the caller: font, face, size in twentieths and colour, 16 bits each.
    const char* p = d.data();
    QByteArray font, size, face, color;
    // Font is always written, since the reader joins the parts only when it finds the font.
    appendInteger(font, std::int16_t(get16(p)));
    appendScaled(size, std::int16_t(get16(p + 4)), 20);
    out.push_back({styleAttributeName(g, "Font"), font});
    if (get16(p + 4))
        out.push_back({styleAttributeName(g, "Size"), size});
    if (get16(p + 2)) {
        appendInteger(face, std::int16_t(get16(p + 2)));
        out.push_back({styleAttributeName(g, "Face"), face});
    }
    if (get16(p + 6) != 3) {
        appendInteger(color, std::int16_t(get16(p + 6)));
        out.push_back({styleAttributeName(g, "Color"), color});
    }
}

QByteArray encodeFontStyle(const StyleGroup& g, const std::vector<Attribute>& attributes,
                           const std::vector<std::uint16_t>& carried)
{
    // A part whose own tag is carried, or that is missing or unreadable, takes the fallback, the
    // same default decodeFontStyle leaves out, so leaving a part out changes no byte.
    const auto part = [&](const char* name, bool twentieths, std::int64_t fallback) {
        bool found = false;
        const QByteArrayView text = attributeValue(attributes, styleAttributeName(g, name), found);
        const PropertyInfo* info = cdx::propertyNamed(styleAttributeName(g, name));
        found = found && !(info && isCarried(carried, info->tag));
        std::int64_t v = fallback;
        if (found && !(twentieths ? parseScaled(text, 20, INT16_MIN, INT16_MAX, v)
                                  : parseInteger(text, INT16_MIN, INT16_MAX, v)))
            v = fallback;
        return std::uint16_t(v);
    };
    QByteArray d;
    // Stored in the order font, face, size, colour.
    put16(d, part("Font", false, 0));
    put16(d, part("Face", false, 0));
    put16(d, part("Size", true, 0));
    put16(d, part("Color", false, 3));
    return d;
}

// CDX_xxxx; a repeated tag of one element is CDX_xxxx_2, CDX_xxxx_3 and so on.
QByteArray carrierName(std::uint16_t tag, int occurrence = 1)
{
    // Four upper-case hex digits: tag 0x0700 at its second occurrence gives "CDX_0700_2".
    static constexpr char digits[] = "0123456789ABCDEF";
    QByteArray name("CDX_");
    for (int shift = 12; shift >= 0; shift -= 4)
        name.append(digits[(tag >> shift) & 0xF]);
    if (occurrence > 1)
        name.append('_').append(QByteArray::number(occurrence));
    return name;
}

int carrierTag(QByteArrayView name)
{
    // Accepts "CDX_" with four hex digits, optionally followed by '_' and at least one decimal
    // digit; "CDX_0700_" fails.
    if (name.size() < 8 || !name.startsWith("CDX_") ||
        (name.size() > 8 && (name.size() == 9 || name[8] != '_')))
        return -1;
    for (const char c : name.sliced(std::min<qsizetype>(9, name.size())))
        if (c < '0' || c > '9')
            return -1;
    QByteArray digits;
    if (!parseHex(name.sliced(4, 4), digits))
        return -1;
    // The two parsed bytes make the tag, high byte first as in the name.
    return std::uint8_t(digits[0]) << 8 | std::uint8_t(digits[1]);
}

bool isElementForm(Type type)
{
    // These four types are written as child elements rather than attributes.
    return type == Type::FontTable || type == Type::ColorTable || type == Type::Represents ||
           type == Type::Text;
}

// The tag each element form is written back under.
std::uint16_t formTag(Type type)
{
    switch (type) {
    case Type::FontTable:
        return fontTableTag;
    case Type::ColorTable:
        return 0x0300;
    case Type::Represents:
        return 0x000E;
    default:
        return textTag;
    }
}

QByteArray integerText(std::int64_t v)
{
    QByteArray text;
    appendInteger(text, v);
    return text;
}

QByteArray scaledText(std::int64_t v, double scale)
{
    QByteArray text;
    appendScaled(text, v, scale);
    return text;
}

QByteArray xmlUtf8(QByteArrayView bytes, Charset charset)
{
    return xmlCharacters(decodeText(bytes, charset)).toUtf8();
}

// Style runs of a text: an s element per run (font, size in points, color and face, each left out at its
// default) and, for characters before the first run, an s element without attributes.
bool decodeRuns(QByteArrayView d, const Scope& scope, std::vector<Element>& out)
{
    if (d.size() < 2)
        return false;
    // Each run takes ten bytes after the count: start offset, font, face, size and colour.
    const int count = get16(d.data());
    const qsizetype textStart = 2 + 10 * qsizetype(count);
    if (d.size() < textStart)
        return false;
    const QByteArrayView text = d.sliced(textStart);
    // A run that starts past the text's end or before the run ahead of it starts where that one does, so
    // that every character keeps a run; the text's exact bytes then go to a carrier.
    std::vector<qsizetype> starts;
    for (int i = 0; i < count; ++i) {
        // Starts are clamped to the text and kept non-decreasing, so the slices below never
        // overlap or run past its end.
        const qsizetype start = std::min<qsizetype>(get16(d.data() + 2 + 10 * i), text.size());
        starts.push_back(starts.empty() ? start : std::max(start, starts.back()));
    }
    // Characters before the first run, or all of them when there are no runs, get an s without
    // attributes, which encodeRuns adds to no run.
    if (count == 0 || starts[0] > 0)
        out.push_back(
            {{},
             xmlCharacters(decodeText(text.first(count ? starts[0] : text.size()), Charset::Windows1252))});
    for (int i = 0; i < count; ++i) {
        const char* run = d.data() + 2 + 10 * i;
        const std::uint16_t font = get16(run + 2), face = get16(run + 4), size = get16(run + 6),
                            color = get16(run + 8);
        Element s;
        // Each attribute is left out at its default (font 0xFFFF, size 0, colour 3, face 0), the
        // same fallbacks part16 gives back.
        if (font != 0xFFFF)
            s.attributes.push_back({"font", integerText(font)});
        if (size)
            s.attributes.push_back({"size", scaledText(size, 20)});
        if (color != 3)
            s.attributes.push_back({"color", integerText(color)});
        if (face)
            s.attributes.push_back({"face", integerText(face)});
        const qsizetype end = i + 1 < count ? starts[i + 1] : text.size();
        s.text =
            xmlCharacters(decodeText(text.sliced(starts[i], end - starts[i]), charsetOfFont(scope, font)));
        out.push_back(std::move(s));
    }
    return true;
}

// An unsigned 16-bit attribute of a style run, font, or colour; `fallback` when missing or unreadable.
std::uint16_t part16(const Element& e, QByteArrayView name, double scale, std::uint16_t fallback,
                     bool* found = nullptr)
{
    bool present = false;
    const QByteArrayView text = attributeValue(e.attributes, name, present);
    if (found)
        *found = present;
    std::int64_t v = fallback;
    // Plain numbers also allow −1, which the cast turns into 0xFFFF, so font "-1" reads as 0xFFFF.
    if (present && !parseScaled(text, scale, scale == 1 ? -1 : 0, 0xFFFF, v))
        v = fallback;
    return std::uint16_t(v);
}

// The text property of style runs; `copy`, when given, receives the UTF-8 copy of the text (a string without
// style runs) when the runs' character sets cannot hold all of its characters, else nothing.
bool encodeRuns(const std::vector<Element>& runs, const Scope& scope, QByteArray& d,
                QByteArray* copy = nullptr)
{
    QByteArray table, characters;
    int count = 0;
    Charset charset = Charset::Windows1252;
    QChar previous;
    QString whole;
    bool held = true;
    for (const Element& s : runs) {
        bool font = false, size = false, color = false, face = false;
        const std::uint16_t fontId = part16(s, "font", 1, 0xFFFF, &font);
        const std::uint16_t points = part16(s, "size", 20, 0, &size);
        const std::uint16_t colorIndex = part16(s, "color", 1, 3, &color);
        const std::uint16_t faceBits = part16(s, "face", 1, 0, &face);
        // An s without any attribute opens no run; its characters join the run before, or the text
        // ahead of the first run.
        if (font || size || color || face) {
            // A run's start offset has to fit 16 bits.
            if (++count > 0xFFFF || characters.size() > 0xFFFF)
                return false;
            put16(table, std::uint16_t(characters.size()));
            put16(table, fontId);
            put16(table, faceBits);
            put16(table, points);
            put16(table, colorIndex);
            // Characters from here on are encoded in the new run's font's character set.
            charset = charsetOfFont(scope, fontId);
        }
        // Line ends that XML turned into line feeds go back to carriage returns; a CR LF pair stays.
        QString text = s.text;
        // previous carries across runs, so a CR ending one run and an LF starting the next stay a
        // pair.
        for (QChar& c : text) {
            if (c == u'\n' && previous != u'\r')
                c = u'\r';
            previous = c;
        }
        // encodeText comes first so that its characters are written even after an earlier loss.
        held = encodeText(characters, text, charset) && held;
        if (copy)
            whole.append(text);
    }
    put16(d, std::uint16_t(count));
    d.append(table);
    d.append(characters);
    if (copy && !held) {
        // The copy is a string without runs: a count of 0, then UTF-8.
        put16(*copy, 0);
        copy->append(whole.toUtf8());
    }
    return true;
}

bool decodeElements(Type type, QByteArrayView d, const Scope& scope, std::vector<Element>& out)
{
    const char* p = d.data();
    switch (type) {
    case Type::FontTable:
        return forEachFont(d, [&](std::uint16_t id, std::uint16_t charset, QByteArrayView name) {
            // A known character set is written by name, any other by its number.
            const char* charsetText = cdx::charsetName(charset);
            out.push_back({{{"id", integerText(id)},
                            {"charset", charsetText ? QByteArray(charsetText) : integerText(charset)},
                            {"name", xmlUtf8(name, Charset::Windows1252)}},
                           {}});
        });
    case Type::ColorTable:
        if (d.size() < 2 || d.size() < 2 + 6 * qsizetype(get16(p)))
            return false;
        for (int i = 0; i < get16(p); ++i) {
            const char* rgb = p + 2 + 6 * i;
            // Each channel is 16 bits, written as a fraction of 65535.
            out.push_back({{{"r", scaledText(get16(rgb), 65535)},
                            {"g", scaledText(get16(rgb + 2), 65535)},
                            {"b", scaledText(get16(rgb + 4), 65535)}},
                           {}});
        }
        return true;
    case Type::Represents: {
        // Four bytes of object id, then the two-byte tag of the represented property.
        if (d.size() != 6)
            return false;
        const PropertyInfo* info = cdx::propertyInfo(get16(p + 4));
        // The name is used only when looking it up gives back this same entry; otherwise the
        // carrier name is written, which encodeElements reads back through carrierTag.
        const bool named = info && cdx::propertyNamed(info->name ? info->name : "") == info;
        out.push_back({{{"object", integerText(get32(p))},
                        {"attribute", named ? QByteArray(info->name) : carrierName(get16(p + 4))}},
                       {}});
        return true;
    }
    case Type::Text:
        return decodeRuns(d, scope, out);
    default:
        return false;
    }
}

bool encodeElements(Type type, const std::vector<Element>& elements, const Scope& scope, QByteArray& d)
{
    switch (type) {
    case Type::FontTable:
        if (elements.size() > 0xFFFF)
            return false;
        // The platform is written as 0, so a table stored with another platform does not read back
        // and is carried.
        put16(d, 0);
        put16(d, std::uint16_t(elements.size()));
        for (const Element& font : elements) {
            bool found = false;
            const QByteArrayView charsetText = attributeValue(font.attributes, "charset", found);
            std::int64_t charset = cdx::charsetCode(charsetText);
            // A charset that is neither a known name nor a number within 16 bits becomes 0.
            if (charset < 0 && !parseInteger(charsetText, 0, 0xFFFF, charset))
                charset = 0;
            QByteArray name;
            encodeText(name, xml::utf8Text(attributeValue(font.attributes, "name", found)),
                       Charset::Windows1252);
            if (name.size() > 0xFFFF)
                return false;
            put16(d, part16(font, "id", 1, 0));
            put16(d, std::uint16_t(charset));
            put16(d, std::uint16_t(name.size()));
            d.append(name);
        }
        return true;
    case Type::ColorTable:
        if (elements.size() > 0xFFFF)
            return false;
        put16(d, std::uint16_t(elements.size()));
        for (const Element& color : elements)
            for (const char* channel : {"r", "g", "b"})
                put16(d, part16(color, channel, 65535, 0));
        return true;
    case Type::Represents: {
        bool found = false;
        std::int64_t object = 0;
        if (elements.size() != 1 ||
            !parseInteger(attributeValue(elements[0].attributes, "object", found), 0, 0xFFFFFFFF, object))
            return false;
        const QByteArrayView attribute = attributeValue(elements[0].attributes, "attribute", found);
        const PropertyInfo* info = cdx::propertyNamed(attribute);
        const int tag = info ? info->tag : carrierTag(attribute);
        // Only a nonzero property tag can be represented; object tags have bit 15 set.
        if (tag <= 0 || tag & 0x8000)
            return false;
        put32(d, std::uint32_t(object));
        put16(d, std::uint16_t(tag));
        return true;
    }
    case Type::Text:
        return encodeRuns(elements, scope, d);
    default:
        return false;
    }
}

void appendAttribute(QByteArray& out, QByteArrayView name, QByteArrayView value, const char* separator)
{
    out.append(separator);
    out.append(name);
    out.append("=\"");
    xml::appendEscaped(out, value, true);
    out.append('"');
}

void writeElements(QByteArray& out, Type type, const std::vector<Element>& elements)
{
    // Font and colour tables get a wrapper element; represent and s elements stand alone.
    const char* wrapper = type == Type::FontTable    ? "fonttable"
                          : type == Type::ColorTable ? "colortable"
                                                     : nullptr;
    const char* item = type == Type::FontTable    ? "font"
                       : type == Type::ColorTable ? "color"
                       : type == Type::Represents ? "represent"
                                                  : "s";
    if (wrapper) {
        out.append('<');
        out.append(wrapper);
        out.append(">\r");
    }
    for (const Element& e : elements) {
        out.append('<');
        out.append(item);
        for (const Attribute& a : e.attributes)
            appendAttribute(out, a.name, a.value, " ");
        if (type == Type::Text) {
            out.append('>');
            // Style run characters are escaped as element content, unlike attribute values.
            xml::appendEscaped(out, e.text.toUtf8(), false);
            out.append("</s>");
        } else {
            out.append(wrapper ? "/>\r" : "/>");
        }
    }
    if (wrapper) {
        out.append("</");
        out.append(wrapper);
        out.append('>');
    }
}

// Tags of the element's carrier attributes, sorted.
std::vector<std::uint16_t> carrierTags(const std::vector<Attribute>& attributes)
{
    // Only property tags are gathered; carriers with bit 15 set name elements, not attributes.
    std::vector<std::uint16_t> tags;
    for (const Attribute& a : attributes)
        if (const int tag = carrierTag(a.name); tag > 0 && !(tag & 0x8000))
            tags.push_back(std::uint16_t(tag));
    std::sort(tags.begin(), tags.end());
    return tags;
}

// The properties an element's attributes stand for, in attribute order. Attributes that name nothing, or
// whose value does not read, are left out.
std::vector<Property> encodeAttributes(const std::vector<Attribute>& attributes, const Scope& scope,
                                       const std::vector<std::uint16_t>& carried)
{
    std::vector<Property> out;
    std::vector<const StyleGroup*> styles;
    for (const Attribute& a : attributes) {
        if (const int tag = carrierTag(a.name); tag >= 0) {
            QByteArray data;
            // A carrier gives its exact bytes; one that names an object tag or holds bad hex gives
            // nothing.
            if (tag > 0 && !(tag & 0x8000) && parseHex(a.value, data))
                out.push_back({std::uint16_t(tag), std::move(data)});
            continue;
        }
        const PropertyInfo* info = cdx::propertyNamed(a.name);
        // A standard attribute whose tag a carrier holds is skipped, so the property is not
        // written twice.
        if (!info || isCarried(carried, info->tag))
            continue;
        // The parts of a label or caption style make one property when the font is among them.
        if (const StyleGroup* g = styleGroupOf(info->tag); g && !isCarried(carried, g->font)) {
            bool font = false;
            attributeValue(attributes, styleAttributeName(*g, "Font"), font);
            // With the Font part present, the group's parts become one whole-style property,
            // emitted at the first part met and skipped after; without it, each part is encoded as
            // a property of its own.
            if (font) {
                if (std::find(styles.begin(), styles.end(), g) == styles.end()) {
                    styles.push_back(g);
                    out.push_back({g->style, encodeFontStyle(*g, attributes, carried)});
                }
                continue;
            }
        }
        QByteArray data;
        // typeIn lets the name of a tag, geometry, constraint or chemical property object read as
        // plain characters.
        if (encodeValue(typeIn(*info, scope.object), *info, a.value, scope, data))
            out.push_back({info->tag, std::move(data)});
    }
    return out;
}

// An object tag's TagType from its attributes, a carrier first; -1 when it has none.
int tagTypeOf(const std::vector<Attribute>& attributes, std::uint16_t object)
{
    const PropertyInfo* info = cdx::propertyInfo(tagTypeTag);
    // Two passes, so a TagType carrier wins over the standard attribute wherever each stands.
    for (const bool carrier : {true, false})
        for (const Attribute& a : attributes) {
            QByteArray d;
            const bool read =
                carrier ? carrierTag(a.name) == tagTypeTag && parseHex(a.value, d)
                        : a.name == info->name && encodeValue(info->type, *info, a.value, Scope{object}, d);
            if (read && isIntegerSize(d.size()))
                return int(getInteger(d, true));
        }
    return -1;
}

struct Item {
    // Items hold offsets into the input rather than copies of it.
    std::uint16_t tag = 0;
    std::uint32_t id = 0;   // objects
    std::uint32_t size = 0; // properties: length of the data
    qsizetype data = 0;     // properties: offset of the data
    // Lets a walk step over an object's contents in one jump.
    std::size_t end = 0;    // objects: index after the last item inside
    bool isObject() const { return tag & 0x8000; }
};

// The items of CDX bytes in file order, the document first; the reason for bytes that are not whole CDX.
Result<std::vector<Item>> readCdx(QByteArrayView in)
{
    if (in.size() < bodyOffset || !in.startsWith(signature))
        return Failure{"it does not begin with the CDX signature VjCD0100"};
    if (in.sliced(8, 4) != QByteArrayView(byteOrder, 4))
        return Failure{"its byte-order mark is not 04 03 02 01"};
    std::vector<Item> items;
    Item document;
    document.tag = documentTag;
    // Without the document's own tag at offset 22 the document gets id 0, and the body still
    // starts at bodyOffset.
    if (get16(in.data() + 22) == documentTag) // old writers leave the document's tag and id out
        document.id = get32(in.data() + 24);
    items.push_back(document);
    // Indexes of the open objects; the loop ends when the document's closing 00 00 is read, and
    // any bytes after it are ignored.
    std::vector<std::size_t> open{0};
    const qsizetype size = in.size();
    qsizetype at = bodyOffset;
    const Failure truncated{"the data end inside an object"};
    while (!open.empty()) {
        if (size - at < 2)
            return truncated;
        Item item;
        item.tag = get16(in.data() + at);
        at += 2;
        if (item.tag == 0) {
            // A zero tag closes the innermost open object and records where its contents end.
            items[open.back()].end = items.size();
            open.pop_back();
        } else if (item.isObject()) {
            if (size - at < 4)
                return truncated;
            // The document counts toward the depth.
            if (int(open.size()) >= maxDepth)
                return Failure{"objects nest deeper than " + std::to_string(maxDepth) + " levels"};
            item.id = get32(in.data() + at);
            at += 4;
            open.push_back(items.size());
            items.push_back(item);
        } else {
            if (size - at < 2)
                return truncated;
            item.size = get16(in.data() + at);
            at += 2;
            if (item.size == 0xFFFF) {
                if (size - at < 4)
                    return truncated;
                item.size = get32(in.data() + at);
                at += 4;
            }
            // The length is checked against the bytes left before the data's offset is kept.
            if (qsizetype(item.size) > size - at)
                return Failure{"the property at byte " + std::to_string(at - 4) +
                               " runs past the end of the data"};
            item.data = at;
            at += item.size;
            items.push_back(item);
        }
    }
    return items;
}

// Writes CDXML for items from readCdx, the document being item 0; each write call appends to the
// same out_.
class CdxmlWriter {
public:
    CdxmlWriter(QByteArrayView in, const std::vector<Item>& items) : in_(in), items_(items)
    {
        // Only the document's direct properties are searched, since next steps over nested
        // objects, and the first font table found is used.
        for (std::size_t i = 1; i < items_[0].end; i = next(i))
            if (items_[i].tag == fontTableTag) {
                fonts_ = parseFonts(data(items_[i]));
                break;
            }
    }

    QByteArray write()
    {
        // Room for CDXML that runs to several times the binary's size.
        out_.reserve(3 * in_.size() + 256);
        out_.append(header);
        writeObject(0);
        out_.append('\r');
        return out_;
    }

private:
    // From an object, the item after its contents; from a property, the next item.
    std::size_t next(std::size_t i) const { return items_[i].isObject() ? items_[i].end : i + 1; }
    QByteArrayView data(const Item& item) const { return in_.sliced(item.data, item.size); }

    // Whether the standard attributes read back as exactly this property.
    static bool readsBack(const std::vector<Attribute>& standard, const Scope& scope, std::uint16_t tag,
                          QByteArrayView d)
    {
        // No carriers are passed, so every standard attribute counts, and a style's parts must
        // join back into one property with the same bytes.
        const std::vector<Property> back = encodeAttributes(standard, scope, {});
        return back.size() == 1 && back[0].tag == tag && back[0].data == d;
    }

    struct Form {
        std::size_t item;
        Type type;
        std::vector<Element> elements;
    };

    // Where the character sets of a text's style runs lost characters ('?'), the runs take them from the
    // object's UTF-8 copy of the text, when the copy has as many characters and the runs still give the
    // text's bytes. Returns the copy's item when it directly follows the text and is the copy the runs give
    // back (the reader writes it again), else 0.
    std::size_t completeFromCopy(const std::vector<std::size_t>& children, std::size_t text,
                                 const Scope& scope, std::vector<Element>& runs) const
    {
        // Called only when the object has exactly one UTF-8 copy, so copy points at it.
        const auto copy = std::find_if(children.begin(), children.end(),
                                       [&](std::size_t i) { return items_[i].tag == utf8TextTag; });
        const QByteArrayView d = data(items_[*copy]);
        // The copy's own run table is skipped, leaving its characters.
        if (d.size() < 2 || d.size() < 2 + 10 * qsizetype(get16(d.data())))
            return 0;
        const QString characters = xml::utf8Text(d.sliced(2 + 10 * qsizetype(get16(d.data()))));
        std::vector<Element> completed = runs;
        qsizetype at = 0;
        for (Element& s : completed) {
            const qsizetype length = s.text.size();
            // The copy is cut into pieces as long as the runs' texts, replacing the '?' written
            // for characters lost.
            s.text = characters.mid(at, length);
            at += length;
            // A copy shorter than the runs, or holding characters XML cannot hold, is not used.
            if (s.text.size() != length || xmlCharacters(s.text).size() != length)
                return 0;
        }
        QByteArray back, again;
        // The completed runs must encode to the text's exact bytes and still report characters
        // lost; otherwise the copy has nothing to give back.
        if (at != characters.size() || !encodeRuns(completed, scope, back, &again) ||
            back != data(items_[text]) || again.isEmpty())
            return 0;
        runs = std::move(completed);
        const auto next = std::find(children.begin(), children.end(), text) + 1;
        // Only a copy right after the text, which the runs regenerate byte for byte, is absorbed;
        // any other stays a property of its own.
        return next == copy && again == d ? *copy : 0;
    }

    void writeObject(std::size_t index)
    {
        const Item& object = items_[index];
        std::vector<std::size_t> children;
        std::vector<std::uint16_t> tags;
        // One scope for all the object's properties; its TagType is filled in below before any
        // value is decoded.
        Scope scope{object.tag, -1, &fonts_};
        for (std::size_t i = index + 1; i < object.end; i = next(i)) {
            children.push_back(i);
            const Item& item = items_[i];
            if (item.isObject())
                continue;
            tags.push_back(item.tag);
            // The first TagType of integer size counts.
            if (item.tag == tagTypeTag && scope.tagType < 0 && isIntegerSize(item.size))
                scope.tagType = int(getInteger(data(item), true));
        }
        // A property takes its standard form only when no other property of the object reads back into the
        // same attributes: a second one of its tag, or a style part that the reader would join with it.
        std::sort(tags.begin(), tags.end());
        // Per style group, how many of its tags the object has and whether the reader would join
        // them, because its whole style or font part is present.
        struct Parts {
            int count = 0;
            bool joins = false; // the whole style or its font is among them
        } parts[std::size(styleGroups)];
        for (const std::uint16_t t : tags)
            if (const StyleGroup* g = styleGroupOf(t)) {
                Parts& p = parts[g - styleGroups];
                ++p.count;
                p.joins = p.joins || t == g->style || t == g->font;
            }
        // A property is alone when its tag occurs once and no partner would join it: a label size
        // beside a label style is not alone, so both go to carriers.
        const auto alone = [&](std::uint16_t tag) {
            const auto same = std::equal_range(tags.begin(), tags.end(), tag);
            if (same.second - same.first != 1)
                return false;
            const StyleGroup* g = styleGroupOf(tag);
            return !g || parts[g - styleGroups].count == 1 || !parts[g - styleGroups].joins;
        };

        QByteArray attributes;
        std::vector<bool> isChild; // per item in file order: child element or attribute property
        std::vector<Form> forms;
        // The counts give each repeat its own name: CDX_xxxx, then CDX_xxxx_2 and so on.
        QHash<std::uint16_t, int> carried; // occurrences of each carried tag
        const auto carry = [&](const Item& item) {
            attributes.append("\r ");
            attributes.append(carrierName(item.tag, ++carried[item.tag]));
            attributes.append("=\"");
            appendHex(attributes, data(item));
            attributes.append('"');
        };
        std::size_t absorbed = 0; // a UTF-8 copy that the style runs give back, or 0
        for (const std::size_t i : children) {
            const Item& item = items_[i];
            if (item.isObject()) {
                isChild.push_back(true);
                continue;
            }
            // The absorbed copy is written neither as attribute nor carrier; the reader writes it
            // again from the runs.
            if (i == absorbed)
                continue;
            const QByteArrayView d = data(item);
            const PropertyInfo* info = cdx::propertyInfo(item.tag);
            if (info && isElementForm(info->type)) {
                std::vector<Element> elements;
                if (alone(item.tag) && decodeElements(info->type, d, scope, elements)) {
                    QByteArray back;
                    // An element form is standard only when it encodes back to exactly its bytes.
                    const bool exact = encodeElements(info->type, elements, scope, back) && back == d;
                    // The form is kept even when not exact, so its elements are still written; the
                    // carrier added below then holds the exact bytes.
                    forms.push_back({i, info->type, std::move(elements)});
                    if (exact) {
                        // A text can take characters from a UTF-8 copy only when its object has
                        // just one.
                        if (info->type == Type::Text && alone(utf8TextTag))
                            absorbed = completeFromCopy(children, i, scope, forms.back().elements);
                        isChild.push_back(true);
                        continue;
                    }
                }
                carry(item);
                isChild.push_back(false);
                continue;
            }
            // Style parts read back through the reader's joining of them; other values by their type alone.
            bool exact = false;
            if (info && info->name && alone(item.tag)) {
                const Type type = typeIn(*info, object.tag);
                if (type == Type::FontStyle || styleGroupOf(item.tag)) {
                    std::vector<Attribute> standard;
                    text_.clear();
                    if (type == Type::FontStyle) {
                        // A font style of any other length gives no standard attributes and is
                        // carried.
                        if (d.size() == 8)
                            decodeFontStyle(*styleGroupOf(item.tag), d, standard);
                    } else if (decodeValue(type, *info, d, scope, text_)) {
                        standard.push_back({QByteArray::fromRawData(info->name, qstrlen(info->name)), text_});
                    }
                    for (const Attribute& a : standard)
                        appendAttribute(attributes, a.name, a.value, "\r ");
                    // Parts only read back through the reader's joining of them, so the check goes
                    // through encodeAttributes.
                    exact = !standard.empty() && readsBack(standard, scope, item.tag, d);
                } else if (text_.clear(); decodeValue(type, *info, d, scope, text_)) {
                    appendAttribute(attributes, info->name, text_, "\r ");
                    back_.clear();
                    // Any other value is standard only when its text encodes back to exactly its
                    // bytes.
                    exact = encodeValue(type, *info, text_, scope, back_) && back_ == d;
                }
            }
            // A value that does not read back, is not alone or has no name keeps its exact bytes
            // in a carrier; a standard attribute already written stays beside it.
            if (!exact)
                carry(item);
            isChild.push_back(false);
        }

        // Attributes first, then children, unless the file has them otherwise.
        const bool inOrder = std::is_sorted(isChild.begin(), isChild.end());
        // With false before true, sorted means every attribute property comes before every child.
        if (!inOrder) {
            // The counts start with properties: property, child, property gives "1 1 1", and an
            // object opening with a child starts "0 1".
            QByteArray counts;
            bool current = false;
            int run = 0;
            for (const bool child : isChild) {
                if (child != current) {
                    appendInteger(counts, run);
                    counts.append(' ');
                    current = child;
                    run = 0;
                }
                ++run;
            }
            appendInteger(counts, run);
            appendAttribute(attributes, sequenceName, counts, "\r ");
        }

        const char* known = cdx::objectName(object.tag);
        // An object the table does not name is written under its carrier name.
        const QByteArray name =
            known ? QByteArray::fromRawData(known, qstrlen(known)) : carrierName(object.tag);
        out_.append('<');
        out_.append(name);
        // Id 0 is left out, and the reader gives a missing id 0.
        if (object.id) {
            out_.append("\r id=\"");
            appendInteger(out_, object.id);
            out_.append('"');
        }
        out_.append(attributes);
        // An element with an id or attributes closes on a line of its own.
        const bool multiline = object.id || !attributes.isEmpty();
        const bool hasChildren =
            !forms.empty() || std::find(isChild.begin(), isChild.end(), true) != isChild.end();
        if (!hasChildren) {
            out_.append(multiline ? "\r/>" : "/>");
            return;
        }
        out_.append(multiline ? "\r>" : ">");
        auto form = forms.begin();
        // Children follow in file order; the properties are already among the attributes.
        for (const std::size_t i : children) {
            if (items_[i].isObject())
                writeObject(i);
            else if (form != forms.end() && form->item == i) {
                writeElements(out_, form->type, form->elements);
                ++form;
            }
        }
        out_.append("</");
        out_.append(name);
        out_.append('>');
    }

    QByteArrayView in_;
    const std::vector<Item>& items_;
    Fonts fonts_;
    QByteArray out_;
    QByteArray text_, back_; // scratch for one value
};

// One object element as the reader builds it: properties already encoded from its attributes, then
// child objects and element forms in document order.
struct Node {
    struct Child {
        int node = -1; // an object element, or -1 for a property written as elements
        Type form = Type::Text;
        std::vector<Element> elements;
    };
    std::uint16_t tag = 0;
    std::uint32_t id = 0;
    std::vector<Property> properties;
    std::vector<Child> children;
    // An unreadable count is stored as −1, which makes inOrder fall back to attributes first.
    std::vector<int> sequence; // alternating counts of properties and children; empty: attributes first
    std::vector<std::uint16_t> carried; // tags of carrier attributes
    // Every s element of the object adds a run to this one child.
    int text = -1;                      // the child holding the style runs
};

std::vector<Attribute> attributesOf(const xml::Tree& tree, int element)
{
    std::vector<Attribute> out;
    // Copies each XML attribute's name and value.
    out.reserve(std::size_t(tree.elements[element].attributeCount));
    for (const xml::Attribute* a = tree.begin(element); a != tree.end(element); ++a)
        out.push_back({a->name, a->value});
    return out;
}

// read builds the nodes, with the document as node 0, and must run before write.
class CdxmlReader {
public:
    explicit CdxmlReader(const xml::Tree& tree) : tree_(tree) {}

    // False for a tree whose objects nest too deeply.
    bool read()
    {
        struct Open {
            int node;    // the object element, or the one holding the property being read
            int child;   // the property written as elements, or -1
            int element; // the style run gathering characters, or -1
            int end;     // index after the tree element's last descendant
        };
        const std::vector<xml::Element>& elements = tree_.elements;
        openObject(documentTag, -1, 0);
        // The tree's element 0 is the document, and its stack entry closes with it.
        std::vector<Open> stack{{0, -1, -1, elements[0].end}};
        int objects = 1;
        for (int i = 1; i < int(elements.size());) {
            // Entries whose element has no descendants left at i are closed; only object entries
            // lower the depth.
            while (!stack.empty() && stack.back().end <= i) {
                objects -= stack.back().child < 0;
                stack.pop_back();
            }
            const xml::Element& element = elements[i];
            const Open top = stack.back();
            if (top.child < 0) {
                // Inside an object, an element is a nested object, a property form, or something
                // skipped whole.
                const int objectTag = objectTagOf(element.name);
                if (objectTag > 0) {
                    // The depth counts the document, as readCdx's does.
                    if (objects >= maxDepth)
                        return false;
                    stack.push_back({openObject(std::uint16_t(objectTag), top.node, i), -1, -1, element.end});
                    ++objects;
                    ++i;
                    continue;
                }
                const int child = openForm(top.node, element.name, i);
                if (child >= 0) {
                    Node::Child& c = nodes_[top.node].children[child];
                    // For s, the run openForm has just added, which takes the element's
                    // characters.
                    const int run = c.form == Type::Text ? int(c.elements.size()) - 1 : -1;
                    if (run >= 0)
                        c.elements[run].text.append(xml::utf8Text(element.text));
                    // The form stays open over its descendants, so a table's font or colour
                    // elements reach the branch below.
                    stack.push_back({top.node, child, run, element.end});
                    ++i;
                    continue;
                }
            } else if (top.element < 0) {
                // Inside a table, font and colour elements add entries; inside an s, nothing
                // further is read.
                Node::Child& c = nodes_[top.node].children[top.child];
                if (element.name == (c.form == Type::FontTable ? "font" : "color"))
                    c.elements.push_back({attributesOf(tree_, i), {}});
            }
            // Anything not opened is skipped together with all its descendants.
            i = element.end;
        }
        return true;
    }

    QByteArray write()
    {
        QByteArray out;
        out.append(signature, 8);
        out.append(byteOrder, 4);
        // The reserved bytes are zero; the document's tag and id follow from writeNode.
        out.append(10, '\0');
        // The document's first font table gives the character sets of texts.
        bool found = false;
        // The first font table met in the document's own order, whether a carried property or
        // written as elements, gives the character sets of every text.
        inOrder(nodes_[0], [&](const Property* p, const Node::Child* c) {
            QByteArray d;
            if (found || !(p ? p->tag == fontTableTag
                             : c->node < 0 && c->form == Type::FontTable &&
                                   encodeElements(c->form, c->elements, {}, d)))
                return;
            fonts_ = parseFonts(p ? QByteArrayView(p->data) : QByteArrayView(d));
            found = true;
        });
        writeNode(out, 0);
        put16(out, 0);
        return out;
    }

private:
    static int objectTagOf(QByteArrayView name)
    {
        // Known object names first, then CDX_xxxx names whose tag has bit 15 set.
        if (const std::uint16_t tag = cdx::objectTagNamed(name))
            return tag;
        const int tag = carrierTag(name);
        return tag >= 0 && (tag & 0x8000) ? tag : -1;
    }

    int openObject(std::uint16_t tag, int parent, int element)
    {
        const std::vector<Attribute> attributes = attributesOf(tree_, element);
        Node node;
        node.tag = tag;
        node.carried = carrierTags(attributes);
        bool found = false;
        std::int64_t v = 0;
        // A missing or unreadable id leaves 0.
        if (parseInteger(attributeValue(attributes, "id", found), 0, 0xFFFFFFFF, v))
            node.id = std::uint32_t(v);
        Tokens counts(attributeValue(attributes, sequenceName, found));
        for (QByteArrayView token; counts.next(token);)
            node.sequence.push_back(parseInteger(token, 0, INT32_MAX, v) ? int(v) : -1);
        // The TagType is found first, since TagValue attributes depend on it.
        node.properties = encodeAttributes(attributes, Scope{tag, tagTypeOf(attributes, tag)}, node.carried);
        nodes_.push_back(std::move(node));
        const int index = int(nodes_.size()) - 1;
        // The parent gets a child entry pointing at this node; its form is unused.
        if (parent >= 0)
            nodes_[parent].children.push_back({index, Type::Text, {}});
        return index;
    }

    // A property written as child elements of the object; the child's index, or -1 for other elements and for
    // properties a carrier attribute holds.
    int openForm(int parent, QByteArrayView name, int element)
    {
        Type form;
        if (name == "fonttable")
            form = Type::FontTable;
        else if (name == "colortable")
            form = Type::ColorTable;
        else if (name == "represent")
            form = Type::Represents;
        else if (name == "s")
            form = Type::Text;
        else
            return -1;
        Node& node = nodes_[parent];
        // A form whose tag a carrier holds is ignored, the carrier already giving the property.
        if (isCarried(node.carried, formTag(form)))
            return -1;
        if (form == Type::Represents) {
            node.children.push_back({-1, form, {{attributesOf(tree_, element), {}}}});
            // A represent's attributes are taken here, and −1 makes read skip its subtree.
            return -1; // nothing inside is read
        }
        // All s elements of an object join one text child, created at the first; each table starts
        // a child of its own.
        if (form != Type::Text || node.text < 0) {
            node.children.push_back({-1, form, {}});
            if (form == Type::Text)
                node.text = int(node.children.size()) - 1;
        }
        const int child = form == Type::Text ? node.text : int(node.children.size()) - 1;
        if (form == Type::Text)
            node.children[child].elements.push_back({attributesOf(tree_, element), {}});
        return child;
    }

    // Calls f for each property and child of the node in file order.
    template <typename F> static void inOrder(const Node& node, F f)
    {
        std::size_t properties = 0, children = 0;
        const auto take = [&](bool child, int count) {
            for (int k = 0; k < count; ++k)
                child ? f(nullptr, &node.children[children++]) : f(&node.properties[properties++], nullptr);
        };
        std::int64_t sums[2] = {0, 0};
        // The sequence is used only when every count is readable and the counts add up to exactly
        // the properties and children there are: "2 1 1" with 3 properties and 1 child gives two
        // properties, the child, then one property; anything else writes properties first.
        bool valid = !node.sequence.empty();
        for (std::size_t k = 0; k < node.sequence.size(); ++k) {
            valid = valid && node.sequence[k] >= 0;
            sums[k % 2] += node.sequence[k];
        }
        if (valid && sums[0] == std::int64_t(node.properties.size()) &&
            sums[1] == std::int64_t(node.children.size())) {
            for (std::size_t k = 0; k < node.sequence.size(); ++k)
                take(k % 2, node.sequence[k]);
        } else {
            take(false, int(node.properties.size()));
            take(true, int(node.children.size()));
        }
    }

    void writeNode(QByteArray& out, int index) const
    {
        const Node& node = nodes_[index];
        put16(out, node.tag);
        put32(out, node.id);
        // No TagType is needed here, since the properties were encoded when the node was opened.
        const Scope scope{node.tag, -1, &fonts_};
        inOrder(node, [&](const Property* p, const Node::Child* c) {
            if (p) {
                putProperty(out, p->tag, p->data);
            } else if (c->node >= 0) {
                writeNode(out, c->node);
            } else if (c->form == Type::Text) {
                // A UTF-8 copy follows the text when its character sets lose characters, unless a carrier
                // holds the copy.
                QByteArray d, copy;
                // A text that does not encode, such as one with more than 0xFFFF runs, is left
                // out.
                if (encodeRuns(c->elements, scope, d, &copy)) {
                    putProperty(out, textTag, d);
                    if (!copy.isEmpty() && !isCarried(node.carried, utf8TextTag))
                        putProperty(out, utf8TextTag, copy);
                }
            } else if (QByteArray d; encodeElements(c->form, c->elements, scope, d)) {
                // Other forms go under their form's tag, and one that does not encode is left out.
                putProperty(out, formTag(c->form), d);
            }
        });
        // The zero tag closes the object.
        put16(out, 0);
    }

    const xml::Tree& tree_;
    std::vector<Node> nodes_;
    Fonts fonts_;
};

// Why a conversion stopped on an exception.
Failure thrown()
{
    // Rethrows the exception being handled, so it works only when called from a catch block.
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return Failure{"out of memory"};
    } catch (const std::exception& e) {
        return Failure{e.what()};
    } catch (...) {
        return Failure{"an unknown error"};
    }
}

} // namespace

// Any exception thrown while converting comes back as a Failure instead of leaving the function.
Result<QByteArray> cdxToCdxml(const QByteArray& cdx)
{
    try {
        const Result<std::vector<Item>> items = readCdx(cdx);
        if (!items)
            return items.failure();
        return CdxmlWriter(cdx, *items).write();
    } catch (...) {
        return thrown();
    }
}

// Parse errors and too-deep nesting come back as Failures; the CDX bytes are built only after the
// whole tree has been read.
Result<QByteArray> cdxmlToCdx(const QByteArray& cdxml)
{
    try {
        const Result<xml::Tree> tree = xml::parseCdxml(cdxml);
        if (!tree)
            return tree.failure();
        CdxmlReader reader(*tree);
        if (!reader.read())
            return Failure{"objects nest deeper than " + std::to_string(maxDepth) + " levels"};
        return reader.write();
    } catch (...) {
        return thrown();
    }
}

} // namespace chem
