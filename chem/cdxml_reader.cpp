#include "chem/cdxml_reader.h"

#include "chem/abbreviations.h"
#include "chem/cdx_codec.h"
#include "chem/conversion.h"

#include <GraphMol/Conformer.h>
#include <GraphMol/FileParsers/CDXMLParser.h>
#include <GraphMol/FileParsers/MolFileStereochem.h>
#include <GraphMol/RWMol.h>

#include <QHash>
#include <QLineF>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace chem {
namespace {

using namespace Qt::Literals::StringLiterals;

constexpr double assumedCdxmlBond = 30;
// Half the side of the square in which an atom counts as lying on a node's point.
constexpr double nodeTolerance = 0.6;
// Farthest a lone-pair symbol may lie from the atom that takes it.
constexpr double lonePairReach = 20.16;
// The toolkit's XML parser recurses once per element level and overflows the stack on very deep nesting;
// ChemDraw files nest about ten levels.
constexpr int deepestNesting = 256;
// The toolkit takes seconds for a chain of two thousand atoms and minutes beyond; drawings in ChemDraw files
// have at most a few hundred atoms in one fragment.
constexpr int largestFragment = 1000;
// The toolkit's time also grows with the number of fragments; the largest ChemDraw pages hold under two
// thousand nodes.
constexpr int mostNodes = 20000;

// Node types whose nodes carry a label for a group (abbreviations, generic groups, alternative groups).
const QStringList& nicknameNodeTypes()
{
    static const QStringList types{
        u"Fragment"_s,
        u"Nickname"_s,
        u"GenericNickname"_s,
        u"Unspecified"_s,
        u"Anonymous"_s,
        u"AnonymousAlternativeGroup"_s,
        u"NamedAlternativeGroup"_s,
        u"Variable"_s,
    };
    return types;
}

// Parts of a number list split at single spaces, empty parts kept; a part that is no number reads as 0.
std::vector<double> numberParts(QStringView value)
{
    std::vector<double> numbers;
    for (QStringView part : value.split(u' '))
        numbers.push_back(part.toDouble());
    return numbers;
}

// A 32-bit decimal id; 0 when missing or malformed.
qint32 idValue(QStringView value)
{
    bool ok = false;
    const int id = value.toInt(&ok);
    return ok ? id : 0;
}

// Whether the attribute occurs, also with an empty value.
bool present(const QXmlStreamAttributes& attributes, QLatin1StringView name)
{
    return std::any_of(attributes.begin(), attributes.end(),
                       [name](const QXmlStreamAttribute& a) { return a.qualifiedName() == name; });
}

// A group's label node: its id and point, its label text and where that starts, and the points of its inner
// nodes.
struct LabelNode {
    qint32 id = 0;
    // Files of some other writers give a group's node no point; such a node is matched by its inner nodes
    // only.
    std::optional<QPointF> point;
    QPointF labelPos;
    QString label;
    double fontScale = 1;
    std::vector<QPointF> children;
    // Ids of the nodes inside, which the toolkit's atoms of the group carry.
    QSet<qint32> childIds;
};

// What the engine's own pass over the XML gathers.
struct Gathered {
    double scale = internalBondLength / assumedCdxmlBond;
    // Scale in force at the first node, which the toolkit's molecules are converted with.
    std::optional<double> nodeScale;
    // A bond length or node point that is not a finite number marks the file as damaged.
    bool damaged = false;
    QHash<qint32, int> bondCounts;
    std::vector<LabelNode> labelNodes;
    std::vector<Text> texts;
    std::vector<Arrow> arrows;
    std::vector<QPointF> lonePairs;
};

void readGraphic(const QXmlStreamAttributes& attributes, Gathered& out)
{
    // A superseded graphic is drawn again by the object that replaces it; arrows drawn as graphics are not
    // read.
    if (present(attributes, "SupersededBy"_L1) || !attributes.value("ArrowType"_L1).isEmpty() ||
        attributes.value("OvalType"_L1).contains(u"Filled"))
        return;
    const std::vector<double> box = numberParts(attributes.value("BoundingBox"_L1));
    if (box.size() != 4)
        return;
    const double s = out.scale;
    const QStringView type = attributes.value("GraphicType"_L1);
    if (type == u"Symbol") {
        if (attributes.value("SymbolType"_L1) == u"LonePair")
            out.lonePairs.emplace_back(box[0] * s, box[1] * s);
        return;
    }
    Arrow shape;
    shape.start = QPointF(box[0] * s, box[1] * s);
    shape.end = QPointF(box[2] * s, box[3] * s);
    shape.dashed = attributes.value("LineType"_L1).contains(u"Dash");
    if (type == u"Rectangle") {
        shape.kind = attributes.value("RectangleType"_L1).contains(u"RoundEdge") ? ArrowKind::RoundedBox
                                                                                 : ArrowKind::Box;
    } else if (type == u"Line") {
        shape.kind = ArrowKind::Line;
    } else if (type == u"Oval") {
        // The axis-parallel ellipse through the farther axis end in each direction.
        const QPointF c = parseCdxmlPoint(attributes.value("Center3D"_L1), s);
        const QPointF a = parseCdxmlPoint(attributes.value("MajorAxisEnd3D"_L1), s);
        const QPointF m = parseCdxmlPoint(attributes.value("MinorAxisEnd3D"_L1), s);
        const double rx = std::max(std::abs(a.x() - c.x()), std::abs(m.x() - c.x()));
        const double ry = std::max(std::abs(a.y() - c.y()), std::abs(m.y() - c.y()));
        shape.kind = ArrowKind::Ellipse;
        shape.start = QPointF(c.x() - rx, c.y() - ry);
        shape.end = QPointF(c.x() + rx, c.y() + ry);
    } else {
        return;
    }
    out.arrows.push_back(shape);
}

// Kind of an arrow with one head: hollow heads are retrosynthetic, half heads fishhooks.
ArrowKind oneHeadedKind(const QXmlStreamAttributes& attributes, QStringView head, QStringView tail)
{
    if (attributes.value("ArrowheadType"_L1) == u"Hollow")
        return ArrowKind::Retro;
    if (head.startsWith(u"Half") || tail.startsWith(u"Half"))
        return ArrowKind::Fishhook;
    return ArrowKind::Reaction;
}

// Signed sagitta of the arc through the arrow's ends around the arc's centre.
double arcBend(const QXmlStreamAttributes& attributes, const Arrow& arrow, double angularSize, double s)
{
    const QPointF c = parseCdxmlPoint(attributes.value("Center3D"_L1), s);
    const QPointF axisEnd = parseCdxmlPoint(attributes.value("MajorAxisEnd3D"_L1), s);
    const double r = QLineF(c, axisEnd).length();
    const QPointF m = (arrow.start + arrow.end) / 2;
    const double d = QLineF(c, m).length();
    const double chord = QLineF(arrow.start, arrow.end).length();
    if (!(d > 1e-6 && chord > 1e-6))
        return 0;
    // Up to a half circle the arc's midpoint lies beyond the chord's as seen from the centre, past it on the
    // far side.
    const double side = angularSize <= 180 ? 1 : -1;
    const QPointF q = c + side * r * (m - c) / d;
    const QPointF dir = arrow.end - arrow.start;
    return ((q.x() - m.x()) * dir.y() - (q.y() - m.y()) * dir.x()) / chord;
}

void readArrow(const QXmlStreamAttributes& attributes, Gathered& out)
{
    const double s = out.scale;
    const QStringView head = attributes.value("ArrowheadHead"_L1);
    const QStringView tail = attributes.value("ArrowheadTail"_L1);
    const QPointF tailPoint = parseCdxmlPoint(attributes.value("Tail3D"_L1), s);
    const QPointF headPoint = parseCdxmlPoint(attributes.value("Head3D"_L1), s);
    Arrow arrow;
    arrow.start = tailPoint;
    arrow.end = headPoint;
    if (!head.isEmpty() && !tail.isEmpty()) {
        arrow.kind =
            present(attributes, "ArrowShaftSpacing"_L1) ? ArrowKind::Equilibrium : ArrowKind::Resonance;
    } else if (!head.isEmpty()) {
        arrow.kind = oneHeadedKind(attributes, head, tail);
    } else if (!tail.isEmpty()) {
        // The only head sits at the tail: reversed, so that the end carries the head.
        arrow.kind = oneHeadedKind(attributes, head, tail);
        arrow.start = headPoint;
        arrow.end = tailPoint;
    } else {
        arrow.kind = ArrowKind::Line;
        arrow.dashed = attributes.value("LineType"_L1).contains(u"Dash");
        out.arrows.push_back(arrow);
        return;
    }
    const double angularSize = std::abs(attributes.value("AngularSize"_L1).toDouble());
    if (angularSize > 1 && arrow.kind != ArrowKind::Equilibrium)
        arrow.bend = arcBend(attributes, arrow, angularSize, s);
    out.arrows.push_back(arrow);
}

enum class Element { Cdxml, Node, Bond, Text, Run, Fragment, Graphic, Arrow, Other };

Element elementOf(QStringView name)
{
    static const std::pair<const char16_t*, Element> names[] = {
        {u"CDXML", Element::Cdxml},     {u"n", Element::Node},      {u"b", Element::Bond},
        {u"t", Element::Text},          {u"s", Element::Run},       {u"fragment", Element::Fragment},
        {u"graphic", Element::Graphic}, {u"arrow", Element::Arrow},
    };
    for (const auto& [text, element] : names)
        if (name == QStringView(text))
            return element;
    return Element::Other;
}

// Text that declares UTF-8, or no encoding, with stray bytes of another code page in it (some writers copy
// Windows-1252 characters into attributes and texts): each ill-formed sequence becomes U+FFFD, so that the
// XML pass does not stop at the first of them.
QByteArray validUtf8(const QByteArray& data)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(data);
    if (!decoder.hasError())
        return data;
    static const QRegularExpression declared(
        QStringLiteral(R"(\A\s*<\?xml[^>]*encoding\s*=\s*["']([^"']*)["'])"));
    const QRegularExpressionMatch match = declared.match(QString::fromLatin1(data.left(256)));
    if (match.hasMatch() && match.captured(1).compare(u"utf-8", Qt::CaseInsensitive) != 0)
        return data;
    return text.toUtf8();
}

