#include "chem/cdxml_reader.h"

#include "chem/abbreviations.h"
#include "chem/cdx_codec.h"
#include "chem/cdxml_groups.h"
#include "chem/cdxml_tree.h"
#include "chem/conversion.h"
#include "chem/elements.h"

#include <GraphMol/Conformer.h>
#include <GraphMol/RWMol.h>

#include <QHash>
#include <QLineF>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

// The reader builds the drawing from one pass over the document's XML tree: every node of every fragment
// becomes an atom, every bond a bond, as the file draws them (element, charge, radical, position, order,
// display, double-bond side); label nodes collapse into the labelled atom of an abbreviation when the
// abbreviation is the group the node holds, and are drawn as their group's atoms otherwise, each bond to the
// node joined to one of the group's connection points, as the file orders them. The toolkit gives the Kekulé
// form of bonds drawn aromatic, one connected molecule at a time.

namespace chem {
namespace {

using namespace Qt::Literals::StringLiterals;

constexpr double assumedCdxmlBond = 30;
// Farthest a lone-pair symbol may lie from the atom that takes it.
constexpr double lonePairReach = 20.16;

// The attributes the reader looks at, each found once per element.
enum Key : int {
    BondLength,
    Id,
    P,
    NodeType,
    ElementKey,
    Charge,
    Radical,
    NumHydrogens,
    GenericNickname,
    Begin,
    End,
    Order,
    Display,
    DoublePosition,
    BoundingBox,
    Size,
    SupersededBy,
    ArrowType,
    OvalType,
    GraphicType,
    SymbolType,
    LineType,
    RectangleType,
    Center3D,
    MajorAxisEnd3D,
    MinorAxisEnd3D,
    ArrowheadHead,
    ArrowheadTail,
    ArrowheadType,
    ArrowShaftSpacing,
    AngularSize,
    Head3D,
    Tail3D,
    ReactionStepAtomMap,
    BondOrdering,
    ConnectionOrder,
    ExternalConnectionNum,
    BeginExternalNum,
    EndExternalNum,
    LineStarts,
    WordWrapWidth,
    KeyCount,
};

const QHash<QByteArray, Key>& keys()
{
    static const QHash<QByteArray, Key> table{
        {"BondLength", BondLength},
        {"id", Id},
        {"p", P},
        {"NodeType", NodeType},
        {"Element", ElementKey},
        {"Charge", Charge},
        {"Radical", Radical},
        {"NumHydrogens", NumHydrogens},
        {"GenericNickname", GenericNickname},
        {"B", Begin},
        {"E", End},
        {"Order", Order},
        {"Display", Display},
        {"DoublePosition", DoublePosition},
        {"BoundingBox", BoundingBox},
        {"size", Size},
        {"SupersededBy", SupersededBy},
        {"ArrowType", ArrowType},
        {"OvalType", OvalType},
        {"GraphicType", GraphicType},
        {"SymbolType", SymbolType},
        {"LineType", LineType},
        {"RectangleType", RectangleType},
        {"Center3D", Center3D},
        {"MajorAxisEnd3D", MajorAxisEnd3D},
        {"MinorAxisEnd3D", MinorAxisEnd3D},
        {"ArrowheadHead", ArrowheadHead},
        {"ArrowheadTail", ArrowheadTail},
        {"ArrowheadType", ArrowheadType},
        {"ArrowShaftSpacing", ArrowShaftSpacing},
        {"AngularSize", AngularSize},
        {"Head3D", Head3D},
        {"Tail3D", Tail3D},
        {"ReactionStepAtomMap", ReactionStepAtomMap},
        {"BondOrdering", BondOrdering},
        {"ConnectionOrder", ConnectionOrder},
        {"ExternalConnectionNum", ExternalConnectionNum},
        {"BeginExternalNum", BeginExternalNum},
        {"EndExternalNum", EndExternalNum},
        {"LineStarts", LineStarts},
        {"WordWrapWidth", WordWrapWidth},
    };
    return table;
}

// An element's attributes that the reader uses, looked up once.
class Attributes {
public:
    Attributes(const xml::Tree& tree, int element)
    {
        const QHash<QByteArray, Key>& table = keys();
        for (const xml::Attribute* a = tree.begin(element); a != tree.end(element); ++a)
            if (const auto found = table.constFind(a->name); found != table.constEnd())
                values_[std::size_t(found.value())] = &a->value;
    }

