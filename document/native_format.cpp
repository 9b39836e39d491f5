/*
 * Converts a Document to and from its native JSON text. Writing appends text straight into a
 * JsonWriter, with the same layout QJsonDocument gives an indented document; each write helper
 * must emit an object's members in the order QJsonObject sorts its keys. Reading first refuses a
 * text with too many records, then parses it and checks "format" and "version" in envelope. It
 * reads atoms before everything else, so that bonds, fills, brackets and ring overrides can check
 * their indices against the atom count. The first rejected record stops reading with a failure
 * that names its kind and index, and most members left out on writing read back as the same
 * default.
 */
#include "document/budget.h"
#include "document/document.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace {

// The "format" value toJson writes and envelope requires; a text with any other value, or with
// none, is refused.
const char* const formatName = "vorlane";
// Only this version is read: envelope compares the whole "version" number to it, so a text without
// "version" reads as 0 and is refused.
constexpr int formatVersion = 1;

// ---- writing ----

// A finite number as QJsonDocument writes it: a whole number up to 2^53 as an integer (zero without a sign);
// any other as QByteArray::number(v, 'g', QLocale::FloatingPointShortest), the shortest digits that read back
// as v in fixed or exponent form, whichever is shorter (fixed when equal), a whole number padded with zeros
// beyond its digits.
void appendNumber(std::string& out, double v)
{
    // A whole number within 2^53 is exact and fits in a long long, so it is written as an integer:
    // 3.0 gives "3", and -0.0 casts to 0 and gives "0".
    if (std::nearbyint(v) == v && std::abs(v) <= 9007199254740992.0) {
        char whole[24];
        out.append(whole, size_t(std::to_chars(whole, whole + sizeof whole, (long long)(v)).ptr - whole));
        return;
    }
    // With no precision given, to_chars picks the shortest digits that read back as v, always in
    // exponent form, with a sign and at least two exponent digits: 0.00015 gives "1.5e-04".
    char form[32];
    const char* const end = std::to_chars(form, form + sizeof form, v, std::chars_format::scientific).ptr;
    const char* p = form;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    const char* const e = std::find(p, end, 'e');
    // At most 17 significant digits come out, so 20 places hold the digits once the point is
    // dropped.
    char digits[20];
    int n = 0;
    for (const char* c = p; c < e; ++c) {
        if (*c != '.')
            digits[n++] = *c;
    }
    int exponent = 0;
    // from_chars does not accept a leading '+', so that sign is skipped; a '-' is left for
    // from_chars to read.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    // The exponent takes 'e', its sign and two or three digits.
    const int exponentLength = 2 + (std::abs(exponent) >= 100 ? 3 : 2);
    // The digits, a point when there is more than one digit, then the exponent.
    const int scientificLength = n + (n > 1 ? 1 : 0) + exponentLength;
    // Fixed form is the digits padded with zeros when exponent >= n-1, the digits and a point when
    // the exponent is smaller but not negative, and "0.", -exponent-1 zeros and the digits when it
    // is negative. For 1.5e-05, n=2 and exponent=-5, so fixed takes 8 characters ("0.000015")
    // against 7 for scientific, and scientific wins; for 0.00015 both take 7 and fixed wins.
    const int fixedLength = exponent >= n - 1 ? exponent + 1 : exponent >= 0 ? n + 1 : n + 1 - exponent;
    // The point goes back after the first digit, and to_chars' own exponent text is copied
    // unchanged.
    if (fixedLength > scientificLength) {
        out += digits[0];
        if (n > 1) {
            out += '.';
            out.append(digits + 1, size_t(n - 1));
        }
        out.append(e, end);
    } else if (exponent < 0) {
        out += "0.";
        out.append(size_t(-exponent - 1), '0');
        out.append(digits, size_t(n));
    } else if (exponent >= n - 1) {
        out.append(digits, size_t(n));
        out.append(size_t(exponent - (n - 1)), '0');
    } else {
        out.append(digits, size_t(exponent + 1));
        out += '.';
        out.append(digits + exponent + 1, size_t(n - exponent - 1));
    }
}

