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

bool allNamed(const std::vector<int>& indices, int atomCount)
{
    return std::all_of(indices.begin(), indices.end(),
                       [atomCount](int i) { return i >= 0 && i < atomCount; });
}

// An atom coordinate: null, the writer's form of a value that is not finite, reads as NaN.
double toCoordinate(const QJsonValue& v)
{
    return v.isNull() ? std::nan("") : toNumber(v, 0);
}

std::optional<Atom> readAtom(const QJsonObject& o)
{
    Atom atom;
    atom.pos = QPointF(toCoordinate(o.value("x")), toCoordinate(o.value("y")));
    if (!paintableCoordinate(atom.pos.x()) || !paintableCoordinate(atom.pos.y()))
        return std::nullopt;
    atom.z = toInt(o.value("z"), 6);
    atom.charge = toInt(o.value("charge"), 0);
    atom.label = toText(o.value("label"));
    atom.color = toColor(o.value("color"));
    atom.map = std::max(0, toInt(o.value("map"), 0));
    atom.lonePairs = std::clamp(toInt(o.value("lonePairs"), 0), 0, 4);
    atom.radicals = std::clamp(toInt(o.value("radicals"), 0), 0, 2);
    atom.partial = std::clamp(toInt(o.value("partial"), 0), -1, 1);
    return atom;
}

std::optional<Bond> readBond(const QJsonObject& o, int atomCount)
{
    Bond bond;
    bond.a = toInt(o.value("a"), -1);
    bond.b = toInt(o.value("b"), -1);
    if (bond.a < 0 || bond.a >= atomCount || bond.b < 0 || bond.b >= atomCount || bond.a == bond.b)
        return std::nullopt;
    bond.order = std::clamp(toInt(o.value("order"), 1), 1, 3);
    const int stereo = nameIndex(toText(o.value("stereo")), stereoNamesAt, stereoNameCount);
    bond.stereo = stereo < 0 ? BondStereo::None : BondStereo(stereo);
    const int position = nameIndex(toText(o.value("position")), positionNamesAt, positionNameCount);
    bond.position = position < 0 ? BondPosition::Auto : BondPosition(position);
    bond.color = toColor(o.value("color"));
    return bond;
}

std::optional<Arrow> readArrow(const QJsonObject& o)
{
    Arrow arrow;
    arrow.start = QPointF(toNumber(o.value("x1"), 0), toNumber(o.value("y1"), 0));
    arrow.end = QPointF(toNumber(o.value("x2"), 0), toNumber(o.value("y2"), 0));
    const int kind = nameIndex(toText(o.value("kind"), "reaction"), arrowNamesAt, arrowNameCount);
    arrow.bend = toNumber(o.value("bend"), 0);
    if (kind < 0 || !paintableCoordinate(arrow.start.x()) || !paintableCoordinate(arrow.start.y()) ||
        !paintableCoordinate(arrow.end.x()) || !paintableCoordinate(arrow.end.y()) ||
        !paintableCoordinate(arrow.bend))
        return std::nullopt;
    arrow.kind = ArrowKind(kind);
    arrow.color = toColor(o.value("color"));
    arrow.dashed = toFlag(o.value("dashed"));
    return arrow;
}

std::optional<Text> readText(const QJsonObject& o)
{
    Text text;
    text.pos = QPointF(toNumber(o.value("x"), 0), toNumber(o.value("y"), 0));
    text.text = toText(o.value("text"));
    text.scale = toNumber(o.value("scale"), 1);
    text.color = toColor(o.value("color"));
    if (!paintableCoordinate(text.pos.x()) || !paintableCoordinate(text.pos.y()) ||
        !paintableTextScale(text.scale))
        return std::nullopt;
    return text;
}

std::optional<Fill> readFill(const QJsonObject& o, int atomCount)
{
    Fill fill{toIndices(o.value("atoms")), toColor(o.value("color"))};
    if (!fill.color.isValid() || fill.atoms.size() < 3 || !allNamed(fill.atoms, atomCount))
        return std::nullopt;
    return fill;
}

std::optional<Bracket> readBracket(const QJsonObject& o, int atomCount)
{
    Bracket bracket{toIndices(o.value("atoms")), !toFlag(o.value("round")), toText(o.value("label"))};
    if (bracket.atoms.empty() || !allNamed(bracket.atoms, atomCount))
        return std::nullopt;
    return bracket;
}

// A ring of at least three distinct atoms, sorted ascending.
std::optional<std::vector<int>> readOverride(const QJsonValue& v, int atomCount)
{
    std::vector<int> ring = toIndices(v);
    std::sort(ring.begin(), ring.end());
    if (ring.size() < 3 || ring.front() < 0 || ring.back() >= atomCount ||
        std::adjacent_find(ring.begin(), ring.end()) != ring.end())
        return std::nullopt;
    return ring;
}

// Appends every element of the array read by readOne; false when one is rejected.
template <typename T, typename F> bool readAll(const QJsonValue& array, std::vector<T>& out, F readOne)
{
    const QJsonArray elements = array.toArray();
    out.reserve(elements.size());
    for (const QJsonValue& e : elements) {
        std::optional<T> record = readOne(e);
        if (!record)
            return false;
        out.push_back(std::move(*record));
    }
    return true;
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

std::optional<Document> Document::fromJson(const QByteArray& json)
{
    const QJsonObject top = QJsonDocument::fromJson(json).object();
    if (toText(top.value("format")) != QLatin1String(formatName) ||
        toInt(top.value("version"), 0) != formatVersion)
        return std::nullopt;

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
    if (!paintableCoordinate(doc.page.x) || !paintableCoordinate(doc.page.y))
        return std::nullopt;

    if (!readAll(top.value("atoms"), doc.atoms, [](const QJsonValue& e) { return readAtom(e.toObject()); }))
        return std::nullopt;
    const int n = int(doc.atoms.size());

    const bool ok =
        readAll(top.value("bonds"), doc.bonds,
                [n](const QJsonValue& e) { return readBond(e.toObject(), n); }) &&
        readAll(top.value("arrows"), doc.arrows,
                [](const QJsonValue& e) { return readArrow(e.toObject()); }) &&
        readAll(top.value("texts"), doc.texts, [](const QJsonValue& e) { return readText(e.toObject()); }) &&
        readAll(top.value("fills"), doc.fills,
                [n](const QJsonValue& e) { return readFill(e.toObject(), n); }) &&
        readAll(top.value("brackets"), doc.brackets,
                [n](const QJsonValue& e) { return readBracket(e.toObject(), n); }) &&
        readAll(top.value("aromaticCircleOverrides"), doc.aromaticCircleOverrides,
                [n](const QJsonValue& e) { return readOverride(e, n); });
    if (!ok)
        return std::nullopt;
    return doc;
}
