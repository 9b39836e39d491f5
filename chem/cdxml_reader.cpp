#include "chem/cdxml_reader.h"

#include "chem/abbreviations.h"
#include "chem/cdx_codec.h"
#include "chem/cdxml_groups.h"
#include "chem/cdxml_tree.h"
#include "chem/conversion.h"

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
#include <string>
#include <vector>

// The reader builds the drawing from one pass over the document's XML tree: every node of every fragment
// becomes an atom, every bond a bond, as the file draws them (element, charge, radical, position, order,
// display, double-bond side); label nodes collapse into the labelled atom of an abbreviation when the
// abbreviation is the group the node holds, and are drawn as their group's atoms otherwise. The toolkit gives
// the Kekulé form of bonds drawn aromatic, one connected molecule at a time.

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
        text += QString::fromUtf8(run.text);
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
    int owner = -1;                 // the label node whose group holds this node, or -1
    std::vector<int> inner;         // label nodes: the nodes of their group, connection points included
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
    qint32 begin = 0;
    qint32 end = 0;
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
// fragment. Fails on numbers that are not finite, which mark a damaged file.
Result<std::pair<Structure, Page>> readTree(const xml::Tree& tree)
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
            node.label = isLabelType(type);
            node.pseudo = isPseudoType(type);
            node.z = attributes.present(ElementKey) ? attributes[ElementKey].toInt() : 6;
            node.charge = attributes[Charge].toInt();
            node.radicals = radicalsOf(attributes[Radical]);
            if (attributes.present(NumHydrogens))
                node.hydrogens = attributes[NumHydrogens].toInt();
            node.text = QString::fromUtf8(attributes[GenericNickname]);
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
            bond.begin = idValue(attributes[Begin]);
            bond.end = idValue(attributes[End]);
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
                if (!text.text.trimmed().isEmpty()) {
                    text.text = cleanText(text.text);
                    page.texts.push_back(std::move(text));
                    page.textBoxes.push_back(textBox(attributes, s));
                }
            }
        } else if (name == "step") {
            for (const double id : numberParts(attributes[ReactionStepAtomMap]))
                structure.mapped.push_back(qint32(std::clamp(id, -2147483648.0, 2147483647.0)));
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
    std::vector<int> connections; // its connection points, the first few
    // The group's node on or nearest the label node's point; without a point, the node the first connection
    // point is bonded to, else the group's first node.
    int anchor = -1;
};

// A group has one connection point per bond to it; a few suffice for any real group and keep the choice
// among them bounded.
constexpr std::size_t mostConnections = 16;

struct Reader {
    Structure& file;
    Document drawing;
    std::vector<Text> labelTexts;
    std::vector<std::optional<QRectF>> labelTextBoxes;
    QHash<qint32, int> nodeOfId;
    std::vector<Shown> shown;                 // per node, for label nodes
    std::vector<char> drawn;                  // per node: it and every group around it drawn with their atoms
    std::vector<Attachment> attachments;      // per node, for label nodes
    std::vector<std::vector<int>> neighbours; // per node, the nodes a connection point is bonded to
    Abbreviations abbreviations;

    int nodeAt(qint32 id) const { return nodeOfId.value(id, -1); }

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