// Writes JSON text as QJsonDocument writes an indented document: four spaces a level, strings escaped as it
// escapes them (and U+FEFF too, which it writes raw and its parser may drop), numbers in their shortest
// round-trip form, non-finite numbers as null. The caller gives the members of each object in key order, as
// QJsonObject sorts them. Pictures carry the native text, and building a JSON tree for it took longer than
// painting the picture.
class JsonWriter {
public:
    // The text built so far; toJson takes it once the outermost object is closed.
    std::string text;

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // Starts the next member of the current object.
    void key(const char* name)
    {
        // The name is written without escaping, so only plain literal keys may be passed.
        next();
        text += '"';
        text += name;
        text += "\": ";
    }
    // Starts the next element of the current array.
    void element() { next(); }
    template <typename T> void member(const char* name, const T& v)
    {
        key(name);
        value(v);
    }
    void value(int v)
    {
        char digits[16];
        text.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, v).ptr - digits));
    }
    void value(bool v) { text += v ? "true" : "false"; }
    // Non-finite values become null; toCoordinate reads null back as NaN for atom positions.
    void value(double v)
    {
        if (std::isfinite(v))
            appendNumber(text, v);
        else
            text += "null";
    }
    // Written without escaping; it is used only for the format name and enum names.
    void value(const char* v)
    {
        text += '"';
        text += v;
        text += '"';
    }
    void value(const QString& v);

private:
    // A bracket always ends its line, even an empty one: an empty array one level deep comes out
    // as "[", a line feed, four spaces and "]".
    void open(char bracket)
    {
        text += bracket;
        text += '\n';
        started_.push_back(false);
    }
    // A line feed comes before the closing bracket only when the container has a member, because
    // next() leaves the last member's line open.
    void close(char bracket)
    {
        if (started_.back())
            text += '\n';
        started_.pop_back();
        text.append(4 * started_.size(), ' ');
        text += bracket;
        // Only the outermost bracket is followed by a line feed.
        if (started_.empty())
            text += '\n';
    }
    // A comma ends the previous sibling's line, then the indent follows the current depth; an
    // object or array must be open, because back() on an empty stack is undefined.
    void next()
    {
        if (started_.back())
            text += ",\n";
        started_.back() = true;
        text.append(4 * started_.size(), ' ');
    }
    std::vector<bool> started_; // one per open object or array: whether it has a member yet
};

// Four lowercase hex digits, most significant first: 0xfeff gives "feff".
void appendHex4(std::string& out, char16_t u)
{
    static constexpr char digits[] = "0123456789abcdef";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(u >> shift) & 0xf];
}

// The UTF-8 bytes of a code point from U+0080 on.
void appendUtf8(std::string& out, char32_t c)
{
    // The lead byte carries the high bits and the continuation bytes six bits each; the last
    // continuation is appended below for every length. U+00E9 gives 0xc3 0xa9.
    if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
    } else {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
    }
    out += char(0x80 | (c & 0x3f));
}

void JsonWriter::value(const QString& v)
{
    text += '"';
    const qsizetype n = v.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = v[i].unicode();
        // Printable ASCII other than the quote and the backslash goes out as it is.
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
            text += char(u);
            continue;
        }
        const char* escape = u == '"'    ? "\\\""
                             : u == '\\' ? "\\\\"
                             : u == 0x8  ? "\\b"
                             : u == 0xc  ? "\\f"
                             : u == 0xa  ? "\\n"
                             : u == 0xd  ? "\\r"
                             : u == 0x9  ? "\\t"
                                         : nullptr;
        if (escape) {
            text += escape;
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(v[i + 1].unicode())) {
            appendUtf8(text, QChar::surrogateToUcs4(u, v[i + 1].unicode()));
            ++i;
        } else if (u < 0x80 || QChar::isSurrogate(u) || u == 0xfeff) {
            // A lone surrogate has no UTF-8 form, and Qt's parser drops a raw U+FEFF that starts a string,
            // taking it for a byte order mark.
            text += "\\u";
            appendHex4(text, u);
        } else {
            appendUtf8(text, u);
        }
    }
    text += '"';
}

