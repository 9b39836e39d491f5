#include "document/budget.h"
#include "document/document.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const char* const formatName = "vorlane";
constexpr int formatVersion = 1;

// ---- writing ----

QJsonArray indexArray(const std::vector<int>& indices)
{
    QJsonArray array;
    for (int i : indices)
        array.append(i);
    return array;
}

// Sets "color" when the colour is valid.
void putColor(QJsonObject& object, const QColor& color)
{
    if (color.isValid())
        object.insert("color", color.name());
}

QJsonObject atomObject(const Atom& atom)
{
    QJsonObject o{{"x", atom.pos.x()}, {"y", atom.pos.y()}, {"z", atom.z}};
    if (atom.charge != 0)
        o.insert("charge", atom.charge);
    if (!atom.label.isEmpty())
        o.insert("label", atom.label);
    putColor(o, atom.color);
    if (atom.map != 0)
        o.insert("map", atom.map);
    if (atom.lonePairs != 0)
        o.insert("lonePairs", atom.lonePairs);
    if (atom.radicals != 0)
        o.insert("radicals", atom.radicals);
    if (atom.partial != 0)
        o.insert("partial", atom.partial);
    return o;
}

QJsonObject bondObject(const Bond& bond)
{
    QJsonObject o{{"a", bond.a}, {"b", bond.b}, {"order", bond.order}};
    if (bond.stereo != BondStereo::None)
        o.insert("stereo", enumName(bond.stereo));
    if (bond.position != BondPosition::Auto)
        o.insert("position", enumName(bond.position));
    putColor(o, bond.color);
    return o;
}

QJsonObject arrowObject(const Arrow& arrow)
{
    QJsonObject o{{"x1", arrow.start.x()},
                  {"y1", arrow.start.y()},
                  {"x2", arrow.end.x()},
                  {"y2", arrow.end.y()},
                  {"kind", enumName(arrow.kind)}};
    if (arrow.bend != 0)
        o.insert("bend", arrow.bend);
    putColor(o, arrow.color);
    if (arrow.dashed)
        o.insert("dashed", true);
    return o;
}

QJsonObject textObject(const Text& text)
{
    QJsonObject o{{"x", text.pos.x()}, {"y", text.pos.y()}, {"text", text.text}};
    if (text.scale != 1)
        o.insert("scale", text.scale);
    putColor(o, text.color);
    return o;
}

QJsonObject bracketObject(const Bracket& bracket)
{
    QJsonObject o{{"atoms", indexArray(bracket.atoms)}};
    if (!bracket.square)
        o.insert("round", true);
    if (!bracket.label.isEmpty())
        o.insert("label", bracket.label);
    return o;
}

// Adds key with the records' objects when there is at least one record.
template <typename T, typename F>
void putRecords(QJsonObject& top, const char* key, const std::vector<T>& records, F toObject)
{
    if (records.empty())
        return;
    QJsonArray array;
    for (const T& record : records)
        array.append(toObject(record));
    top.insert(key, array);
}

// ---- reading ----

// A whole JSON number within 32 bits, else fallback.
int toInt(const QJsonValue& v, int fallback)
{
    if (!v.isDouble())
        return fallback;
    const double d = v.toDouble();
    if (d != std::floor(d) || d < double(INT_MIN) || d > double(INT_MAX))
        return fallback;
    return int(d);
}

double toNumber(const QJsonValue& v, double fallback)
{
    return v.isDouble() ? v.toDouble() : fallback;
}

QString toText(const QJsonValue& v, const QString& fallback = QString())
{
    return v.isString() ? v.toString() : fallback;
}

bool toFlag(const QJsonValue& v)
{
    return v.isBool() && v.toBool();
}

QColor toColor(const QJsonValue& v)
{
    return QColor::fromString(toText(v));
}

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
    for (int i = 0; i < count; ++i) {
        if (text == QLatin1String(enumNames[first + i]))
            return i;
    }
    return -1;
}

// A number in a message: six significant digits, as the paintable range is written.
std::string number(double v)
{
    return QString::number(v, 'g', 6).toStdString();
}