    // Whether the attribute occurs, also with an empty value.
    bool present(Key key) const { return values_[std::size_t(key)] != nullptr; }
    QByteArrayView operator[](Key key) const
    {
        const QByteArray* value = values_[std::size_t(key)];
        return value ? QByteArrayView(*value) : QByteArrayView();
    }

private:
    std::array<const QByteArray*, KeyCount> values_{};
};

// Parts of a number list split at single spaces, empty parts kept; a part that is no number reads as 0.
std::vector<double> numberParts(QByteArrayView value)
{
    std::vector<double> numbers;
    qsizetype from = 0;
    while (true) {
        const qsizetype space = value.indexOf(' ', from);
        const QByteArrayView part = value.sliced(from, (space < 0 ? value.size() : space) - from);
        numbers.push_back(part.toDouble());
        if (space < 0)
            return numbers;
        from = space + 1;
    }
}

QPointF point(QByteArrayView value, double scale)
{
    const std::vector<double> parts = numberParts(value);
    return parts.size() >= 2 ? QPointF(parts[0] * scale, parts[1] * scale) : QPointF(0, 0);
}

// A 32-bit decimal id; 0 when missing or malformed.
qint32 idValue(QByteArrayView value)
{
    bool ok = false;
    const int id = value.toInt(&ok);
    return ok ? id : 0;
}

// The ids of a list of object ids, each held to 32 bits.
std::vector<qint32> idList(QByteArrayView value)
{
    std::vector<qint32> ids;
    for (const double id : numberParts(value))
        ids.push_back(qint32(std::clamp(id, -2147483648.0, 2147483647.0)));
    return ids;
}

// What the pass gathers besides the structure.
struct Page {
    std::vector<Text> texts;
    std::vector<std::optional<QRectF>> textBoxes; // each text's box, where the file gives one
    std::vector<Arrow> arrows;
    std::vector<QPointF> lonePairs;
};

void readGraphic(const Attributes& attributes, double s, Page& out)
{
    // A superseded graphic is drawn again by the object that replaces it; arrows drawn as graphics are not
    // read.
    if (attributes.present(SupersededBy) || !attributes[ArrowType].isEmpty() ||
        attributes[OvalType].contains("Filled"))
        return;
    const std::vector<double> box = numberParts(attributes[BoundingBox]);
    if (box.size() != 4)
        return;
    const QByteArrayView type = attributes[GraphicType];
    if (type == "Symbol") {
        if (attributes[SymbolType] == "LonePair")
            out.lonePairs.emplace_back(box[0] * s, box[1] * s);
        return;
    }
    Arrow shape;
    shape.start = QPointF(box[0] * s, box[1] * s);
    shape.end = QPointF(box[2] * s, box[3] * s);
    shape.dashed = attributes[LineType].contains("Dash");
    if (type == "Rectangle") {
        shape.kind = attributes[RectangleType].contains("RoundEdge") ? ArrowKind::RoundedBox : ArrowKind::Box;
    } else if (type == "Line") {
        shape.kind = ArrowKind::Line;
    } else if (type == "Oval") {
        // The axis-parallel ellipse through the farther axis end in each direction.
        const QPointF c = point(attributes[Center3D], s);
        const QPointF a = point(attributes[MajorAxisEnd3D], s);
        const QPointF m = point(attributes[MinorAxisEnd3D], s);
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
ArrowKind oneHeadedKind(const Attributes& attributes, QByteArrayView head, QByteArrayView tail)
{
    if (attributes[ArrowheadType] == "Hollow")
        return ArrowKind::Retro;
    if (head.startsWith("Half") || tail.startsWith("Half"))
        return ArrowKind::Fishhook;
    return ArrowKind::Reaction;
}

// Signed sagitta of the arc through the arrow's ends around the arc's centre.
double arcBend(const Attributes& attributes, const Arrow& arrow, double angularSize, double s)
{
    const QPointF c = point(attributes[Center3D], s);
    const double r = QLineF(c, point(attributes[MajorAxisEnd3D], s)).length();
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

void readArrow(const Attributes& attributes, double s, Page& out)
{
    const QByteArrayView head = attributes[ArrowheadHead];
    const QByteArrayView tail = attributes[ArrowheadTail];
    const QPointF tailPoint = point(attributes[Tail3D], s);
    const QPointF headPoint = point(attributes[Head3D], s);
    Arrow arrow;
    arrow.start = tailPoint;
    arrow.end = headPoint;
    if (!head.isEmpty() && !tail.isEmpty()) {
        arrow.kind = attributes.present(ArrowShaftSpacing) ? ArrowKind::Equilibrium : ArrowKind::Resonance;
    } else if (!head.isEmpty()) {
        arrow.kind = oneHeadedKind(attributes, head, tail);
    } else if (!tail.isEmpty()) {
        // The only head sits at the tail: reversed, so that the end carries the head.
        arrow.kind = oneHeadedKind(attributes, head, tail);
        arrow.start = headPoint;
        arrow.end = tailPoint;
    } else {
        arrow.kind = ArrowKind::Line;
        arrow.dashed = attributes[LineType].contains("Dash");
        out.arrows.push_back(arrow);
        return;
    }
    const double angularSize = std::abs(attributes[AngularSize].toDouble());
    if (angularSize > 1 && arrow.kind != ArrowKind::Equilibrium)
        arrow.bend = arcBend(attributes, arrow, angularSize, s);
    out.arrows.push_back(arrow);
}

// The characters and the font scale of a text element's style runs: the runs' characters joined, and the last
// positive size that a run gives.
void readRuns(const xml::Tree& tree, int t, double s, QString& text, double& scale)
{
    for (int i = t + 1; i < tree.elements[t].end; ++i) {
        const xml::Element& run = tree.elements[i];
        if (run.name != "s")
            continue;
        text += xml::utf8Text(run.text);
        const Attributes attributes(tree, i);
        if (attributes.present(Size)) {
            // A size that gives no positive finite scale keeps the scale read so far; the others are kept
            // within the scales a drawing can paint.
            const double v = attributes[Size].toDouble() * s / 10;
            if (v > 0 && std::isfinite(v))
                scale = std::clamp(v, minTextScale, maxTextScale);
        }
    }
}

// A text's bounding box, when it has one.
std::optional<QRectF> textBox(const Attributes& attributes, double s)
{
    const std::vector<double> box = numberParts(attributes[BoundingBox]);
    if (box.size() != 4)
        return std::nullopt;
    return QRectF(QPointF(box[0] * s, box[1] * s), QPointF(box[2] * s, box[3] * s)).normalized();
}

// Where a text starts: its point, with x from the left edge of its bounding box when it has one.
QPointF textStart(const Attributes& attributes, double s)
{
    QPointF pos = point(attributes[P], s);
    const std::vector<double> box = numberParts(attributes[BoundingBox]);
    if (box.size() == 4)
        pos.setX(std::min(box[0], box[2]) * s);
    return pos;
}

// The characters of a text with a line break at each of the given line ends, counted in UTF-8 bytes or in
// characters; nullopt when the offsets do not fit the text. A line that ends in a line break of its own needs
// none.
std::optional<QString> brokenAt(const QString& text, const std::vector<double>& ends, bool utf8)
{
    QString lines;
    qsizetype at = 0;
    double offset = 0;
    for (std::size_t k = 0; k < ends.size(); ++k) {
        if (!(ends[k] > offset))
            return std::nullopt;
        while (offset < ends[k] && at < text.size()) {
            const QChar c = text[at];
            const bool pair = c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
            const int length = pair ? 2 : 1;
            offset += !utf8 ? length : pair ? 4 : c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3;
            lines.append(text.mid(at, length));
            at += length;
        }
        // An offset past the text, or inside a character, does not fit.
        if (offset != ends[k])
            return std::nullopt;
        if (k + 1 < ends.size() && !lines.endsWith(u'\n') && !lines.endsWith(u'\r'))
            lines.append(u'\n');
    }
    if (at != text.size())
        return std::nullopt;
    return lines;
}

// The characters of a wrapped text with a line break at the end of each of its lines, as LineStarts gives
// them: the offsets of the lines' ends, the last one the text's end. CDXML counts them in UTF-8 bytes; CDX in
// the bytes of the text as the file keeps it, one a character in a single-byte character set, or UTF-8 (a
// text with a non-ASCII character has one length in each, which tells them apart). Offsets that do not fit
// the text leave it as it is.
QString withLineStarts(const QString& text, QByteArrayView lineStarts, bool cdx)
{
    const std::vector<double> ends = numberParts(lineStarts);
    if (cdx)
        if (std::optional<QString> lines = brokenAt(text, ends, false))
            return *lines;
    return brokenAt(text, ends, true).value_or(text);
}

QString cleanText(const QString& text)
{
    QString cleaned = text.trimmed();
    cleaned.replace(QChar(u'\r'), QChar(u'\n'));
    return cleaned;
}

// Node types whose nodes carry a label for a group (abbreviations, generic groups, alternative groups).
bool isLabelType(QByteArrayView type)
{
    for (const char* name : {"Fragment", "Nickname", "GenericNickname", "Unspecified", "Anonymous",
                             "AnonymousAlternativeGroup", "NamedAlternativeGroup", "Variable"})
        if (type == name)
            return true;
    return false;
}

// Node types that stand for no single element: their nodes are pseudo atoms unless they hold a group.
bool isPseudoType(QByteArrayView type)
{
    return isLabelType(type) || type == "ElementList" || type == "ElementListNickname" || type == "Formula" ||
           type == "MultiAttachment" || type == "VariableAttachment" || type == "LinkNode" ||
           type == "Monomer";
}

// A node of the file.
struct FileNode {
    qint32 id = 0;
    std::optional<QPointF> point; // some writers give a group's node no point
    int z = 6;
    int charge = 0;
    int radicals = 0;
    int hydrogens = -1; // the file's hydrogen count, or -1
    bool label = false; // a label node
    bool pseudo = false;
    bool connection = false;        // an external connection point of a group
    int connectionNumber = 0;       // a connection point's number, when the file gives one
    int owner = -1;                 // the label node whose group holds this node, or -1
    std::vector<int> inner;         // label nodes: the nodes of their group, connection points included
    std::vector<qint32> bondOrder;  // label nodes: the ids of their bonds, in the order of their points
    std::vector<qint32> pointOrder; // label nodes: the ids of their group's connection points, in order
    QString text;                   // the node's own label text
    std::optional<QPointF> textPos; // where the label text starts, when the file says
    std::optional<QRectF> textBox;  // and where it lies
    double fontScale = 1;
    int atom = -1; // the drawing atom of the node, or -1
};

enum class BondOrder {
    Single,
    Double,
    Triple,
    Aromatic,      // "1.5" in a ring of "1.5" bonds, as ChemDraw draws aromatic rings
    PartialDouble, // any other "1.5": a double bond drawn partial
    Partial,       // "0.5": a partial bond of the drawing only
    Interaction,   // "hydrogen": an interaction bond of the drawing only
};

// The order of a bond's "Order": a set of orders (a query bond) counts as its first; orders the drawing has
// no bond for (quadruple, dative, ionic, any...) are single bonds.
BondOrder bondOrder(QByteArrayView value)
{
    const qsizetype space = value.indexOf(' ');
    const QByteArrayView first = space < 0 ? value : value.first(space);
    if (first == "1.5")
        return space < 0 ? BondOrder::Aromatic : BondOrder::Single;
    if (first == "0.5")
        return BondOrder::Partial;
    if (first == "hydrogen")
        return BondOrder::Interaction;
    if (first.startsWith('2'))
        return BondOrder::Double;
    if (first.startsWith('3'))
        return BondOrder::Triple;
    return BondOrder::Single;
}

// A bond of the file.
struct FileBond {
    qint32 id = 0;
    qint32 begin = 0;
    qint32 end = 0;
    int beginPoint = 0; // the number of the connection point the bond takes at a group at its begin, or 0
    int endPoint = 0;   // and at its end
    BondOrder order = BondOrder::Single;
    BondStereo stereo = BondStereo::None;
    bool reversed = false; // the display's wide end is at the bond's begin
    BondPosition position = BondPosition::Auto;
};

// A bond display as the drawing holds it; reversed when its narrow end is the bond's end.
BondStereo displayOf(QByteArrayView display, bool& reversed)
{
    static const struct {
        const char* name;
        BondStereo stereo;
        bool reversed;
    } displays[] = {
        {"WedgeBegin", BondStereo::Wedge, false},
        {"WedgeEnd", BondStereo::Wedge, true},
        {"HollowWedgeBegin", BondStereo::Wedge, false},
        {"HollowWedgeEnd", BondStereo::Wedge, true},
        {"WedgedHashBegin", BondStereo::Hash, false},
        {"WedgedHashEnd", BondStereo::Hash, true},
        {"Bold", BondStereo::Bold, false},
        {"Dash", BondStereo::Dashed, false},
        {"Hash", BondStereo::Dashed, false},
        {"Wavy", BondStereo::Wavy, false},
        {"WavyWedgeBegin", BondStereo::Wavy, false},
        {"WavyWedgeEnd", BondStereo::Wavy, false},
    };
    reversed = false;
    for (const auto& d : displays)
        if (display == d.name) {
            reversed = d.reversed;
            return d.stereo;
        }
    return BondStereo::None;
}

BondPosition positionOf(QByteArrayView value)
{
    if (value == "Left")
        return BondPosition::Left;
    if (value == "Right")
        return BondPosition::Right;
    if (value == "Center")
        return BondPosition::Centre;
    return BondPosition::Auto;
}

int radicalsOf(QByteArrayView value)
{
    if (value == "Doublet")
        return 1;
    if (value == "Singlet" || value == "Triplet")
        return 2;
    return 0;
}

// Every node and bond of the document, in document order, and the node ids the reaction steps map onto each
// other, in pairs.
struct Structure {
    std::vector<FileNode> nodes;
    std::vector<FileBond> bonds;
    std::vector<qint32> mapped;
};

// The document's pass: free texts, arrows, shapes and lone pairs, and the nodes and bonds of every
// fragment; cdx when the tree is that of a CDX file. Fails on numbers that are not finite, which mark a
// damaged file.
Result<std::pair<Structure, Page>> readTree(const xml::Tree& tree, bool cdx)
{
    Structure structure;
    Page page;
    double s = internalBondLength / assumedCdxmlBond;
    struct Open {
        int element;
        int node;   // the node this element is or lies in, or -1
        bool shown; // not inside a bond or an object tag, whose texts show properties
    };
    std::vector<Open> stack;
    const std::vector<xml::Element>& elements = tree.elements;
    for (int i = 0; i < int(elements.size()); ++i) {
        while (!stack.empty() && elements[stack.back().element].end <= i)
            stack.pop_back();
        const xml::Element& element = elements[i];
        const int enclosingNode = stack.empty() ? -1 : stack.back().node;
        const bool shown = stack.empty() || stack.back().shown;
        stack.push_back({i, enclosingNode, shown && element.name != "b" && element.name != "objecttag"});
        const QByteArrayView name = element.name;
        if (name == "s")
            continue;
        const Attributes attributes(tree, i);
        if (name == "CDXML") {
            if (attributes.present(BondLength)) {
                const double b = attributes[BondLength].toDouble();
                if (!std::isfinite(b))
                    return Failure{"its bond length is not a finite number"};
                s = internalBondLength / std::max(b, 1.0);
            }
        } else if (name == "n") {
            FileNode node;
            node.id = idValue(attributes[Id]);
            if (attributes.present(P))
                node.point = point(attributes[P], s);
            const QByteArrayView type = attributes[NodeType];
            node.connection = type == "ExternalConnectionPoint";
            node.connectionNumber = std::max(0, attributes[ExternalConnectionNum].toInt());
            node.label = isLabelType(type);
            node.pseudo = isPseudoType(type);
            node.z = attributes.present(ElementKey) ? attributes[ElementKey].toInt() : 6;
            node.charge = attributes[Charge].toInt();
            node.radicals = radicalsOf(attributes[Radical]);
            if (attributes.present(NumHydrogens))
                node.hydrogens = attributes[NumHydrogens].toInt();
            node.text = xml::utf8Text(attributes[GenericNickname]);
            if (node.label && attributes.present(BondOrdering))
                node.bondOrder = idList(attributes[BondOrdering]);
            // The group that holds a node is the nearest enclosing label node.
            for (int owner = enclosingNode; owner >= 0; owner = structure.nodes[owner].owner)
                if (structure.nodes[owner].label) {
                    node.owner = owner;
                    break;
                }
            const int index = int(structure.nodes.size());
            if (node.owner >= 0)
                structure.nodes[node.owner].inner.push_back(index);
            structure.nodes.push_back(std::move(node));
            stack.back().node = index;
        } else if (name == "b") {
            FileBond bond;
            bond.id = idValue(attributes[Id]);
            bond.begin = idValue(attributes[Begin]);
            bond.end = idValue(attributes[End]);
            bond.beginPoint = std::max(0, attributes[BeginExternalNum].toInt());
            bond.endPoint = std::max(0, attributes[EndExternalNum].toInt());
            bond.order = bondOrder(attributes[Order]);
            bond.stereo = displayOf(attributes[Display], bond.reversed);
            bond.position = positionOf(attributes[DoublePosition]);
            structure.bonds.push_back(bond);
        } else if (name == "t") {
            // The text of a node is its label; texts in no node or fragment are free texts.
            const int parent = element.parent;
            if (enclosingNode >= 0 && parent >= 0 && elements[parent].name == "n") {
                FileNode& node = structure.nodes[enclosingNode];
                if (attributes.present(P))
                    node.textPos = textStart(attributes, s);
                node.textBox = textBox(attributes, s);
                QString text;
                readRuns(tree, i, s, text, node.fontScale);
                if (!text.trimmed().isEmpty())
                    node.text = text;
            } else if (enclosingNode < 0 && shown) {
                Text text{textStart(attributes, s), QString(), 1, QColor()};
                readRuns(tree, i, s, text.text, text.scale);
                if (attributes.present(WordWrapWidth) && attributes.present(LineStarts))
                    text.text = withLineStarts(text.text, attributes[LineStarts], cdx);
                if (!text.text.trimmed().isEmpty()) {
                    text.text = cleanText(text.text);
                    page.texts.push_back(std::move(text));
                    page.textBoxes.push_back(textBox(attributes, s));
                }
            }
        } else if (name == "fragment") {
            // A label node's group names the order of its connection points.
            const int parent = element.parent;
            if (enclosingNode >= 0 && parent >= 0 && elements[parent].name == "n" &&
                attributes.present(ConnectionOrder)) {
                FileNode& node = structure.nodes[enclosingNode];
                if (node.label && node.pointOrder.empty())
                    node.pointOrder = idList(attributes[ConnectionOrder]);
            }
        } else if (name == "step") {
            const std::vector<qint32> ids = idList(attributes[ReactionStepAtomMap]);
            structure.mapped.insert(structure.mapped.end(), ids.begin(), ids.end());
        } else if (name == "graphic") {
            readGraphic(attributes, s, page);
        } else if (name == "arrow") {
            readArrow(attributes, s, page);
        }
    }
    for (FileNode& node : structure.nodes)
        node.text = cleanText(node.text);
    return std::make_pair(std::move(structure), std::move(page));
}

// The elements and charges of a group's atoms, sorted.
using Formula = std::vector<std::pair<int, int>>;

// The groups of the abbreviation table, each laid out once per reading.
class Abbreviations {
public:
    // The table's key for a label as drawn: the label itself, or a left-hand form ("EtO", "MeO2C", "TBSO")
    // turned round; empty when the table knows neither.
    QString keyOf(const QString& label)
    {
        if (group(label))
            return label;
        const QString turned = turnedRound(label);
        return !turned.isEmpty() && group(turned) ? turned : QString();
    }

    // The group of a key of the table; null when there is none.
    const Formula* group(const QString& key)
    {
        auto found = groups_.find(key);
        if (found == groups_.end()) {
            std::optional<Formula> formula;
            if (abbreviationHead(key)) {
                Document one;
                one.atoms.push_back(Atom());
                if (attach(one, 0, key.toStdString())) {
                    Formula atoms;
                    for (const Atom& atom : one.atoms)
                        atoms.emplace_back(atom.z, atom.charge);
                    std::sort(atoms.begin(), atoms.end());
                    formula = std::move(atoms);
                }
            }
            found = groups_.insert(key, formula);
        }
        return found.value() ? &*found.value() : nullptr;
    }

private:
    // The parts of a label read right to left: keys of the table and element symbols with their counts,
    // longest first ("TBSO" is TBS and O, "MeO2C" is Me, O2 and C).
    QString turnedRound(const QString& label)
    {
        QStringList parts;
        qsizetype at = 0;
        while (at < label.size()) {
            qsizetype length = 0;
            for (qsizetype n = std::min<qsizetype>(label.size() - at, 6); n >= 2 && !length; --n)
                if (group(label.mid(at, n)))
                    length = n;
            if (!length) {
                if (!label[at].isUpper())
                    return QString();
                length = 1;
                while (at + length < label.size() && label[at + length].isLower())
                    ++length;
            }
            while (at + length < label.size() && label[at + length].isDigit())
                ++length;
            parts.prepend(label.mid(at, length));
            at += length;
        }
        return parts.size() > 1 ? parts.join(QString()) : QString();
    }

    QHash<QString, std::optional<Formula>> groups_;
};

// How a label node reaches the drawing.
enum class Shown {
    Collapsed, // one atom labelled with the abbreviation the group is
    Expanded,  // its group's atoms
    Pseudo,    // a labelled pseudo atom: the node holds no group
    Text,      // no bond ends at it: its label is a text
};

// Where the bonds to a group drawn with its atoms land.
struct Attachment {
    std::vector<int> connections; // its connection points in the group's order, the first few
    // The group's node on or nearest the label node's point; without a point, the node the first connection
    // point is bonded to, else the group's first node.
    int anchor = -1;
    QHash<int, int> pointOf; // the connection point each bond to the node takes, by file bond
    QHash<int, int> bondAt;  // and the bond each point takes, by point
};

double valenceOf(BondOrder order)
{
    switch (order) {
    case BondOrder::Single:
        return 1;
    case BondOrder::Double:
    case BondOrder::PartialDouble:
        return 2;
    case BondOrder::Triple:
        return 3;
    case BondOrder::Aromatic:
        return 1.5;
    case BondOrder::Partial:
    case BondOrder::Interaction:
        break;
    }
    return 0;
}

// Whether the toolkit accepts an atom of element z and the charge with bonds of the given valence in all.
bool takesValence(int z, int charge, double valence)
{
    const int bonds = int(std::ceil(valence - 1e-9));
    if (bonds > maxToolkitValence)
        return false;
    RDKit::RWMol mol;
    auto centre = std::make_unique<RDKit::Atom>(z);
    centre->setFormalCharge(charge);
    mol.addAtom(centre.release(), false, true);
    for (int b = 0; b < bonds; ++b)
        mol.addBond(0u, mol.addAtom(new RDKit::Atom(0), false, true), RDKit::Bond::SINGLE);
    try {
        mol.getAtomWithIdx(0)->updatePropertyCache(true);
    } catch (...) {
        return false;
    }
    return true;
}

// A group has one connection point per bond to it; a few suffice for any real group and keep the choice
// among them bounded.
constexpr std::size_t mostConnections = 16;

struct Reader {
    Structure& file;
    Document drawing;
    std::vector<Text> labelTexts;
    std::vector<std::optional<QRectF>> labelTextBoxes;
    QHash<qint32, int> nodeOfId;
    std::vector<std::vector<int>> bondsAt; // per node, the file bonds that end at it
    std::vector<Shown> shown;              // per node, for label nodes
    std::vector<char> drawn;               // per node: it and every group around it drawn with their atoms
    std::vector<Attachment> attachments;   // per node, for label nodes
    std::vector<std::string> warnings;
    Abbreviations abbreviations;

    int nodeAt(qint32 id) const { return nodeOfId.value(id, -1); }

    // The node at the other end of file bond j from node k.
    int otherEnd(int j, int k) const
    {
        const FileBond& bond = file.bonds[std::size_t(j)];
        return nodeAt(bond.begin) == k ? nodeAt(bond.end) : nodeAt(bond.begin);
    }

    // The elements and charges of a group's nodes; empty when it holds another group or pseudo atom.
    Formula plainGroup(const FileNode& node) const
    {
        Formula atoms;
        for (int k : node.inner) {
            const FileNode& inner = file.nodes[k];
            if (inner.connection)
                continue;
            if (inner.pseudo)
                return {};
            atoms.emplace_back(inner.z, inner.charge);
        }
        std::sort(atoms.begin(), atoms.end());
        return atoms;
    }

    void decide()
    {
        const int count = int(file.nodes.size());
        shown.assign(std::size_t(count), Shown::Expanded);
        for (int i = 0; i < count; ++i) {
            FileNode& node = file.nodes[i];
            if (!node.label)
                continue;
            const std::size_t bonds = bondsAt[i].size();
            const bool hasGroup = std::any_of(node.inner.begin(), node.inner.end(),
                                              [&](int k) { return !file.nodes[k].connection; });
            // A node with a group keeps its chemistry even where no bond ends at it (a reagent over an
            // arrow); one without is a label: a text when it stands alone, else a pseudo atom.
            if (!hasGroup) {
                // A label of the table, or one turned round, is that abbreviation.
                const QString key = bonds == 0 ? QString() : abbreviations.keyOf(node.text);
                shown[i] = bonds == 0 ? Shown::Text : key.isEmpty() ? Shown::Pseudo : Shown::Collapsed;
                if (!key.isEmpty())
                    node.text = key;
            } else {
                const QString key = abbreviations.keyOf(node.text);
                const Formula* group = key.isEmpty() ? nullptr : abbreviations.group(key);
                if (group && *group == plainGroup(node)) {
                    shown[i] = Shown::Collapsed;
                    node.text = key;
                }
            }
        }
    }

    // The nodes in the order their atoms take: by their ids when every node has an id of its own (as the
    // engine writes them, atom i being node i + 3, so that the atoms of a drawing keep their order through
    // its fragments), else in document order.
    std::vector<int> atomOrder() const
    {
        std::vector<int> order(file.nodes.size());
        for (int i = 0; i < int(order.size()); ++i)
            order[std::size_t(i)] = i;
        const bool numbered = nodeOfId.size() == qsizetype(file.nodes.size()) && !nodeOfId.contains(0);
        if (numbered)
            std::sort(order.begin(), order.end(), [&](int a, int b) {
                return file.nodes[std::size_t(a)].id < file.nodes[std::size_t(b)].id;
            });
        return order;
    }

    void addAtoms()
    {
        for (const int i : atomOrder()) {
            FileNode& node = file.nodes[i];
            if (node.connection || !drawn[i])
                continue;
            Atom atom;
            atom.pos = placeOf(i);
            atom.charge = node.charge;
            atom.radicals = node.radicals;
            if (node.label) {
                switch (shown[i]) {
                case Shown::Text:
                    if (!node.text.isEmpty()) {
                        labelTexts.push_back(
                            Text{node.textPos.value_or(atom.pos), node.text, node.fontScale, QColor()});
                        labelTextBoxes.push_back(node.textBox);
                    }
                    continue;
                case Shown::Expanded:
                    continue;
                case Shown::Collapsed: {
                    const std::optional<Atom> head = abbreviationHead(node.text);
                    atom.z = head->z;
                    atom.charge = head->charge;
                    atom.label = node.text;
                    break;
                }
                case Shown::Pseudo:
                    atom.z = 0;
                    atom.label = node.text;
                    break;
                }
            } else if (node.pseudo || node.z <= 0 || node.z > 118) {
                atom.z = 0;
                atom.label = node.text;
            } else {
                atom.z = node.z;
            }
            node.atom = int(drawing.atoms.size());
            drawing.atoms.push_back(atom);
        }
    }

    // The connection points of label node k's group in their order: as the group's ConnectionOrder lists
    // them, else by their numbers, else in document order; the first few.
    std::vector<int> orderedPoints(int k) const
    {
        const FileNode& node = file.nodes[k];
        std::vector<int> points;
        for (int c : node.inner)
            if (file.nodes[c].connection)
                points.push_back(c);
        constexpr int unranked = std::numeric_limits<int>::max();
        std::vector<int> rank(points.size(), unranked);
        if (!node.pointOrder.empty()) {
            QHash<qint32, int> listed;
            for (int r = 0; r < int(node.pointOrder.size()); ++r)
                if (!listed.contains(node.pointOrder[r]))
                    listed.insert(node.pointOrder[r], r);
            for (std::size_t p = 0; p < points.size(); ++p)
                rank[p] = listed.value(file.nodes[points[p]].id, unranked);
        } else {
            for (std::size_t p = 0; p < points.size(); ++p)
                if (const int number = file.nodes[points[p]].connectionNumber)
                    rank[p] = number;
        }
        std::vector<std::size_t> order(points.size());
        for (std::size_t p = 0; p < order.size(); ++p)
            order[p] = p;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return rank[a] < rank[b]; });
        std::vector<int> ordered;
        for (std::size_t p = 0; p < order.size() && ordered.size() < mostConnections; ++p)
            ordered.push_back(points[order[p]]);
        return ordered;
    }

    // The connection points and the anchor of every group.
    void findAttachments()
    {
        attachments.assign(file.nodes.size(), {});
        for (int i = 0; i < int(file.nodes.size()); ++i) {
            const FileNode& node = file.nodes[i];
            if (!node.label)
                continue;
            Attachment& attachment = attachments[i];
            attachment.connections = orderedPoints(i);
            double nearest = 0;
            for (int k : node.inner) {
                const FileNode& inner = file.nodes[k];
                if (inner.connection || !node.point || !inner.point)
                    continue;
                const double distance = QLineF(*inner.point, *node.point).length();
                if (attachment.anchor < 0 || distance < nearest) {
                    attachment.anchor = k;
                    nearest = distance;
                }
            }
            if (attachment.anchor < 0 && !attachment.connections.empty()) {
                const int bond = innerBond(i, attachment.connections.front());
                attachment.anchor = bond < 0 ? -1 : otherEnd(bond, attachment.connections.front());
            }
            if (attachment.anchor < 0)
                for (int k : node.inner)
                    if (!file.nodes[k].connection) {
                        attachment.anchor = k;
                        break;
                    }
        }
    }

    // Gives each bond to label node k the connection point it takes, one bond per point: the point that the
    // bond's own number names; else the point at the bond's place in the node's BondOrdering; else, nearest
    // first, the free point nearest the bond's other end. Returns the bonds left without a point.
    std::vector<int> joinPoints(int k)
    {
        Attachment& attachment = attachments[k];
        const std::vector<int>& points = attachment.connections;
        const FileNode& node = file.nodes[k];
        // A bond from the node to itself takes no point.
        std::vector<int> bonds;
        for (int j : bondsAt[k])
            if (otherEnd(j, k) != k)
                bonds.push_back(j);
        const auto take = [&](int bond, std::size_t p) {
            attachment.pointOf.insert(bond, points[p]);
            attachment.bondAt.insert(points[p], bond);
        };
        const auto free = [&](std::size_t p) { return !attachment.bondAt.contains(points[p]); };
        // A point's number is its own, else its place in the group's order.
        const auto numbered = [&](int number) -> int {
            for (std::size_t p = 0; p < points.size(); ++p) {
                const int own = file.nodes[points[p]].connectionNumber;
                if ((own ? own : int(p) + 1) == number)
                    return int(p);
            }
            return -1;
        };
        for (int j : bonds) {
            const FileBond& bond = file.bonds[j];
            const int number = nodeAt(bond.begin) == k ? bond.beginPoint : bond.endPoint;
            if (const int p = number > 0 ? numbered(number) : -1; p >= 0 && free(std::size_t(p)))
                take(j, std::size_t(p));
        }
        QHash<qint32, int> byId;
        for (int j : bonds)
            if (const qint32 id = file.bonds[j].id;
                id != 0 && !attachment.pointOf.contains(j) && !byId.contains(id))
                byId.insert(id, j);
        for (std::size_t r = 0; r < node.bondOrder.size() && r < points.size(); ++r) {
            const auto found = byId.constFind(node.bondOrder[r]);
            if (node.bondOrder[r] != 0 && found != byId.constEnd() &&
                !attachment.pointOf.contains(found.value()) && free(r))
                take(found.value(), r);
        }
        // The bonds left and the free points, nearest pairs first, ties in bond and then point order; a point
        // without a place counts as farther than those with one. Nearest first, a point takes one of its n
        // nearest bonds (n the free points), so only those pairs are sorted.
        std::vector<int> open;
        for (int j : bonds)
            if (!attachment.pointOf.contains(j))
                open.push_back(j);
        std::vector<QPointF> ends;
        for (int j : open)
            ends.push_back(placeOf(otherEnd(j, k)));
        using Pair = std::tuple<double, std::size_t, std::size_t>; // distance, bond, point
        std::vector<Pair> pairs, nearest;
        std::size_t freePoints = 0;
        for (std::size_t p = 0; p < points.size(); ++p)
            freePoints += free(p);
        for (std::size_t p = 0; p < points.size(); ++p) {
            if (!free(p))
                continue;
            const std::optional<QPointF>& place = file.nodes[points[p]].point;
            nearest.clear();
            for (std::size_t b = 0; b < open.size(); ++b) {
                const double distance = place ? QLineF(*place, ends[b]).length() : 0;
                nearest.emplace_back(
                    place && std::isfinite(distance) ? distance : std::numeric_limits<double>::max(), b, p);
            }
            const auto kept = nearest.begin() + qsizetype(std::min(freePoints, nearest.size()));
            std::partial_sort(nearest.begin(), kept, nearest.end());
            pairs.insert(pairs.end(), nearest.begin(), kept);
        }
        std::sort(pairs.begin(), pairs.end());
        std::vector<char> placed(open.size(), 0);
        for (const auto& [distance, b, p] : pairs)
            if (!placed[b] && free(p)) {
                take(open[b], p);
                placed[b] = 1;
            }
        std::vector<int> left;
        for (std::size_t b = 0; b < open.size(); ++b)
            if (!placed[b])
                left.push_back(open[b]);
        // A point bonded to no node of the group leaves its bond to the anchor, as a bond without a point.
        for (auto it = attachment.pointOf.begin(); it != attachment.pointOf.end();) {
            if (innerBond(k, it.value()) >= 0) {
                ++it;
                continue;
            }
            left.push_back(it.key());
            attachment.bondAt.remove(it.value());
            it = attachment.pointOf.erase(it);
        }
        std::sort(left.begin(), left.end());
        return left;
    }

    // The node that label node k's anchor comes to through the groups inside it drawn with their atoms; -1
    // when there is none.
    int anchorNode(int k) const
    {
        for (int depth = 0; k >= 0 && depth <= int(file.nodes.size()); ++depth) {
            if (!file.nodes[k].label || shown[k] != Shown::Expanded)
                return k;
            k = attachments[k].anchor;
        }
        return -1;
    }

    // Whether node k keeps a valence the toolkit accepts with bonds of the given valence added to those it
    // is drawn with: a bond to a connection point counts as the bond that takes the point, if any.
    bool keepsValence(int k, double added) const
    {
        const FileNode& node = file.nodes[k];
        if (node.label)
            return shown[k] == Shown::Pseudo;
        if (node.pseudo || node.z <= 0 || node.z > heaviestElement)
            return true;
        double valence = added;
        for (int j : bondsAt[k]) {
            const int other = otherEnd(j, k);
            const FileNode* point = other >= 0 && file.nodes[other].connection ? &file.nodes[other] : nullptr;
            const int taking = !point             ? j
                               : point->owner < 0 ? -1
                                                  : attachments[point->owner].bondAt.value(other, -1);
            if (taking >= 0)
                valence += valenceOf(file.bonds[taking].order);
        }
        return takesValence(node.z, node.charge, valence);
    }

    // Joins the bonds to every group drawn with its atoms to the group's connection points. A bond left
    // without a point joins the group's anchor atom where the anchor keeps its valence; otherwise the group
    // stays one labelled pseudo atom with all its bonds, and a warning says so. Marks the nodes drawn: those
    // in no group and those whose groups are all drawn with their atoms.
    void joinGroups()
    {
        std::vector<std::vector<int>> surplus(file.nodes.size());
        for (int k = 0; k < int(file.nodes.size()); ++k)
            if (file.nodes[k].label && shown[k] == Shown::Expanded)
                surplus[k] = joinPoints(k);
        std::vector<double> added(file.nodes.size(), 0);
        drawn.assign(file.nodes.size(), 1);
        // A group's nodes come after its label node, whose way of being drawn is settled by then.
        for (int k = 0; k < int(file.nodes.size()); ++k) {
            const int owner = file.nodes[k].owner;
            drawn[k] = owner < 0 || (drawn[owner] && shown[owner] == Shown::Expanded);
            if (surplus[k].empty() || !drawn[k])
                continue;
            double valence = 0;
            for (int j : surplus[k])
                valence += valenceOf(file.bonds[j].order);
            const int anchor = anchorNode(k);
            if (anchor >= 0 && keepsValence(anchor, added[anchor] + valence)) {
                added[anchor] += valence;
                continue;
            }
            shown[k] = Shown::Pseudo;
            const std::size_t bonds = attachments[k].pointOf.size() + surplus[k].size(),
                              points = attachments[k].connections.size();
            QString label = file.nodes[k].text;
            label.replace(u'\n', u' ');
            warnings.push_back("the label \"" + label.toStdString() + "\" could not take its " +
                               std::to_string(bonds) + " bonds at its " + std::to_string(points) +
                               (points == 1 ? " connection point" : " connection points") +
                               " and stays one labelled atom");
        }
    }

    // The groups drawn with their atoms, outermost ones only (a group inside one is drawn with its atoms),
    // each with the atoms of every node inside it.
    std::vector<DrawnGroup> drawnGroups() const
    {
        const int count = int(file.nodes.size());
        std::vector<int> top(std::size_t(count), -1), slot(std::size_t(count), -1);
        std::vector<DrawnGroup> groups;
        // A group's nodes come after its label node.
        for (int i = 0; i < count; ++i) {
            const FileNode& node = file.nodes[i];
            top[i] = node.owner < 0 ? i : top[node.owner];
            if (node.owner < 0 && node.label && shown[i] == Shown::Expanded) {
                slot[i] = int(groups.size());
                DrawnGroup group;
                group.anchor = anchorAtom(i);
                group.point = node.point;
                group.labelBox = node.textBox;
                groups.push_back(std::move(group));
            } else if (node.atom >= 0 && slot[top[i]] >= 0) {
                groups[slot[top[i]]].atoms.push_back(node.atom);
            }
        }
        return groups;
    }

    // The atom that stands at label node k's point: its anchor's, through the groups inside it; -1 when
    // there is none.
    int anchorAtom(int k) const
    {
        for (int depth = 0; k >= 0 && depth <= int(file.nodes.size()); ++depth) {
            const FileNode& node = file.nodes[k];
            if (node.atom >= 0 || !node.label || shown[k] != Shown::Expanded)
                return node.atom;
            k = attachments[k].anchor;
        }
        return -1;
    }

    // The bond that joins connection point c to a node of label node k's group; -1 when there is none.
    int innerBond(int k, int c) const
    {
        for (int j : bondsAt[c])
            if (const int n = otherEnd(j, c); n >= 0 && !file.nodes[n].connection && file.nodes[n].owner == k)
                return j;
        return -1;
    }

    // Where a node lies: its point, for a label node without one its anchor's.
    QPointF placeOf(int k) const
    {
        for (int depth = 0; k >= 0 && depth <= int(file.nodes.size()); ++depth) {
            if (file.nodes[k].point)
                return *file.nodes[k].point;
            k = file.nodes[k].label ? attachments[k].anchor : -1;
        }
        return QPointF();
    }

    // The atom that file bond j lands on at node k: a node's own atom, or for a group drawn with its atoms
    // the atom that the connection point the bond takes is bonded to (the point lies on the atom outside),
    // else the group's anchor; -1 when there is none.
    int atomOf(int k, int j) const
    {
        // Groups nest in groups; each step goes one group deeper, along the bond inside from the point.
        for (int depth = 0; k >= 0 && depth <= int(file.nodes.size()); ++depth) {
            const FileNode& node = file.nodes[k];
            if (node.atom >= 0 || !node.label || shown[k] != Shown::Expanded || !drawn[k])
                return node.atom;
            const Attachment& attachment = attachments[k];
            const int point = attachment.pointOf.value(j, -1);
            const int inner = point < 0 ? -1 : innerBond(k, point);
            k = inner < 0 ? attachment.anchor : otherEnd(inner, point);
            j = inner;
        }
        return -1;
    }
};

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

using AtomPair = QPair<int, int>;

AtomPair atomPair(int a, int b)
{
    return a < b ? AtomPair(a, b) : AtomPair(b, a);
}

// Bonds of the drawing from the file's bonds, each pair of atoms joined once; the indices of those drawn
// aromatic.
std::vector<int> addBonds(Reader& reader)
{
    Structure& file = reader.file;
    std::vector<int> aromatic;
    QSet<AtomPair> joined;
    for (int j = 0; j < int(file.bonds.size()); ++j) {
        const FileBond& fileBond = file.bonds[std::size_t(j)];
        const int na = reader.nodeAt(fileBond.begin), nb = reader.nodeAt(fileBond.end);
        if (na < 0 || nb < 0 || file.nodes[na].connection || file.nodes[nb].connection)
            continue;
        const int a = reader.atomOf(na, j);
        const int b = reader.atomOf(nb, j);
        if (a < 0 || b < 0 || a == b || joined.contains(atomPair(a, b)))
            continue;
        joined.insert(atomPair(a, b));
        Bond bond;
        bond.a = fileBond.reversed ? b : a;
        bond.b = fileBond.reversed ? a : b;
        bond.stereo = fileBond.stereo;
        bond.position = fileBond.position;
        switch (fileBond.order) {
        case BondOrder::Double:
            bond.order = 2;
            break;
        case BondOrder::Triple:
            bond.order = 3;
            break;
        case BondOrder::PartialDouble:
            bond.order = 2;
            bond.stereo = BondStereo::Partial;
            break;
        case BondOrder::Partial:
            bond.stereo = BondStereo::Partial;
            break;
        case BondOrder::Interaction:
            bond.stereo = BondStereo::Interaction;
            break;
        case BondOrder::Aromatic:
            aromatic.push_back(int(reader.drawing.bonds.size()));
            break;
        case BondOrder::Single:
            break;
        }
        reader.drawing.bonds.push_back(bond);
    }
    return aromatic;
}

// The Kekulé form of the bonds drawn aromatic, from the toolkit, one aromatic system (atoms joined by
// aromatic bonds) at a time. The toolkit is given the system with every bond at its atoms, the atoms beyond
// them ending there: what decides the form is each atom's element, charge, other bonds and the file's
// hydrogen count, which tells which atoms of a ring take no double bond. A system without a Kekulé form, or
// whose search for one is not bounded, keeps its bonds single.
void kekulise(Document& drawing, const std::vector<int>& aromatic, const std::vector<int>& hydrogens)
{
    if (aromatic.empty())
        return;
    std::vector<char> isAromatic(drawing.bonds.size(), 0);
    for (int j : aromatic)
        isAromatic[std::size_t(j)] = 1;
    const std::vector<std::vector<int>> table = drawing.bondsAt();
    std::vector<char> seen(drawing.atoms.size(), 0);
    std::vector<int> mapped(drawing.atoms.size(), -1);
    for (int start : aromatic) {
        const int first = drawing.bonds[std::size_t(start)].a;
        if (seen[std::size_t(first)])
            continue;
        // The system's atoms, through aromatic bonds.
        std::vector<int> system{first};
        seen[std::size_t(first)] = 1;
        for (std::size_t k = 0; k < system.size(); ++k)
            for (int j : table[std::size_t(system[k])])
                if (isAromatic[std::size_t(j)])
                    for (int end : {drawing.bonds[std::size_t(j)].a, drawing.bonds[std::size_t(j)].b})
                        if (!seen[std::size_t(end)]) {
                            seen[std::size_t(end)] = 1;
                            system.push_back(end);
                        }
        // Its bonds and the atoms they reach, each once.
        std::vector<int> atoms = system, bonds;
        for (int a : system)
            mapped[std::size_t(a)] = 0;
        QSet<int> taken;
        for (int a : system)
            for (int j : table[std::size_t(a)]) {
                const Bond& bond = drawing.bonds[std::size_t(j)];
                if (drawingOnly(bond) || taken.contains(j))
                    continue;
                taken.insert(j);
                bonds.push_back(j);
                const int other = bond.a == a ? bond.b : bond.a;
                if (mapped[std::size_t(other)] < 0) {
                    mapped[std::size_t(other)] = 0;
                    atoms.push_back(other);
                }
            }
        RDKit::RWMol mol;
        auto conf = std::make_unique<RDKit::Conformer>(unsigned(atoms.size()));
        for (int a : atoms) {
            const Atom& atom = drawing.atoms[std::size_t(a)];
            auto made = std::make_unique<RDKit::Atom>(atom.z);
            made->setFormalCharge(atom.charge);
            made->setNumRadicalElectrons(unsigned(atom.radicals));
            if (hydrogens[std::size_t(a)] >= 0) {
                made->setNumExplicitHs(unsigned(hydrogens[std::size_t(a)]));
                made->setNoImplicit(true);
            }
            const unsigned i = mol.addAtom(made.release(), false, true);
            mapped[std::size_t(a)] = int(i);
            conf->setAtomPos(i,
                             RDGeom::Point3D(atom.pos.x() / pointsPerUnit, -atom.pos.y() / pointsPerUnit, 0));
        }
        for (int j : bonds) {
            const Bond& bond = drawing.bonds[std::size_t(j)];
            const bool ring = isAromatic[std::size_t(j)];
            const RDKit::Bond::BondType type = ring              ? RDKit::Bond::AROMATIC
                                               : bond.order == 2 ? RDKit::Bond::DOUBLE
                                               : bond.order == 3 ? RDKit::Bond::TRIPLE
                                                                 : RDKit::Bond::SINGLE;
            mol.addBond(unsigned(mapped[std::size_t(bond.a)]), unsigned(mapped[std::size_t(bond.b)]), type);
            if (ring) {
                RDKit::Bond* made = mol.getBondWithIdx(mol.getNumBonds() - 1);
                made->setIsAromatic(true);
                made->getBeginAtom()->setIsAromatic(true);
                made->getEndAtom()->setIsAromatic(true);
            }
        }
        for (int a : atoms)
            mapped[std::size_t(a)] = -1;
        mol.addConformer(conf.release(), true);
        try {
            mol.updatePropertyCache(false);
        } catch (...) {
            continue;
        }
        // The same bounds as for every reader of chemical text: a system past them keeps its bonds single.
        if (refusalAsWritten(mol))
            continue;
        const Result<Document> kekule = drawnMolecule(mol, pointsPerUnit);
        if (!kekule)
            continue;
        for (std::size_t k = 0; k < bonds.size(); ++k)
            if (isAromatic[std::size_t(bonds[k])])
                drawing.bonds[std::size_t(bonds[k])].order = kekule->bonds[k].order;
    }
}

// The atoms of a drawing by square cells of a given side, for finding those near a point without visiting
// every atom; atoms too far out for a cell are kept apart and always visited. Of atoms that share a point
// only the first is kept.
class AtomGrid {
public:
    AtomGrid(const Document& drawing, double side) : side_(side)
    {
        QSet<QPair<double, double>> taken;
        for (int i = 0; i < int(drawing.atoms.size()); ++i) {
            const QPointF p = drawing.atoms[i].pos;
            if (taken.contains({p.x(), p.y()}))
                continue;
            taken.insert({p.x(), p.y()});
            const std::optional<Cell> c = cell(p);
            (c ? cells_[*c] : outside_).push_back(i);
        }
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

    double side_;
    QHash<Cell, std::vector<int>> cells_;
    std::vector<int> outside_;
};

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

// Each pair of nodes a reaction step maps onto each other takes the next map number, unless one of them has
// one already.
void mapAtoms(Reader& reader)
{
    const std::vector<qint32>& mapped = reader.file.mapped;
    int number = 0;
    for (std::size_t k = 0; k + 1 < mapped.size(); k += 2) {
        const int a = reader.nodeAt(mapped[k]), b = reader.nodeAt(mapped[k + 1]);
        const int atomA = a < 0 ? -1 : reader.file.nodes[a].atom,
                  atomB = b < 0 ? -1 : reader.file.nodes[b].atom;
        if (atomA < 0 || atomB < 0 || reader.drawing.atoms[atomA].map || reader.drawing.atoms[atomB].map)
            continue;
        ++number;
        reader.drawing.atoms[atomA].map = number;
        reader.drawing.atoms[atomB].map = number;
    }
}

// Whether the document has a page and its pages hold at most fragments of nodes and texts, which the reader
// passes over when they are bare or blank: an empty drawing, as it is saved, rather than a style sheet or a
// page of objects the reader does not draw.
bool blankPages(const xml::Tree& tree)
{
    bool page = false;
    for (int i = 0; i < int(tree.elements.size()); ++i) {
        if (tree.elements[i].name != "page")
            continue;
        page = true;
        for (int j = i + 1; j < tree.elements[i].end; ++j) {
            const QByteArrayView name = tree.elements[j].name;
            if (name != "fragment" && name != "n" && name != "t" && name != "s")
                return false;
        }
    }
    return page;
}

// The drawing of CDXML text, converted from CDX when cdx is set.
Result<Document> fromCdxml(const QByteArray& data, bool cdx, std::vector<std::string>* warnings)
{
    const Result<xml::Tree> tree = xml::parseCdxml(data);
    if (!tree)
        return tree.failure();
    Result<std::pair<Structure, Page>> read = readTree(*tree, cdx);
    if (!read)
        return read.failure();
    auto& [structure, page] = *read;

    Reader reader{structure, Document(), {}, {}, {}, {}, {}, {}, {}, {}, {}};
    for (int i = 0; i < int(structure.nodes.size()); ++i)
        if (!reader.nodeOfId.contains(structure.nodes[i].id))
            reader.nodeOfId.insert(structure.nodes[i].id, i);
    findPartialDoubles(structure.bonds);
    reader.bondsAt.assign(structure.nodes.size(), {});
    for (int j = 0; j < int(structure.bonds.size()); ++j) {
        const int a = reader.nodeAt(structure.bonds[j].begin), b = reader.nodeAt(structure.bonds[j].end);
        for (const int k : {a, b})
            if (k >= 0 && (k == a || b != a))
                reader.bondsAt[std::size_t(k)].push_back(j);
    }
    reader.decide();
    reader.findAttachments();
    reader.joinGroups();
    reader.addAtoms();
    const std::vector<int> aromatic = addBonds(reader);
    std::vector<int> hydrogens(reader.drawing.atoms.size(), -1);
    for (const FileNode& node : structure.nodes)
        if (node.atom >= 0 && !node.label)
            hydrogens[std::size_t(node.atom)] = node.hydrogens;
    Document& drawing = reader.drawing;
    kekulise(drawing, aromatic, hydrogens);
    mapAtoms(reader);
    applyLonePairs(drawing, page.lonePairs);
    drawing.arrows = std::move(page.arrows);
    drawing.texts = std::move(reader.labelTexts);
    drawing.texts.insert(drawing.texts.end(), page.texts.begin(), page.texts.end());
    std::vector<std::optional<QRectF>> textBoxes = std::move(reader.labelTextBoxes);
    textBoxes.insert(textBoxes.end(), page.textBoxes.begin(), page.textBoxes.end());
    placeGroups(drawing, reader.drawnGroups(), textBoxes);
    removeBarePseudoAtoms(drawing);
    if (drawing.atoms.empty() && drawing.arrows.empty() && drawing.texts.empty())
        return blankPages(*tree) ? Result<Document>(std::move(drawing))
                                 : Failure{"it holds no structure, text or arrow"};
    // Numbers that are not finite, or far beyond any page, mark a damaged file.
    if (const std::string unpaintable = drawing.unpaintableReason(); !unpaintable.empty())
        return Failure{unpaintable};
    if (const std::string fault = atomsValueFault(drawing.atoms); !fault.empty())
        return Failure{fault};
    if (warnings)
        *warnings = std::move(reader.warnings);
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

// What a file that is neither CDXML nor CDX is, where it says so.
std::string notChemDraw(const QByteArray& data, const std::string& reason)
{
    if (data.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return "an OLE container, not a ChemDraw document";
    if (data.trimmed().startsWith("VmpDRDAxMDA"))
        return "base64 text, not a ChemDraw document";
    return "neither CDXML nor CDX: " + reason;
}

} // namespace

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

QPointF parseCdxmlPoint(QStringView value, double scale)
{
    return point(value.toUtf8(), scale);
}

Result<Document> fromChemDraw(const QByteArray& data, std::vector<std::string>* warnings)
{
    const QByteArray text = withoutByteOrderMarks(data);
    if (looksLikeXml(text))
        return fromCdxml(text, false, warnings);
    const Result<QByteArray> converted = cdxToCdxml(text);
    if (!converted)
        return Failure{notChemDraw(text, converted.reason())};
    return fromCdxml(*converted, true, warnings);
}

} // namespace chem