// Each index goes on a line of its own, as an element of the array.
void writeIndices(JsonWriter& json, const std::vector<int>& indices)
{
    json.beginArray();
    for (int i : indices) {
        json.element();
        json.value(i);
    }
    json.endArray();
}

// Writes "color" when the colour is valid.
void writeColor(JsonWriter& json, const QColor& color)
{
    if (color.isValid())
        json.member("color", color.name());
}

// Members follow QJsonObject's key order (charge, color, label, lonePairs, map, partial, radicals,
// x, y, z), so a new member must go into its sorted place. Only x, y and z are always written; the
// others are left out at zero or empty, which is readAtom's default for each.
void writeAtom(JsonWriter& json, const Atom& atom)
{
    json.beginObject();
    if (atom.charge != 0)
        json.member("charge", atom.charge);
    writeColor(json, atom.color);
    if (!atom.label.isEmpty())
        json.member("label", atom.label);
    if (atom.lonePairs != 0)
        json.member("lonePairs", atom.lonePairs);
    if (atom.map != 0)
        json.member("map", atom.map);
    if (atom.partial != 0)
        json.member("partial", atom.partial);
    if (atom.radicals != 0)
        json.member("radicals", atom.radicals);
    json.member("x", atom.pos.x());
    json.member("y", atom.pos.y());
    json.member("z", atom.z);
    json.endObject();
}

// The ends and the order are always written; position and stereo are left out at Auto and None,
// which readBond also falls back to for an unknown name.
void writeBond(JsonWriter& json, const Bond& bond)
{
    json.beginObject();
    json.member("a", bond.a);
    json.member("b", bond.b);
    writeColor(json, bond.color);
    json.member("order", bond.order);
    if (bond.position != BondPosition::Auto)
        json.member("position", enumName(bond.position));
    if (bond.stereo != BondStereo::None)
        json.member("stereo", enumName(bond.stereo));
    json.endObject();
}

// The order is sorted by key, so x2 comes before y1.
void writeArrow(JsonWriter& json, const Arrow& arrow)
{
    json.beginObject();
    if (arrow.bend != 0)
        json.member("bend", arrow.bend);
    writeColor(json, arrow.color);
    if (arrow.dashed)
        json.member("dashed", true);
    json.member("kind", enumName(arrow.kind));
    json.member("x1", arrow.start.x());
    json.member("x2", arrow.end.x());
    json.member("y1", arrow.start.y());
    json.member("y2", arrow.end.y());
    json.endObject();
}

void writeBracket(JsonWriter& json, const Bracket& bracket)
{
    json.beginObject();
    json.key("atoms");
    writeIndices(json, bracket.atoms);
    if (!bracket.label.isEmpty())
        json.member("label", bracket.label);
    // Only a round bracket is marked, since readBracket takes a missing "round" as square.
    if (!bracket.square)
        json.member("round", true);
    json.endObject();
}

void writeFill(JsonWriter& json, const Fill& fill)
{
    json.beginObject();
    json.key("atoms");
    writeIndices(json, fill.atoms);
    // The colour is always written, because readFill refuses a fill whose colour does not parse.
    json.member("color", fill.color.name());
    json.endObject();
}

void writeText(JsonWriter& json, const Text& text)
{
    json.beginObject();
    writeColor(json, text.color);
    // A scale of 1 is left out, and readText reads 1 when it is missing.
    if (text.scale != 1)
        json.member("scale", text.scale);
    json.member("text", text.text);
    json.member("x", text.pos.x());
    json.member("y", text.pos.y());
    json.endObject();
}

// Writes key with the records when there is at least one record, or always when required.
template <typename T, typename F>
void writeRecords(JsonWriter& json, const char* key, const std::vector<T>& records, F write,
                  bool required = false)
{
    // Atoms and bonds are written even when empty; every other list is left out when it has
    // nothing.
    if (records.empty() && !required)
        return;
    json.key(key);
    json.beginArray();
    for (const T& record : records) {
        json.element();
        write(json, record);
    }
    json.endArray();
}