// Why a point cannot be painted; empty when it can.
std::string pointFault(const char* what, QPointF p)
{
    if (paintableCoordinate(p.x()) && paintableCoordinate(p.y()))
        return {};
    return std::string(what) + " (" + number(p.x()) + ", " + number(p.y()) +
           ") outside the paintable range of +-" + number(maxPaintableCoordinate);
}

// Why a list of atom indices names an atom that does not exist; empty when every index names one.
std::string missingAtom(const std::vector<int>& indices, int atomCount)
{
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
    return v.isNull() ? std::nan("") : toNumber(v, 0);
}

Result<Atom> readAtom(const QJsonObject& o)
{
    Atom atom;
    atom.pos = QPointF(toCoordinate(o.value("x")), toCoordinate(o.value("y")));
    const std::string outside = pointFault("has position", atom.pos);
    if (!outside.empty())
        return Failure{outside};
    atom.z = toInt(o.value("z"), 6);
    atom.charge = toInt(o.value("charge"), 0);
    atom.label = toText(o.value("label"));
    atom.color = toColor(o.value("color"));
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
    for (const auto& [key, end] : {std::pair("a", bond.a), std::pair("b", bond.b)}) {
        if (end < 0 || end >= atomCount)
            return Failure{badEnd(key, end, atomCount)};
    }
    if (bond.a == bond.b)
        return Failure{"joins atom " + std::to_string(bond.a) + " to itself"};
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
    if (!paintableCoordinate(arrow.bend))
        return Failure{"has bend " + number(arrow.bend) + ", outside the paintable range of +-" +
                       number(maxPaintableCoordinate)};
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
        return Failure{"has scale " + number(text.scale) + ", outside the paintable range " +
                       number(minTextScale) + " to " + number(maxTextScale)};
    return text;
}

Result<Fill> readFill(const QJsonObject& o, int atomCount)
{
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
    QJsonArray atomArray;
    for (const Atom& atom : atoms)
        atomArray.append(atomObject(atom));
    QJsonArray bondArray;
    for (const Bond& bond : bonds)
        bondArray.append(bondObject(bond));
    QJsonObject top{
        {"format", formatName}, {"version", formatVersion}, {"atoms", atomArray}, {"bonds", bondArray}};
    putRecords(top, "arrows", arrows, arrowObject);
    putRecords(top, "texts", texts, textObject);
    putRecords(top, "fills", fills, [](const Fill& fill) {
        return QJsonObject{{"atoms", indexArray(fill.atoms)}, {"color", fill.color.name()}};
    });
    putRecords(top, "brackets", brackets, bracketObject);
    if (!style.isEmpty())
        top.insert("style", style);
    if (carbonLabels == CarbonLabels::Terminal)
        top.insert("carbonLabels", carbonLabelsTerminalName);
    else if (carbonLabels == CarbonLabels::All)
        top.insert("carbonLabels", carbonLabelsAllName);
    const std::pair<const char*, bool> flags[] = {{"hideImplicitH", hideImplicitH},
                                                  {"showStereo", showStereo},
                                                  {"showAtomNumbers", showAtomNumbers},
                                                  {"aromaticCircles", aromaticCircles}};
    for (const auto& [key, set] : flags) {
        if (set)
            top.insert(key, true);
    }
    if (!page.name.isEmpty())
        top.insert("page", QJsonObject{{"name", page.name}, {"x", page.x}, {"y", page.y}});
    putRecords(top, "aromaticCircleOverrides", aromaticCircleOverrides, indexArray);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

Result<Document> Document::fromJson(const QByteArray& json)
{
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

    const QJsonObject page = top.value("page").toObject();
    doc.page = Page{toText(page.value("name")), toNumber(page.value("x"), 0), toNumber(page.value("y"), 0)};
    const std::string outside = pointFault("the page corner lies at", QPointF(doc.page.x, doc.page.y));
    if (!outside.empty())
        return Failure{outside};

    Result<Done> read = readAll(top.value("atoms"), "atom", doc.atoms,
                                [](const QJsonValue& e) { return readAtom(e.toObject()); });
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
    if (!read)
        return read.failure();
    return doc;
}