// The engine's own pass: label nodes, bond ends, free texts, arrows, shapes and lone pairs, in document
// order. An XML error ends it quietly with what was gathered so far.
Gathered gather(const QByteArray& data)
{
    struct Open {
        Element element;
        int labelNode;
    };
    Gathered out;
    std::vector<Open> stack;
    int atomScopes = 0; // open "n" and "fragment" elements, inside which a "t" is an atom label
    int currentText = -1;
    int currentLabel = -1;

    const auto startElement = [&](const QXmlStreamReader& reader) {
        const QXmlStreamAttributes attributes = reader.attributes();
        const int parentLabel = stack.empty() ? -1 : stack.back().labelNode;
        const Element element = elementOf(reader.name());
        stack.push_back({element, -1});
        const double s = out.scale;
        switch (element) {
        case Element::Cdxml:
            if (present(attributes, "BondLength"_L1)) {
                const double b = attributes.value("BondLength"_L1).toDouble();
                out.damaged = out.damaged || !std::isfinite(b);
                out.scale = internalBondLength / std::max(b, 1.0);
            }
            break;
        case Element::Bond:
            out.bondCounts[idValue(attributes.value("B"_L1))] += 1;
            out.bondCounts[idValue(attributes.value("E"_L1))] += 1;
            break;
        case Element::Node: {
            ++atomScopes;
            if (!out.nodeScale)
                out.nodeScale = s;
            const QPointF point = parseCdxmlPoint(attributes.value("p"_L1), s);
            out.damaged = out.damaged || !std::isfinite(point.x()) || !std::isfinite(point.y());
            const QStringView type = attributes.value("NodeType"_L1);
            // A group's external connection point lies on the atom outside that the group is bonded to.
            const qint32 id = idValue(attributes.value("id"_L1));
            if (type != u"ExternalConnectionPoint") {
                for (const Open& open : stack) {
                    if (open.labelNode != -1) {
                        out.labelNodes[open.labelNode].children.push_back(point);
                        out.labelNodes[open.labelNode].childIds.insert(id);
                    }
                }
            }
            if (nicknameNodeTypes().contains(type)) {
                LabelNode node;
                node.id = id;
                if (present(attributes, "p"_L1))
                    node.point = point;
                stack.back().labelNode = int(out.labelNodes.size());
                out.labelNodes.push_back(std::move(node));
            }
            break;
        }
        case Element::Fragment:
            ++atomScopes;
            break;
        case Element::Text: {
            const std::vector<double> box = numberParts(attributes.value("BoundingBox"_L1));
            QPointF pos = parseCdxmlPoint(attributes.value("p"_L1), s);
            if (box.size() == 4)
                pos.setX(std::min(box[0], box[2]) * s);
            if (parentLabel != -1) {
                out.labelNodes[parentLabel].labelPos = pos;
                currentLabel = parentLabel;
            } else if (atomScopes == 0) {
                currentText = int(out.texts.size());
                out.texts.push_back(Text{pos, QString(), 1, QColor()});
            }
            break;
        }
        case Element::Run:
            if ((currentText != -1 || currentLabel != -1) && present(attributes, "size"_L1)) {
                // A size that gives no positive finite scale keeps the scale read so far.
                const double v = attributes.value("size"_L1).toDouble() * s / 10;
                if (v > 0 && std::isfinite(v)) {
                    if (currentText != -1)
                        out.texts[currentText].scale = v;
                    else
                        out.labelNodes[currentLabel].fontScale = v;
                }
            }
            break;
        case Element::Graphic:
            readGraphic(attributes, out);
            break;
        case Element::Arrow:
            readArrow(attributes, out);
            break;
        case Element::Other:
            break;
        }
    };

    QXmlStreamReader reader(validUtf8(data));
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            startElement(reader);
            break;
        case QXmlStreamReader::EndElement: {
            if (stack.empty())
                break;
            const Element element = stack.back().element;
            if (element == Element::Text) {
                currentText = -1;
                currentLabel = -1;
            }
            if (element == Element::Node || element == Element::Fragment)
                --atomScopes;
            stack.pop_back();
            break;
        }
        case QXmlStreamReader::Characters:
            if (!stack.empty() && stack.back().element == Element::Run) {
                if (currentText != -1)
                    out.texts[currentText].text += reader.text();
                if (currentLabel != -1)
                    out.labelNodes[currentLabel].label += reader.text();
            }
            break;
        default:
            break;
        }
    }
    return out;
}