// ---- reading ----

// A whole JSON number within 32 bits, else fallback.
int toInt(const QJsonValue& v, int fallback)
{
    // A missing value, a string, 2.5 or 3e9 all give the fallback.
    if (!v.isDouble())
        return fallback;
    const double d = v.toDouble();
    if (d != std::floor(d) || d < double(INT_MIN) || d > double(INT_MAX))
        return fallback;
    return int(d);
}

// No range check here; callers check positions, bends and scales after reading them.
double toNumber(const QJsonValue& v, double fallback)
{
    return v.isDouble() ? v.toDouble() : fallback;
}

QString toText(const QJsonValue& v, const QString& fallback = QString())
{
    return v.isString() ? v.toString() : fallback;
}

// Only a JSON true counts; the string "true" or the number 1 read as false.
bool toFlag(const QJsonValue& v)
{
    return v.isBool() && v.toBool();
}

QColor toColor(const QJsonValue& v)
{
    return QColor::fromString(toText(v));
}

// A value that is not an array gives an empty list, and an element that is not a whole 32-bit
// number becomes -1, which missingAtom then reports.
std::vector<int> toIndices(const QJsonValue& v)
{
    const QJsonArray array = v.toArray();
    std::vector<int> indices;
    indices.reserve(array.size());
    for (const QJsonValue& e : array)
        indices.push_back(toInt(e, -1));
    return indices;
}

// Index of the exactly matching name among count names of the table starting at first, or -1.
int nameIndex(const QString& text, int first, int count)
{
    // The result counts from first, so callers can cast it straight to the enum that this slice of
    // enumNames names.
    for (int i = 0; i < count; ++i) {
        if (text == QLatin1String(enumNames[first + i]))
            return i;
    }
    return -1;
}

// Why a point cannot be painted; empty when it can.
std::string pointFault(const char* what, QPointF p)
{
    if (paintableCoordinate(p.x()) && paintableCoordinate(p.y()))
        return {};
    return std::string(what) + " " + pointWords(p) + " outside " + coordinateRangeWords();
}

// Why a list of atom indices names an atom that does not exist; empty when every index names one.
std::string missingAtom(const std::vector<int>& indices, int atomCount)
{
    // Only the first bad index is reported: a negative one also covers entries that toIndices
    // could not read.
    const auto outside =
        std::find_if(indices.begin(), indices.end(), [atomCount](int i) { return i < 0 || i >= atomCount; });
    if (outside == indices.end())
        return {};
    if (*outside < 0)
        return "lists something that is not an atom index";
    return "names atom " + std::to_string(*outside) + ", and the drawing has " + std::to_string(atomCount) +
           " atoms";
}

// An atom coordinate: null, the writer's form of a value that is not finite, reads as NaN.
double toCoordinate(const QJsonValue& v)
{
    // A missing coordinate reads as 0; null reads as NaN so that a non-finite coordinate reaches
    // the point check instead of quietly becoming 0.
    return v.isNull() ? std::nan("") : toNumber(v, 0);
}

Result<Atom> readAtom(const QJsonObject& o)
{
    Atom atom;
    atom.pos = QPointF(toCoordinate(o.value("x")), toCoordinate(o.value("y")));
    // The position is checked before the other fields are read, so a bad position is the failure
    // reported even when other fields are bad too.
    const std::string outside = pointFault("has position", atom.pos);
    if (!outside.empty())
        return Failure{outside};
    // A missing "z" reads as 6.
    atom.z = toInt(o.value("z"), 6);
    atom.charge = toInt(o.value("charge"), 0);
    atom.label = toText(o.value("label"));
    atom.color = toColor(o.value("color"));
    // Out-of-range counts are clamped rather than refused: a map of -2 reads as 0, and lonePairs
    // of 7 reads as 4.
    atom.map = std::max(0, toInt(o.value("map"), 0));
    atom.lonePairs = std::clamp(toInt(o.value("lonePairs"), 0), 0, 4);
    atom.radicals = std::clamp(toInt(o.value("radicals"), 0), 0, 2);
    atom.partial = std::clamp(toInt(o.value("partial"), 0), -1, 1);
    const std::string fault = atomValueFault(atom);
    if (!fault.empty())
        return Failure{fault};
    return atom;
}