    void decide(const std::vector<int>& bondsAtNode)
    {
        const int count = int(file.nodes.size());
        shown.assign(std::size_t(count), Shown::Expanded);
        drawn.assign(std::size_t(count), 1);
        for (int i = 0; i < count; ++i) {
            FileNode& node = file.nodes[i];
            // A group's nodes come after its label node.
            drawn[i] = node.owner < 0 || (drawn[node.owner] && shown[node.owner] == Shown::Expanded);
            if (!node.label)
                continue;
            const bool hasGroup = std::any_of(node.inner.begin(), node.inner.end(),
                                              [&](int k) { return !file.nodes[k].connection; });
            // A node with a group keeps its chemistry even where no bond ends at it (a reagent over an
            // arrow); one without is a label: a text when it stands alone, else a pseudo atom.
            if (!hasGroup) {
                // A label of the table, or one turned round, is that abbreviation.
                const QString key = bondsAtNode[i] == 0 ? QString() : abbreviations.keyOf(node.text);
                shown[i] = bondsAtNode[i] == 0 ? Shown::Text
                           : key.isEmpty()     ? Shown::Pseudo
                                               : Shown::Collapsed;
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

    // The connection points and the anchor of every group drawn with its atoms, and what the connection
    // points are bonded to.
    void findAttachments()
    {
        neighbours.assign(file.nodes.size(), {});
        for (const FileBond& bond : file.bonds) {
            const int a = nodeAt(bond.begin), b = nodeAt(bond.end);
            if (a >= 0 && b >= 0 && (file.nodes[a].connection || file.nodes[b].connection)) {
                neighbours[a].push_back(b);
                neighbours[b].push_back(a);
            }
        }
        attachments.assign(file.nodes.size(), {});
        for (int i = 0; i < int(file.nodes.size()); ++i) {
            const FileNode& node = file.nodes[i];
            if (!node.label)
                continue;
            Attachment& attachment = attachments[i];
            double nearest = 0;
            for (int k : node.inner) {
                const FileNode& inner = file.nodes[k];
                if (inner.connection) {
                    if (attachment.connections.size() < mostConnections)
                        attachment.connections.push_back(k);
                } else if (node.point && inner.point) {
                    const double distance = QLineF(*inner.point, *node.point).length();
                    if (attachment.anchor < 0 || distance < nearest) {
                        attachment.anchor = k;
                        nearest = distance;
                    }
                }
            }
            if (attachment.anchor < 0 && !attachment.connections.empty())
                attachment.anchor = innerNeighbour(i, attachment.connections.front());
            if (attachment.anchor < 0)
                for (int k : node.inner)
                    if (!file.nodes[k].connection) {
                        attachment.anchor = k;
                        break;
                    }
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

    // The node of label node k's group that connection point c is bonded to; -1 when there is none.
    int innerNeighbour(int k, int c) const
    {
        for (int n : neighbours[c])
            if (!file.nodes[n].connection && file.nodes[n].owner == k)
                return n;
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

    // The atom a bond end at node k lands on, the bond's other end lying at `other`: a node's own atom, or
    // for a group drawn with its atoms the atom its connection point nearest the other end is bonded to (the
    // point lies on the atom outside), else its anchor; -1 when there is none.
    int atomOf(int k, QPointF other) const
    {
        // Groups nest in groups; each step goes one group deeper.
        for (int depth = 0; k >= 0 && depth <= int(file.nodes.size()); ++depth) {
            const FileNode& node = file.nodes[k];
            if (node.atom >= 0 || !node.label || shown[k] != Shown::Expanded || !drawn[k])
                return node.atom;
            const Attachment& attachment = attachments[k];
            // A connection point without a point counts as farther than those with one.
            int best = -1;
            double bestDistance = 0;
            for (int c : attachment.connections) {
                const std::optional<QPointF>& at = file.nodes[c].point;
                const double distance = at ? QLineF(*at, other).length() : std::numeric_limits<double>::max();
                if (best < 0 || distance < bestDistance) {
                    best = c;
                    bestDistance = distance;
                }
            }
            const int inner = best >= 0 ? innerNeighbour(k, best) : -1;
            const int next = inner >= 0 ? inner : attachment.anchor;
            k = next;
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
    for (const FileBond& fileBond : file.bonds) {
        const int na = reader.nodeAt(fileBond.begin), nb = reader.nodeAt(fileBond.end);
        if (na < 0 || nb < 0 || file.nodes[na].connection || file.nodes[nb].connection)
            continue;
        const int a = reader.atomOf(na, reader.placeOf(nb));
        const int b = reader.atomOf(nb, reader.placeOf(na));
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

Result<Document> fromCdxml(const QByteArray& data)
{
    const Result<xml::Tree> tree = xml::parseCdxml(data);
    if (!tree)
        return tree.failure();
    Result<std::pair<Structure, Page>> read = readTree(*tree);
    if (!read)
        return read.failure();
    auto& [structure, page] = *read;

    Reader reader{structure, Document(), {}, {}, {}, {}, {}, {}, {}, {}};
    for (int i = 0; i < int(structure.nodes.size()); ++i)
        if (!reader.nodeOfId.contains(structure.nodes[i].id))
            reader.nodeOfId.insert(structure.nodes[i].id, i);
    findPartialDoubles(structure.bonds);
    std::vector<int> bondsAtNode(structure.nodes.size(), 0);
    for (const FileBond& bond : structure.bonds)
        for (qint32 id : {bond.begin, bond.end})
            if (const int k = reader.nodeAt(id); k >= 0)
                ++bondsAtNode[std::size_t(k)];
    reader.decide(bondsAtNode);
    reader.findAttachments();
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
        return Failure{"it holds no structure, text or arrow"};
    // Numbers that are not finite, or far beyond any page, mark a damaged file.
    if (const std::string unpaintable = drawing.unpaintableReason(); !unpaintable.empty())
        return Failure{unpaintable};
    if (const std::string fault = atomsValueFault(drawing.atoms); !fault.empty())
        return Failure{fault};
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

Result<Document> fromChemDraw(const QByteArray& data)
{
    const QByteArray text = withoutByteOrderMarks(data);
    if (looksLikeXml(text))
        return fromCdxml(text);
    const Result<QByteArray> converted = cdxToCdxml(text);
    if (!converted)
        return Failure{notChemDraw(text, converted.reason())};
    return fromCdxml(*converted);
}

} // namespace chem