QString cleanText(const QString& text)
{
    QString cleaned = text.trimmed();
    cleaned.replace(QChar(u'\r'), QChar(u'\n'));
    return cleaned;
}

// Texts without visible characters are dropped; the others and every label are trimmed, with line feeds for
// carriage returns.
void cleanTexts(Gathered& gathered)
{
    std::vector<Text> kept;
    for (Text& text : gathered.texts) {
        if (text.text.trimmed().isEmpty())
            continue;
        text.text = cleanText(text.text);
        kept.push_back(std::move(text));
    }
    gathered.texts = std::move(kept);
    for (LabelNode& node : gathered.labelNodes)
        node.label = cleanText(node.label);
}

// A start or end tag of XML text, the bytes [begin, finish) of it.
struct Tag {
    bool end = false;
    QByteArrayView name;
    bool selfClosing = false;
    qsizetype begin = 0;
    qsizetype finish = 0;
};

// Calls visit for every start and end tag of XML text, in order, while it returns true; false when visit
// stopped it. Comments, processing instructions, CDATA and declarations are passed over, and quoted attribute
// values.
template <typename Visit> bool forEachTag(const QByteArray& text, Visit visit)
{
    const qsizetype n = text.size();
    const char* c = text.constData();
    const auto after = [&](qsizetype from, const char* end) {
        const qsizetype at = text.indexOf(end, from);
        return at < 0 ? n : at + qsizetype(std::strlen(end));
    };
    const auto nameEnd = [&](qsizetype k) {
        while (k < n && !std::strchr(" \t\r\n/>", c[k]))
            ++k;
        return k;
    };
    for (qsizetype i = text.indexOf('<'); i >= 0 && i < n; i = text.indexOf('<', i)) {
        const QByteArrayView rest = QByteArrayView(text).sliced(i);
        Tag tag;
        tag.begin = i;
        if (rest.startsWith("<!--")) {
            i = after(i + 4, "-->");
            continue;
        }
        if (rest.startsWith("<![CDATA[")) {
            i = after(i + 9, "]]>");
            continue;
        }
        if (rest.startsWith("<?")) {
            i = after(i + 2, "?>");
            continue;
        }
        if (rest.startsWith("<!")) {
            i = after(i + 2, ">");
            continue;
        }
        if (rest.startsWith("</")) {
            tag.end = true;
            tag.name = QByteArrayView(c + i + 2, nameEnd(i + 2) - i - 2);
            i = tag.finish = after(i + 2, ">");
        } else {
            qsizetype k = nameEnd(i + 1);
            tag.name = QByteArrayView(c + i + 1, k - i - 1);
            char quote = 0;
            bool afterEquals = false;
            for (; k < n && (quote || c[k] != '>'); ++k) {
                if (quote) {
                    if (c[k] == quote)
                        quote = 0;
                } else if (c[k] == '=') {
                    afterEquals = true;
                } else if (afterEquals && (c[k] == '"' || c[k] == '\'')) {
                    quote = c[k];
                    afterEquals = false;
                } else if (c[k] != ' ' && c[k] != '\t' && c[k] != '\n' && c[k] != '\r') {
                    afterEquals = false;
                }
            }
            tag.selfClosing = k >= n || c[k - 1] == '/';
            i = tag.finish = std::min(k + 1, n);
        }
        if (!visit(tag))
            return false;
    }
    return true;
}