// Why a bond end does not name an atom other than the bond's other end.
std::string badEnd(const char* key, int end, int atomCount)
{
    // A negative end means "a" or "b" was missing or not a whole number, since toInt falls back to
    // -1.
    if (end < 0)
        return std::string("has no \"") + key + "\" that is an atom index";
    return std::string("has \"") + key + "\" " + std::to_string(end) + ", and the drawing has " +
           std::to_string(atomCount) + " atoms";
}

Result<Bond> readBond(const QJsonObject& o, int atomCount)
{
    Bond bond;
    bond.a = toInt(o.value("a"), -1);
    bond.b = toInt(o.value("b"), -1);
    // "a" is checked before "b", so when both are bad the failure names "a".
    for (const auto& [key, end] : {std::pair("a", bond.a), std::pair("b", bond.b)}) {
        if (end < 0 || end >= atomCount)
            return Failure{badEnd(key, end, atomCount)};
    }
    if (bond.a == bond.b)
        return Failure{"joins atom " + std::to_string(bond.a) + " to itself"};
    // The order is clamped: 0 reads as 1 and 5 as 3.
    bond.order = std::clamp(toInt(o.value("order"), 1), 1, 3);
    const int stereo = nameIndex(toText(o.value("stereo")), stereoNamesAt, stereoNameCount);
    bond.stereo = stereo < 0 ? BondStereo::None : BondStereo(stereo);
    const int position = nameIndex(toText(o.value("position")), positionNamesAt, positionNameCount);
    bond.position = position < 0 ? BondPosition::Auto : BondPosition(position);
    bond.color = toColor(o.value("color"));
    return bond;
}

Result<Arrow> readArrow(const QJsonObject& o)
{
    Arrow arrow;
    arrow.start = QPointF(toNumber(o.value("x1"), 0), toNumber(o.value("y1"), 0));
    arrow.end = QPointF(toNumber(o.value("x2"), 0), toNumber(o.value("y2"), 0));
    // A missing kind reads as "reaction", but a kind that names no arrow is refused, unlike an
    // unknown bond stereo or position.
    const QString kindName = toText(o.value("kind"), "reaction");
    const int kind = nameIndex(kindName, arrowNamesAt, arrowNameCount);
    arrow.bend = toNumber(o.value("bend"), 0);
    if (kind < 0)
        return Failure{"has kind \"" + kindName.toStdString() + "\", which names no arrow kind"};
    for (const std::string& outside :
         {pointFault("has start", arrow.start), pointFault("has end", arrow.end)}) {
        if (!outside.empty())
            return Failure{outside};
    }
    // The bend is held to the same range as a coordinate.
    if (!paintableCoordinate(arrow.bend))
        return Failure{"has bend " + numberWords(arrow.bend) + ", outside " + coordinateRangeWords()};
    arrow.kind = ArrowKind(kind);
    arrow.color = toColor(o.value("color"));
    arrow.dashed = toFlag(o.value("dashed"));
    return arrow;
}

Result<Text> readText(const QJsonObject& o)
{
    Text text;
    text.pos = QPointF(toNumber(o.value("x"), 0), toNumber(o.value("y"), 0));
    text.text = toText(o.value("text"));
    text.scale = toNumber(o.value("scale"), 1);
    text.color = toColor(o.value("color"));
    const std::string outside = pointFault("has position", text.pos);
    if (!outside.empty())
        return Failure{outside};
    if (!paintableTextScale(text.scale))
        return Failure{"has scale " + numberWords(text.scale) + ", outside " + textScaleRangeWords()};
    return text;
}

Result<Fill> readFill(const QJsonObject& o, int atomCount)
{
    // Checked in this order: colour, then at least three entries, then each index; duplicate
    // indices are not refused.
    Fill fill{toIndices(o.value("atoms")), toColor(o.value("color"))};
    if (!fill.color.isValid())
        return Failure{"has no colour that parses"};
    if (fill.atoms.size() < 3)
        return Failure{"has " + std::to_string(fill.atoms.size()) + " atoms, fewer than 3"};
    const std::string missing = missingAtom(fill.atoms, atomCount);
    if (!missing.empty())
        return Failure{missing};
    return fill;
}

Result<Bracket> readBracket(const QJsonObject& o, int atomCount)
{
    // A bracket is square unless "round" is true.
    Bracket bracket{toIndices(o.value("atoms")), !toFlag(o.value("round")), toText(o.value("label"))};
    if (bracket.atoms.empty())
        return Failure{"has no atoms"};
    const std::string missing = missingAtom(bracket.atoms, atomCount);
    if (!missing.empty())
        return Failure{missing};
    return bracket;
}

// A ring of at least three distinct atoms, sorted ascending.
Result<std::vector<int>> readOverride(const QJsonValue& v, int atomCount)
{
    std::vector<int> ring = toIndices(v);
    // Sorting comes first so that adjacent_find finds any repeated atom and the ring is stored
    // ascending whatever order the text lists it in.
    std::sort(ring.begin(), ring.end());
    if (ring.size() < 3)
        return Failure{"has " + std::to_string(ring.size()) + " atoms, fewer than 3"};
    const std::string missing = missingAtom(ring, atomCount);
    if (!missing.empty())
        return Failure{missing};
    const auto repeated = std::adjacent_find(ring.begin(), ring.end());
    if (repeated != ring.end())
        return Failure{"lists atom " + std::to_string(*repeated) + " twice"};
    return ring;
}

// Appends every element of the array read by readOne; the first rejected one's failure, named by what and
// its index.
template <typename T, typename F>
Result<Done> readAll(const QJsonValue& array, const char* what, std::vector<T>& out, F readOne)
{
    // A missing or non-array value reads as no records; a failure reads, for example, "bond 2
    // joins atom 4 to itself".
    const QJsonArray elements = array.toArray();
    out.reserve(elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i) {
        Result<T> record = readOne(elements[i]);
        if (!record)
            return Failure{std::string(what) + " " + std::to_string(i) + " " + record.reason()};
        out.push_back(std::move(*record));
    }
    return Done{};
}

// The top-level object of a native text, or why there is none.
Result<QJsonObject> envelope(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(json, &error);
    // The failure carries Qt's message and the byte offset where parsing stopped.
    if (error.error != QJsonParseError::NoError)
        return Failure{"not JSON: " + error.errorString().toStdString() + " at offset " +
                       std::to_string(error.offset)};
    if (!parsed.isObject())
        return Failure{"not a JSON object"};
    const QJsonObject top = parsed.object();
    if (toText(top.value("format")) != QLatin1String(formatName))
        return Failure{std::string("\"format\" is not \"") + formatName + "\""};
    if (toInt(top.value("version"), 0) != formatVersion)
        return Failure{"\"version\" is not " + std::to_string(formatVersion)};
    return top;
}

} // namespace