// Whether XML text is within what the toolkit's CDXML reader handles in bounded time and stack: its parser
// recurses once per element level, its stereo perception grows with the cube of a fragment's size, and its
// time with the number of fragments.
bool withinToolkitLimits(const QByteArray& text)
{
    std::vector<bool> open; // one entry per open element: whether it is a fragment
    int fragments = 0;
    int nodes = 0;
    int allNodes = 0;
    return forEachTag(text, [&](const Tag& tag) {
        if (tag.end) {
            if (!open.empty()) {
                fragments -= open.back();
                open.pop_back();
            }
            return true;
        }
        if (tag.name == "n" && (++allNodes > mostNodes || (fragments > 0 && ++nodes > largestFragment)))
            return false;
        if (!tag.selfClosing) {
            const bool fragment = tag.name == "fragment";
            if (fragment && fragments == 0)
                nodes = 0;
            fragments += fragment;
            open.push_back(fragment);
        }
        return int(open.size()) <= deepestNesting;
    });
}

// How a bond's "Order" reaches the toolkit and the drawing. The toolkit's reader takes "1.5" as an aromatic
// bond and any other value by its leading integer, and drops the bond's whole fragment when that is not 1 to
// 4 or when an aromatic bond lies outside an aromatic ring.
enum class BondOrder {
    Read,          // the toolkit reads the value as it stands (values outside the format included)
    Aromatic,      // "1.5" in a ring of "1.5" bonds, as ChemDraw draws aromatic rings
    PartialDouble, // any other "1.5": a double bond drawn partial
    Partial,       // "0.5": a partial bond of the drawing only
    Interaction,   // "hydrogen": an interaction bond of the drawing only
    Plain,         // an order the toolkit cannot take: a plain bond of the drawing
};

// The order a value gives, "1.5" counting as aromatic until its neighbours are known.
BondOrder bondOrder(QByteArrayView value)
{
    if (value == "1.5")
        return BondOrder::Aromatic;
    qsizetype digits = 0;
    while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9')
        ++digits;
    bool ok = false;
    const int leading = value.first(digits).toInt(&ok);
    if (value.isNull() || (ok && leading >= 1 && leading <= 4))
        return BondOrder::Read;
    // A set of orders (a query bond) counts as its first, which is what the toolkit looks at.
    const qsizetype space = value.indexOf(' ');
    const QByteArrayView first = space < 0 ? value : value.first(space);
    if (first == "0.5")
        return BondOrder::Partial;
    if (first == "hydrogen")
        return BondOrder::Interaction;
    for (const char* plain : {"5", "6", "5.5", "dative", "ionic", "threecenter", "any"})
        if (first == plain)
            return BondOrder::Plain;
    return BondOrder::Read;
}

// A bond of the file: the node ids it joins and how its order is taken.
struct FileBond {
    qint32 begin = 0;
    qint32 end = 0;
    BondOrder order = BondOrder::Read;
};

// Bonds the toolkit is not given.
bool leftOut(const FileBond& bond)
{
    return bond.order == BondOrder::Partial || bond.order == BondOrder::Interaction ||
           bond.order == BondOrder::Plain;
}

bool xmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The value of an attribute of a start tag; nullopt when the tag does not carry it.
std::optional<QByteArrayView> tagAttribute(const QByteArray& text, const Tag& tag, QByteArrayView name)
{
    const char* c = text.constData();
    const qsizetype n = tag.finish;
    qsizetype k = tag.begin + 1 + tag.name.size();
    while (k < n) {
        while (k < n && xmlSpace(c[k]))
            ++k;
        const qsizetype nameStart = k;
        while (k < n && !xmlSpace(c[k]) && c[k] != '=' && c[k] != '/' && c[k] != '>')
            ++k;
        const QByteArrayView attribute(c + nameStart, k - nameStart);
        while (k < n && xmlSpace(c[k]))
            ++k;
        if (k >= n || c[k] != '=') {
            k += k == nameStart;
            continue;
        }
        ++k;
        while (k < n && xmlSpace(c[k]))
            ++k;
        if (k >= n || (c[k] != '"' && c[k] != '\''))
            continue;
        const char quote = c[k++];
        const qsizetype valueStart = k;
        while (k < n && c[k] != quote)
            ++k;
        if (attribute == name)
            return QByteArrayView(c + valueStart, k - valueStart);
        ++k;
    }
    return std::nullopt;
}

qint32 tagId(const QByteArray& text, const Tag& tag, QByteArrayView name)
{
    bool ok = false;
    const qint32 id = tagAttribute(text, tag, name).value_or(QByteArrayView()).toInt(&ok);
    return ok ? id : 0;
}

// Turns the "1.5" bonds that lie in no ring of "1.5" bonds into partial double bonds: those left when every
// "1.5" bond at a node with no other "1.5" bond is taken away, again and again, form the rings and stay
// aromatic.
void findPartialDoubles(std::vector<FileBond>& bonds)
{
    QHash<qint32, std::vector<int>> halvesAt;
    for (int j = 0; j < int(bonds.size()); ++j)
        if (bonds[j].order == BondOrder::Aromatic)
            for (qint32 node : {bonds[j].begin, bonds[j].end})
                halvesAt[node].push_back(j);
    QHash<qint32, int> left;
    std::vector<qint32> ends;
    for (auto it = halvesAt.cbegin(); it != halvesAt.cend(); ++it) {
        left.insert(it.key(), int(it.value().size()));
        if (it.value().size() == 1)
            ends.push_back(it.key());
    }
    while (!ends.empty()) {
        const qint32 node = ends.back();
        ends.pop_back();
        for (int j : halvesAt.value(node)) {
            FileBond& bond = bonds[j];
            if (bond.order != BondOrder::Aromatic)
                continue;
            bond.order = BondOrder::PartialDouble;
            for (qint32 end : {bond.begin, bond.end})
                if (--left[end] == 1)
                    ends.push_back(end);
        }
    }
}

// What the toolkit's reader is given, and every bond of the file in document order.
struct ToolkitText {
    QByteArray text;
    std::vector<FileBond> bonds;
};

// The text without its "group" tags, whose fragments the toolkit's reader would pass over, and without the
// bonds whose order would make it drop their fragment; partial double bonds become double bonds.
ToolkitText toolkitText(const QByteArray& text)
{
    // Bytes [begin, end) to leave out, or to replace by "2" when they are the order of a partial double bond.
    struct Cut {
        qsizetype begin = 0;
        qsizetype end = 0;
        int halfBond = -1;
    };
    ToolkitText out;
    std::vector<Cut> cuts;
    int depth = 0;
    std::optional<int> leftOutDepth; // depth of an open bond element left out with its content
    forEachTag(text, [&](const Tag& tag) {
        if (tag.end) {
            --depth;
            if (leftOutDepth == depth) {
                cuts.back().end = tag.finish;
                leftOutDepth.reset();
            } else if (!leftOutDepth && tag.name == "group") {
                cuts.push_back({tag.begin, tag.finish});
            }
            return true;
        }
        const int at = depth;
        depth += !tag.selfClosing;
        if (leftOutDepth)
            return true;
        if (tag.name == "group") {
            cuts.push_back({tag.begin, tag.finish});
        } else if (tag.name == "b") {
            const std::optional<QByteArrayView> order = tagAttribute(text, tag, "Order");
            const FileBond bond{tagId(text, tag, "B"), tagId(text, tag, "E"),
                                bondOrder(order.value_or(QByteArrayView()))};
            if (leftOut(bond)) {
                cuts.push_back({tag.begin, tag.selfClosing ? tag.finish : text.size()});
                if (!tag.selfClosing)
                    leftOutDepth = at;
            } else if (bond.order == BondOrder::Aromatic) {
                const qsizetype begin = order->data() - text.constData();
                cuts.push_back({begin, begin + order->size(), int(out.bonds.size())});
            }
            out.bonds.push_back(bond);
        }
        return true;
    });
    findPartialDoubles(out.bonds);
    out.text.reserve(text.size());
    qsizetype copied = 0;
    for (const Cut& cut : cuts) {
        const bool halfBond = cut.halfBond >= 0;
        if (halfBond && out.bonds[cut.halfBond].order != BondOrder::PartialDouble)
            continue;
        out.text.append(QByteArrayView(text).sliced(copied, cut.begin - copied));
        if (halfBond)
            out.text.append('2');
        copied = cut.end;
    }
    out.text.append(QByteArrayView(text).sliced(copied));
    return out;
}