QByteArray Document::toJson() const
{
    JsonWriter json;
    // Only a guess at the final size; the string still grows past it when needed.
    json.text.reserve(160 * atoms.size() + 100 * bonds.size() + 200);
    json.beginObject();
    // Top-level members follow QJsonObject's key order too: "aromaticCircleOverrides" sorts before
    // "aromaticCircles" because 'O' sorts before 's'.
    writeRecords(json, "aromaticCircleOverrides", aromaticCircleOverrides, writeIndices);
    if (aromaticCircles)
        json.member("aromaticCircles", true);
    writeRecords(json, "arrows", arrows, writeArrow);
    writeRecords(json, "atoms", atoms, writeAtom, true);
    writeRecords(json, "bonds", bonds, writeBond, true);
    writeRecords(json, "brackets", brackets, writeBracket);
    if (carbonLabels == CarbonLabels::Terminal)
        json.member("carbonLabels", carbonLabelsTerminalName);
    else if (carbonLabels == CarbonLabels::All)
        json.member("carbonLabels", carbonLabelsAllName);
    writeRecords(json, "fills", fills, writeFill);
    json.member("format", formatName);
    if (hideImplicitH)
        json.member("hideImplicitH", true);
    // The page is written only when it has a name, so corner coordinates on an unnamed page are
    // dropped and read back as 0.
    if (!page.name.isEmpty()) {
        json.key("page");
        json.beginObject();
        json.member("name", page.name);
        json.member("x", page.x);
        json.member("y", page.y);
        json.endObject();
    }
    if (showAtomNumbers)
        json.member("showAtomNumbers", true);
    if (showStereo)
        json.member("showStereo", true);
    if (!style.isEmpty())
        json.member("style", style);
    writeRecords(json, "texts", texts, writeText);
    json.member("version", formatVersion);
    json.endObject();
    return QByteArray::fromStdString(json.text);
}

Result<Document> Document::fromJson(const QByteArray& json)
{
    // The record count is checked on the raw bytes before Qt builds a JSON tree for them.
    if (std::optional<Failure> refusal = recordsPastBudget(json))
        return *refusal;
    const Result<QJsonObject> parsed = envelope(json);
    if (!parsed)
        return parsed.failure();
    const QJsonObject& top = *parsed;

    Document doc;
    doc.style = toText(top.value("style"));
    const QString carbons = toText(top.value("carbonLabels"));
    if (carbons == QLatin1String(carbonLabelsAllName))
        doc.carbonLabels = CarbonLabels::All;
    else if (carbons == QLatin1String(carbonLabelsTerminalName))
        doc.carbonLabels = CarbonLabels::Terminal;
    doc.hideImplicitH = toFlag(top.value("hideImplicitH"));
    doc.showStereo = toFlag(top.value("showStereo"));
    doc.showAtomNumbers = toFlag(top.value("showAtomNumbers"));
    doc.aromaticCircles = toFlag(top.value("aromaticCircles"));

    // A missing "page" reads as an empty object, so the corner reads as (0, 0) and the name as
    // empty.
    const QJsonObject page = top.value("page").toObject();
    doc.page = Page{toText(page.value("name")), toNumber(page.value("x"), 0), toNumber(page.value("y"), 0)};
    const std::string outside = pointFault("the page corner lies at", QPointF(doc.page.x, doc.page.y));
    if (!outside.empty())
        return Failure{outside};

    Result<Done> read = readAll(top.value("atoms"), "atom", doc.atoms,
                                [](const QJsonValue& e) { return readAtom(e.toObject()); });
    // Fixed once the atoms are read; every later list checks its atom indices against it.
    const int n = int(doc.atoms.size());
    if (read)
        read = readAll(top.value("bonds"), "bond", doc.bonds,
                       [n](const QJsonValue& e) { return readBond(e.toObject(), n); });
    if (read)
        read = readAll(top.value("arrows"), "arrow", doc.arrows,
                       [](const QJsonValue& e) { return readArrow(e.toObject()); });
    if (read)
        read = readAll(top.value("texts"), "text", doc.texts,
                       [](const QJsonValue& e) { return readText(e.toObject()); });
    if (read)
        read = readAll(top.value("fills"), "fill", doc.fills,
                       [n](const QJsonValue& e) { return readFill(e.toObject(), n); });
    if (read)
        read = readAll(top.value("brackets"), "bracket", doc.brackets,
                       [n](const QJsonValue& e) { return readBracket(e.toObject(), n); });
    if (read)
        read = readAll(top.value("aromaticCircleOverrides"), "aromatic circle override",
                       doc.aromaticCircleOverrides, [n](const QJsonValue& e) { return readOverride(e, n); });
    // The first list that fails sets read, which skips the lists after it.
    if (!read)
        return read.failure();
    return doc;
}