using NodePair = QPair<qint32, qint32>;

NodePair nodePair(qint32 a, qint32 b)
{
    return a < b ? NodePair(a, b) : NodePair(b, a);
}

std::vector<qint32> nodeIdsOf(const RDKit::ROMol& mol)
{
    std::vector<qint32> ids;
    for (const RDKit::Atom* atom : mol.atoms()) {
        int id = 0;
        try {
            atom->getPropIfPresent("_CDX_ATOM_ID", id);
        } catch (...) {
            id = 0;
        }
        ids.push_back(id);
    }
    return ids;
}

// The file's molecules as one drawing, with the node id of every atom; empty when the toolkit's reader fails.
// It keeps the file's coordinates (y down, in CDXML units); they are brought to toolkit units first, so that
// wedging sees the drawing as drawn and every atom lands on its node's point.
std::optional<std::pair<Document, std::vector<qint32>>> molecules(const ToolkitText& given, double scale)
{
    const std::string text = given.text.toStdString();
    std::vector<std::unique_ptr<RDKit::RWMol>> raws, mols;
    try {
        // Read as written first, to see the molecules' sizes and what the kekuliser would be given.
        raws = RDKit::CDXMLToMols(text, false, false);
        for (const std::unique_ptr<RDKit::RWMol>& raw : raws)
            if (raw && refusalAsWritten(*raw))
                return std::nullopt;
        mols = RDKit::CDXMLToMols(text, true, true);
    } catch (...) {
        return std::nullopt;
    }
    // The toolkit leaves out the molecules it cannot sanitise: each one it gives is matched to its reading as
    // written by the file's node ids.
    QHash<qint32, std::size_t> rawOfNode;
    for (std::size_t r = 0; r < raws.size(); ++r)
        if (raws[r])
            for (qint32 id : nodeIdsOf(*raws[r]))
                rawOfNode.insert(id, r);
    QSet<NodePair> partialDoubles;
    for (const FileBond& bond : given.bonds)
        if (bond.order == BondOrder::PartialDouble)
            partialDoubles.insert(nodePair(bond.begin, bond.end));
    Document drawing;
    std::vector<qint32> nodeIds;
    for (std::unique_ptr<RDKit::RWMol>& read : mols) {
        if (!read || read->getNumAtoms() == 0)
            continue;
        const auto found = rawOfNode.constFind(nodeIdsOf(*read).front());
        std::unique_ptr<RDKit::RWMol> raw;
        if (found != rawOfNode.cend())
            raw = std::move(raws[*found]);
        if (!raw)
            raw = std::make_unique<RDKit::RWMol>(*read);
        auto settled = settledMolecule(std::move(raw), std::move(read), ReadingRules{});
        if (!settled)
            return std::nullopt;
        const std::unique_ptr<RDKit::RWMol>& mol = *settled;
        if (mol->getNumConformers() == 0 || mol->getNumAtoms() == 0)
            continue;
        RDKit::Conformer& conf = mol->getConformer();
        for (unsigned i = 0; i < mol->getNumAtoms(); ++i) {
            RDGeom::Point3D& p = conf.getAtomPos(i);
            p = RDGeom::Point3D(p.x * scale / pointsPerUnit, -p.y * scale / pointsPerUnit, 0);
        }
        RDKit::WedgeMolBonds(*mol, &conf);
        // The toolkit gives the atom of a generic label "R<n>" the atom map number n, which the drawing does
        // not have.
        for (RDKit::Atom* atom : mol->atoms()) {
            std::string label;
            int map = 0;
            if (atom->getAtomicNum() == 0 && atom->getPropIfPresent("atomLabel", label) &&
                atom->getPropIfPresent("molAtomMapNumber", map) && label == "R" + std::to_string(map))
                atom->clearProp("molAtomMapNumber");
        }
        const std::vector<qint32> ids = nodeIdsOf(*mol);
        Result<Document> drawn = drawnMolecule(*mol, pointsPerUnit);
        if (!drawn)
            return std::nullopt;
        Document& piece = *drawn;
        // A double bond drawn wavy in the file comes back marked as of either configuration.
        for (const RDKit::Bond* bond : mol->bonds())
            if (bond->getBondDir() == RDKit::Bond::EITHERDOUBLE)
                piece.bonds[bond->getIdx()].stereo = BondStereo::Wavy;
        if (!partialDoubles.isEmpty())
            for (Bond& bond : piece.bonds)
                if (bond.order == 2 && partialDoubles.contains(nodePair(ids[bond.a], ids[bond.b])))
                    bond.stereo = BondStereo::Partial;
        nodeIds.insert(nodeIds.end(), ids.begin(), ids.end());
        drawing.append(piece, QPointF());
    }
    return std::make_pair(std::move(drawing), std::move(nodeIds));
}

// The bonds the toolkit was not given, drawn between the atoms of the node ids they name: partial and
// interaction bonds, which are the drawing's only, and orders the toolkit cannot take, as plain bonds.
void addLeftOutBonds(Document& drawing, const std::vector<qint32>& nodeIds,
                     const std::vector<FileBond>& bonds)
{
    QHash<qint32, int> atomOfNode;
    for (int j = 0; j < int(nodeIds.size()); ++j)
        if (nodeIds[j] != 0 && !atomOfNode.contains(nodeIds[j]))
            atomOfNode.insert(nodeIds[j], j);
    QSet<NodePair> joined;
    for (const Bond& bond : drawing.bonds)
        joined.insert(nodePair(bond.a, bond.b));
    for (const FileBond& file : bonds) {
        if (!leftOut(file))
            continue;
        const int a = atomOfNode.value(file.begin, -1);
        const int b = atomOfNode.value(file.end, -1);
        if (a < 0 || b < 0 || a == b || joined.contains(nodePair(a, b)))
            continue;
        joined.insert(nodePair(a, b));
        Bond bond;
        bond.a = a;
        bond.b = b;
        bond.stereo = file.order == BondOrder::Partial       ? BondStereo::Partial
                      : file.order == BondOrder::Interaction ? BondStereo::Interaction
                                                             : BondStereo::None;
        drawing.bonds.push_back(bond);
    }
}

bool near(QPointF a, QPointF b)
{
    return std::abs(a.x() - b.x()) < nodeTolerance && std::abs(a.y() - b.y()) < nodeTolerance;
}

bool near(QPointF a, const std::optional<QPointF>& b)
{
    return b && near(a, *b);
}

// Turns each label node back into one labelled atom, or, where no bond ends at it, into a free text; atoms to
// delete go to removal.
// The atoms of a drawing by square cells of a given side, for finding those near a point without visiting
// every atom; atoms too far out for a cell are kept apart and always visited.
class AtomGrid {
public:
    AtomGrid(const Document& drawing, double side) : side_(side)
    {
        for (int i = 0; i < int(drawing.atoms.size()); ++i)
            insert(i, drawing.atoms[i].pos);
    }

    void move(int atom, QPointF from, QPointF to)
    {
        std::vector<int>& list = at(from);
        list.erase(std::find(list.begin(), list.end(), atom));
        insert(atom, to);
    }

    // The atoms in the cells around p (within one side of it in both directions) and those without a cell.
    template <typename Visit> void around(QPointF p, Visit visit) const
    {
        if (const std::optional<Cell> c = cell(p)) {
            for (qint64 dx = -1; dx <= 1; ++dx)
                for (qint64 dy = -1; dy <= 1; ++dy)
                    if (const auto found = cells_.find({c->first + dx, c->second + dy});
                        found != cells_.end())
                        for (int atom : found.value())
                            visit(atom);
        }
        for (int atom : outside_)
            visit(atom);
    }

private:
    using Cell = QPair<qint64, qint64>;

    std::optional<Cell> cell(QPointF p) const
    {
        constexpr double reach = 1e12;
        if (!(std::abs(p.x()) < reach && std::abs(p.y()) < reach))
            return std::nullopt;
        return Cell(qint64(std::floor(p.x() / side_)), qint64(std::floor(p.y() / side_)));
    }

    std::vector<int>& at(QPointF p)
    {
        const std::optional<Cell> c = cell(p);
        return c ? cells_[*c] : outside_;
    }

    void insert(int atom, QPointF p) { at(p).push_back(atom); }

    double side_;
    QHash<Cell, std::vector<int>> cells_;
    std::vector<int> outside_;
};

void resolveLabelNodes(Document& drawing, const std::vector<qint32>& nodeIds, const Gathered& gathered,
                       std::vector<int>& removal)
{
    const int count = int(drawing.atoms.size());
    const std::vector<std::vector<int>> table = drawing.bondsAt();
    QHash<qint32, std::vector<int>> atomsOfNode;
    for (int j = 0; j < count; ++j)
        atomsOfNode[nodeIds[j]].push_back(j);
    AtomGrid grid(drawing, nodeTolerance);
    std::vector<char> marked(std::size_t(count), 0);
    for (const LabelNode& node : gathered.labelNodes) {
        // Candidates in index order: the atoms of the node itself and those lying on its point or an inner
        // point.
        std::vector<int> candidates = atomsOfNode.value(node.id);
        const auto take = [&](QPointF point) {
            grid.around(point, [&](int j) {
                // An atom of a node outside the group that merely lies on one of its points is not part of
                // it.
                const bool foreign = nodeIds[j] != 0 && !node.childIds.contains(nodeIds[j]);
                if (!foreign && near(drawing.atoms[j].pos, point))
                    candidates.push_back(j);
            });
        };
        if (node.point)
            take(*node.point);
        for (QPointF child : node.children)
            take(child);
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

        if (gathered.bondCounts.value(node.id) == 0) {
            // A node no bond ends at stands alone: its label is a text.
            if (!node.label.isEmpty())
                drawing.texts.push_back(Text{node.labelPos, node.label, node.fontScale, QColor()});
            removal.insert(removal.end(), candidates.begin(), candidates.end());
            continue;
        }
        if (candidates.empty())
            continue;
        const auto place = [&](int j) {
            if (node.point) {
                grid.move(j, drawing.atoms[j].pos, *node.point);
                drawing.atoms[j].pos = *node.point;
            }
        };
        const auto own = std::find_if(candidates.begin(), candidates.end(), [&](int j) {
            return nodeIds[j] == node.id || (node.children.empty() && near(drawing.atoms[j].pos, node.point));
        });
        if (own != candidates.end()) {
            place(*own);
            if (!node.label.isEmpty())
                drawing.atoms[*own].label = node.label;
            continue;
        }
        // The candidates are the group's expanded atoms: the one bonded outside the group carries the label.
        for (int j : candidates)
            marked[j] = 1;
        const auto head = std::find_if(candidates.begin(), candidates.end(), [&](int j) {
            const std::vector<int> around = neighborsVia(drawing, table, j);
            return std::any_of(around.begin(), around.end(), [&](int n) { return !marked[n]; });
        });
        for (int j : candidates)
            marked[j] = 0;
        if (head == candidates.end())
            continue;
        Atom& atom = drawing.atoms[*head];
        const std::optional<Atom> groupHead = abbreviationHead(node.label);
        atom.z = groupHead ? groupHead->z : 0;
        atom.charge = groupHead ? groupHead->charge : 0;
        atom.label = node.label;
        place(*head);
        for (int j : candidates)
            if (j != *head)
                removal.push_back(j);
    }
}

// Each lone-pair symbol goes to the nearest atom within reach, the first in index order on a tie; an atom
// collects at most three.
void applyLonePairs(Document& drawing, const std::vector<QPointF>& points)
{
    const AtomGrid grid(drawing, lonePairReach);
    for (const QPointF& p : points) {
        int best = -1;
        double bestDistance = lonePairReach;
        grid.around(p, [&](int j) {
            const double distance = QLineF(p, drawing.atoms[j].pos).length();
            if (distance < bestDistance || (distance == bestDistance && best >= 0 && j < best)) {
                best = j;
                bestDistance = distance;
            }
        });
        if (best >= 0)
            drawing.atoms[best].lonePairs = std::min(drawing.atoms[best].lonePairs, 2) + 1;
    }
}

void removeBarePseudoAtoms(Document& drawing)
{
    const std::vector<std::vector<int>> table = drawing.bondsAt();
    std::vector<int> bare;
    for (int i = 0; i < int(drawing.atoms.size()); ++i) {
        const Atom& atom = drawing.atoms[i];
        if (atom.z == 0 && atom.label.isEmpty() && table[i].empty())
            bare.push_back(i);
    }
    drawing.removeAtoms(bare);
}

bool finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Whether every coordinate is a finite number; damaged files carry NaN or infinite ones.
bool allFinite(const Document& drawing)
{
    return std::all_of(drawing.atoms.begin(), drawing.atoms.end(),
                       [](const Atom& a) { return finite(a.pos); }) &&
           std::all_of(
               drawing.arrows.begin(), drawing.arrows.end(),
               [](const Arrow& a) { return finite(a.start) && finite(a.end) && std::isfinite(a.bend); }) &&
           std::all_of(drawing.texts.begin(), drawing.texts.end(),
                       [](const Text& t) { return finite(t.pos) && std::isfinite(t.scale); });
}

std::optional<Document> fromCdxml(const QByteArray& data)
{
    if (!withinToolkitLimits(data))
        return std::nullopt;
    Gathered gathered = gather(data);
    if (gathered.damaged)
        return std::nullopt;
    const ToolkitText given = toolkitText(data);
    auto read = molecules(given, gathered.nodeScale.value_or(gathered.scale));
    if (!read)
        return std::nullopt;
    auto& [drawing, nodeIds] = *read;
    cleanTexts(gathered);
    std::vector<int> removal;
    resolveLabelNodes(drawing, nodeIds, gathered, removal);
    addLeftOutBonds(drawing, nodeIds, given.bonds);
    drawing.removeAtoms(removal);
    applyLonePairs(drawing, gathered.lonePairs);
    drawing.arrows.insert(drawing.arrows.end(), gathered.arrows.begin(), gathered.arrows.end());
    drawing.texts.insert(drawing.texts.end(), gathered.texts.begin(), gathered.texts.end());
    removeBarePseudoAtoms(drawing);
    if ((drawing.atoms.empty() && drawing.arrows.empty() && drawing.texts.empty()) || !allFinite(drawing))
        return std::nullopt;
    return std::move(drawing);
}

QByteArray withoutByteOrderMarks(QByteArray data)
{
    while (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    return data;
}

bool looksLikeXml(const QByteArray& data)
{
    return data.trimmed().startsWith('<');
}

} // namespace

QPointF parseCdxmlPoint(QStringView value, double scale)
{
    const std::vector<double> parts = numberParts(value);
    return parts.size() >= 2 ? QPointF(parts[0] * scale, parts[1] * scale) : QPointF(0, 0);
}

std::optional<Document> fromChemDraw(const QByteArray& data)
{
    const QByteArray text = withoutByteOrderMarks(data);
    if (looksLikeXml(text))
        return fromCdxml(text);
    const QByteArray converted = withoutByteOrderMarks(cdxToCdxml(text));
    if (!looksLikeXml(converted))
        return std::nullopt;
    return fromCdxml(converted);
}

} // namespace chem
