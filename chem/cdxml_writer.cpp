#include "chem/cdxml_writer.h"

#include "chem/abbreviations.h"
#include "chem/analysis.h"
#include "chem/cdx_codec.h"
#include "chem/cdxml_tree.h"
#include "chem/components.h"

#include <QRectF>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace chem {
namespace {

// The text with each character that XML cannot hold (a lone surrogate, a control character) as U+FFFD, which
// QXmlStreamWriter would otherwise refuse, writing broken markup from there on.
QString xmlText(const QString& text)
{
    QString held = text;
    for (qsizetype i = 0; i < held.size(); ++i)
        if (!xml::holdsXmlCharacter(text, i))
            held[i] = QChar::ReplacementCharacter;
    return held;
}

QString point(QPointF p)
{
    return cdxmlPoint(p.x(), p.y());
}

QString point3D(QPointF p)
{
    return point(p) + QStringLiteral(" 0");
}

const char* bondOrder(const Bond& bond)
{
    switch (bond.stereo) {
    case BondStereo::Interaction:
        return "hydrogen";
    case BondStereo::Partial:
        return bond.order == 2 ? "1.5" : "0.5";
    default:
        break;
    }
    switch (bond.order) {
    case 2:
        return "2";
    case 3:
        return "3";
    default:
        return nullptr;
    }
}

const char* bondDisplay(BondStereo stereo)
{
    switch (stereo) {
    case BondStereo::Wedge:
        return "WedgeBegin";
    case BondStereo::Hash:
        return "WedgedHashBegin";
    case BondStereo::Bold:
        return "Bold";
    case BondStereo::Dashed:
    case BondStereo::Partial:
        return "Dash";
    case BondStereo::Wavy:
        return "Wavy";
    default:
        return nullptr;
    }
}

const char* doublePosition(BondPosition position)
{
    switch (position) {
    case BondPosition::Left:
        return "Left";
    case BondPosition::Centre:
        return "Center";
    case BondPosition::Right:
        return "Right";
    default:
        return nullptr;
    }
}

void writeOptional(QXmlStreamWriter& xml, const char* name, const char* value)
{
    if (value)
        xml.writeAttribute(QLatin1String(name), QLatin1String(value));
}

// The label atom i of the expanded drawing keeps as a generic nickname: that of a pseudo atom whose label did
// not expand; empty for the other atoms.
QString nicknameOf(const Document& drawing, const Document& expandedDrawing, int i)
{
    return expandedDrawing.atoms[i].z == 0 && i < int(drawing.atoms.size()) ? drawing.atoms[i].label
                                                                            : QString();
}

// Where a nickname node's label text starts.
QPointF nicknamePosition(QPointF atom)
{
    return atom + QPointF(-3, 4);
}

// The hydrogen count each atom of the expanded drawing states, as ChemDraw writes it: on every element other
// than carbon, and on a carbon with a charge or radical, whose count is not what its valence of 4 leaves; -1
// where none is written (carbon otherwise, pseudo atoms). Readers that do not take hydrogens from valence,
// Open Babel's among them, read an atom without a count as bearing none. A drawing the toolkit cannot build
// (an unknown element) states none.
std::vector<int> statedHydrogens(const Document& expandedDrawing)
{
    std::vector<int> stated(expandedDrawing.atoms.size(), -1);
    std::vector<AtomInfo> info;
    try {
        info = atomInfo(expandedDrawing);
    } catch (const std::invalid_argument&) {
        return stated;
    }
    for (std::size_t i = 0; i < stated.size(); ++i) {
        const Atom& atom = expandedDrawing.atoms[i];
        if (atom.z != 0 && (atom.z != 6 || atom.charge != 0 || atom.radicals != 0))
            stated[i] = info[i].implicitHs;
    }
    return stated;
}

// A labelled pseudo atom with bonds is a generic nickname node; one without is an element-0 node with its
// label, since a nickname node that no bond ends at reads as a text. hydrogens is the count the node states,
// or -1.
void writeNode(QXmlStreamWriter& xml, const Document& drawing, const Document& expandedDrawing, int i,
               bool bonded, int hydrogens)
{
    const Atom& atom = expandedDrawing.atoms[i];
    xml.writeStartElement(QStringLiteral("n"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(i + 3));
    xml.writeAttribute(QStringLiteral("p"), point(atom.pos));
    const QString nickname = nicknameOf(drawing, expandedDrawing, i);
    if (!nickname.isEmpty() && bonded) {
        xml.writeAttribute(QStringLiteral("NodeType"), QStringLiteral("GenericNickname"));
        xml.writeAttribute(QStringLiteral("GenericNickname"), xmlText(nickname));
    } else if (atom.z != 6) {
        xml.writeAttribute(QStringLiteral("Element"), QString::number(atom.z));
    }
    if (atom.charge != 0)
        xml.writeAttribute(QStringLiteral("Charge"), QString::number(atom.charge));
    if (hydrogens >= 0)
        xml.writeAttribute(QStringLiteral("NumHydrogens"), QString::number(hydrogens));
    // One unpaired electron is a doublet, two a triplet.
    if (atom.radicals > 0)
        xml.writeAttribute(QStringLiteral("Radical"),
                           atom.radicals == 1 ? QStringLiteral("Doublet") : QStringLiteral("Triplet"));
    if (!nickname.isEmpty()) {
        xml.writeStartElement(QStringLiteral("t"));
        xml.writeAttribute(QStringLiteral("p"), point(nicknamePosition(atom.pos)));
        xml.writeTextElement(QStringLiteral("s"), xmlText(nickname));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

void writeBond(QXmlStreamWriter& xml, const Bond& bond, int id)
{
    xml.writeStartElement(QStringLiteral("b"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(id));
    xml.writeAttribute(QStringLiteral("B"), QString::number(bond.a + 3));
    xml.writeAttribute(QStringLiteral("E"), QString::number(bond.b + 3));
    writeOptional(xml, "Order", bondOrder(bond));
    writeOptional(xml, "Display", bondDisplay(bond.stereo));
    writeOptional(xml, "DoublePosition", doublePosition(bond.position));
    xml.writeEndElement();
}

void writeText(QXmlStreamWriter& xml, const Text& text, int id)
{
    xml.writeStartElement(QStringLiteral("t"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(id));
    xml.writeAttribute(QStringLiteral("p"), point(text.pos));
    xml.writeStartElement(QStringLiteral("s"));
    xml.writeAttribute(QStringLiteral("size"), QString::number(text.scale * 10, 'g', 6));
    // ChemDraw ends a text's lines with CR; a CR LF of the drawing is one line end.
    QString characters = xmlText(text.text);
    characters.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    characters.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    xml.writeCharacters(characters);
    xml.writeEndElement();
    xml.writeEndElement();
}

bool isShape(ArrowKind kind)
{
    return kind == ArrowKind::Line || kind == ArrowKind::Box || kind == ArrowKind::RoundedBox ||
           kind == ArrowKind::Ellipse;
}

// The circle of a bent arrow through both ends, and the arc's angle in degrees.
struct Arc {
    QPointF centre;
    double radius;
    double angle;
};

// The arc of an arrow; none when it is written straight: a bend below half the 0.01 pt that points are
// written in, which a file cannot tell from none (and whose centre lies further away than CDX holds), an
// equilibrium arrow, or ends that coincide.
std::optional<Arc> arcOf(const Arrow& arrow)
{
    if (std::abs(arrow.bend) < 0.005 || arrow.kind == ArrowKind::Equilibrium || isShape(arrow.kind))
        return std::nullopt;
    const double x1 = arrow.start.x(), y1 = arrow.start.y();
    const double x2 = arrow.end.x(), y2 = arrow.end.y();
    const QPointF m = (arrow.start + arrow.end) / 2;
    const double h = std::hypot(x2 - x1, y2 - y1) / 2;
    const double b = arrow.bend;
    if (h <= 1e-9)
        return std::nullopt;
    const QPointF q(m.x() + b * (y2 - y1) / (2 * h), m.y() - b * (x2 - x1) / (2 * h));
    const double r = (b * b + h * h) / (2 * std::abs(b));
    const QPointF c = q + r * (m - q) / std::abs(b);
    const auto degrees = [&](double y, double x) { return std::atan2(y - c.y(), x - c.x()) * 180 / M_PI; };
    const double startAngle = degrees(y1, x1);
    const auto sweep = [&](double angle) { return std::fmod(std::fmod(angle - startAngle, 360) + 360, 360); };
    const double w = sweep(degrees(y2, x2));
    return Arc{c, r, sweep(degrees(q.y(), q.x())) <= w ? w : w - 360};
}

// The ends of the arc's two semi-axes.
QPointF majorAxisEnd(const Arc& arc)
{
    return arc.centre + QPointF(arc.radius, 0);
}

QPointF minorAxisEnd(const Arc& arc)
{
    return arc.centre + QPointF(0, arc.radius);
}

void writeArc(QXmlStreamWriter& xml, const Arc& arc)
{
    xml.writeAttribute(QStringLiteral("Center3D"), point3D(arc.centre));
    xml.writeAttribute(QStringLiteral("MajorAxisEnd3D"), point3D(majorAxisEnd(arc)));
    xml.writeAttribute(QStringLiteral("MinorAxisEnd3D"), point3D(minorAxisEnd(arc)));
    xml.writeAttribute(QStringLiteral("AngularSize"), QString::number(-arc.angle, 'f', 2));
}

void writeArrow(QXmlStreamWriter& xml, const Arrow& arrow, int id)
{
    xml.writeStartElement(QStringLiteral("arrow"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(id));
    xml.writeAttribute(QStringLiteral("Head3D"), point3D(arrow.end));
    xml.writeAttribute(QStringLiteral("Tail3D"), point3D(arrow.start));
    const char* head = "Full";
    const char* tail = nullptr;
    const char* type = "Solid";
    switch (arrow.kind) {
    case ArrowKind::Equilibrium:
        head = "HalfLeft";
        tail = "HalfLeft";
        break;
    case ArrowKind::Resonance:
        tail = "Full";
        break;
    case ArrowKind::Retro:
        type = "Hollow";
        break;
    case ArrowKind::Fishhook:
        head = "HalfLeft";
        break;
    default:
        break;
    }
    writeOptional(xml, "ArrowheadHead", head);
    writeOptional(xml, "ArrowheadTail", tail);
    if (arrow.kind == ArrowKind::Equilibrium)
        xml.writeAttribute(QStringLiteral("ArrowShaftSpacing"), QStringLiteral("4"));
    writeOptional(xml, "ArrowheadType", type);
    if (const std::optional<Arc> arc = arcOf(arrow))
        writeArc(xml, *arc);
    xml.writeEndElement();
}

void writeGraphic(QXmlStreamWriter& xml, const Arrow& shape, int id)
{
    xml.writeStartElement(QStringLiteral("graphic"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(id));
    xml.writeAttribute(QStringLiteral("BoundingBox"),
                       point(shape.start) + QLatin1Char(' ') + point(shape.end));
    switch (shape.kind) {
    case ArrowKind::Line:
        xml.writeAttribute(QStringLiteral("GraphicType"), QStringLiteral("Line"));
        break;
    case ArrowKind::Box:
        xml.writeAttribute(QStringLiteral("GraphicType"), QStringLiteral("Rectangle"));
        break;
    case ArrowKind::RoundedBox:
        xml.writeAttribute(QStringLiteral("GraphicType"), QStringLiteral("Rectangle"));
        xml.writeAttribute(QStringLiteral("RectangleType"), QStringLiteral("RoundEdge"));
        break;
    default: {
        const QRectF r =
            QRectF(shape.start, QSizeF(shape.end.x() - shape.start.x(), shape.end.y() - shape.start.y()))
                .normalized();
        xml.writeAttribute(QStringLiteral("GraphicType"), QStringLiteral("Oval"));
        xml.writeAttribute(QStringLiteral("Center3D"), point3D(r.center()));
        xml.writeAttribute(QStringLiteral("MajorAxisEnd3D"), point3D(QPointF(r.right(), r.center().y())));
        xml.writeAttribute(QStringLiteral("MinorAxisEnd3D"), point3D(QPointF(r.center().x(), r.bottom())));
        break;
    }
    }
    if (shape.dashed)
        xml.writeAttribute(QStringLiteral("LineType"), QStringLiteral("Dashed"));
    xml.writeEndElement();
}

bool finiteNumber(double v)
{
    return std::isfinite(v);
}

// Whether CDX holds the coordinate as CDXML writes it (two decimals): a 32-bit count of 1/65536 points, from
// -32768 to 32767.99.
bool fitsCdx(double v)
{
    const double units = std::trunc(QString::number(v, 'f', 2).toDouble() * 65536);
    return std::isfinite(v) && units >= INT32_MIN && units <= INT32_MAX;
}

// Every point the drawing's CDXML holds: nodes and their nickname texts, texts, the ends of arrows and
// shapes, and the centres and axis ends of arcs (the points of an ellipse lie between its corners).
std::vector<QPointF> writtenPoints(const Document& drawing, const Document& expandedDrawing)
{
    std::vector<QPointF> points;
    for (int i = 0; i < int(expandedDrawing.atoms.size()); ++i) {
        points.push_back(expandedDrawing.atoms[i].pos);
        if (!nicknameOf(drawing, expandedDrawing, i).isEmpty())
            points.push_back(nicknamePosition(expandedDrawing.atoms[i].pos));
    }
    for (const Text& text : expandedDrawing.texts)
        points.push_back(text.pos);
    for (const Arrow& arrow : expandedDrawing.arrows) {
        points.push_back(arrow.start);
        points.push_back(arrow.end);
        if (const std::optional<Arc> arc = arcOf(arrow)) {
            points.push_back(arc->centre);
            points.push_back(majorAxisEnd(*arc));
            points.push_back(minorAxisEnd(*arc));
        }
    }
    return points;
}

// The first of the points with a coordinate that `fits` refuses, as the failure.
std::optional<Failure> pointOutside(const std::vector<QPointF>& points, bool (*fits)(double), const char* why)
{
    for (const QPointF p : points)
        if (!fits(p.x()) || !fits(p.y()))
            return Failure{"point " + pointWords(p) + " " + why};
    return std::nullopt;
}

// Whether CDX holds every node's element (16 bits) and charge (8 bits).
std::optional<Failure> nodeOutside(const Document& expandedDrawing)
{
    for (const Atom& atom : expandedDrawing.atoms) {
        if (atom.z < 0 || atom.z > INT16_MAX)
            return Failure{"atomic number " + std::to_string(atom.z) + " is outside the range CDX can hold"};
        if (atom.charge < INT8_MIN || atom.charge > INT8_MAX)
            return Failure{"charge " + std::to_string(atom.charge) + " is outside the range CDX can hold"};
    }
    return std::nullopt;
}

// Atom map numbers as a reaction step's map: each pair of atoms with one number, in atom order. A number that
// only one atom carries has no pair and is not written.
void writeAtomMap(QXmlStreamWriter& xml, const Document& e, int id)
{
    std::map<int, std::vector<int>> atomsOf;
    for (int i = 0; i < int(e.atoms.size()); ++i)
        if (e.atoms[std::size_t(i)].map > 0)
            atomsOf[e.atoms[std::size_t(i)].map].push_back(i);
    QStringList pairs;
    for (const auto& [number, atoms] : atomsOf)
        for (std::size_t k = 0; k + 1 < atoms.size(); k += 2)
            pairs << QString::number(atoms[k] + 3) + u' ' + QString::number(atoms[k + 1] + 3);
    if (pairs.isEmpty())
        return;
    xml.writeStartElement(QStringLiteral("scheme"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(id));
    xml.writeStartElement(QStringLiteral("step"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(id + 1));
    xml.writeAttribute(QStringLiteral("ReactionStepAtomMap"), pairs.join(u' '));
    xml.writeEndElement();
    xml.writeEndElement();
}

Result<QByteArray> writeCdxml(const Document& drawing, const Document& e)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE CDXML SYSTEM \"http://www.cambridgesoft.com/xml/cdxml.dtd\">"));
    xml.writeStartElement(QStringLiteral("CDXML"));
    // The document's bond length is the drawing's, so one CDXML unit is one drawing point.
    xml.writeAttribute(QStringLiteral("BondLength"), QString::number(internalBondLength, 'g', 6));
    xml.writeAttribute(QStringLiteral("CreationProgram"), QStringLiteral("Vorlane"));
    xml.writeStartElement(QStringLiteral("page"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("1"));

    // One fragment per connected molecule, so that a reader that cannot build one molecule loses only that
    // one. The first fragment is 2; the others take ids after every other object.
    const int n = int(e.atoms.size());
    const std::vector<int> pieceOf = atomComponents(e);
    const int pieces = pieceOf.empty() ? 0 : *std::max_element(pieceOf.begin(), pieceOf.end()) + 1;
    std::vector<std::vector<int>> atomsOf(static_cast<std::size_t>(pieces)), bondsOf(atomsOf.size());
    for (int i = 0; i < n; ++i)
        atomsOf[std::size_t(pieceOf[std::size_t(i)])].push_back(i);
    for (int j = 0; j < int(e.bonds.size()); ++j)
        bondsOf[std::size_t(pieceOf[std::size_t(e.bonds[std::size_t(j)].a)])].push_back(j);
    int id = n > 0 ? n + 3 : 2;
    std::vector<int> bondIds(e.bonds.size());
    for (int& bondId : bondIds)
        bondId = id++;
    const std::vector<int> hydrogens = statedHydrogens(e);
    const int firstText = id;
    int fragmentId = firstText + int(e.texts.size() + e.arrows.size());
    for (int k = 0; k < pieces; ++k) {
        xml.writeStartElement(QStringLiteral("fragment"));
        xml.writeAttribute(QStringLiteral("id"), QString::number(k == 0 ? 2 : fragmentId++));
        for (int i : atomsOf[std::size_t(k)])
            writeNode(xml, drawing, e, i, bondsOf[std::size_t(k)].size() > 0, hydrogens[std::size_t(i)]);
        for (int j : bondsOf[std::size_t(k)])
            writeBond(xml, e.bonds[std::size_t(j)], bondIds[std::size_t(j)]);
        xml.writeEndElement();
    }
    for (const Text& text : e.texts)
        writeText(xml, text, id++);
    for (const Arrow& arrow : e.arrows) {
        if (isShape(arrow.kind))
            writeGraphic(xml, arrow, id++);
        else
            writeArrow(xml, arrow, id++);
    }
    writeAtomMap(xml, e, fragmentId);
    xml.writeEndDocument();
    if (xml.hasError())
        return Failure{"the CDXML writer failed"};
    return out;
}

} // namespace

QString cdxmlPoint(double x, double y)
{
    return QStringLiteral("%1 %2").arg(x, 0, 'f', 2).arg(y, 0, 'f', 2);
}

Result<QByteArray> toCdxml(const Document& drawing)
{
    const Document e = expanded(drawing);
    if (const std::optional<Failure> outside =
            pointOutside(writtenPoints(drawing, e), finiteNumber, "is not a finite number"))
        return *outside;
    return writeCdxml(drawing, e);
}

Result<QByteArray> toCdx(const Document& drawing)
{
    const Document e = expanded(drawing);
    const std::vector<QPointF> points = writtenPoints(drawing, e);
    if (std::optional<Failure> outside = pointOutside(points, finiteNumber, "is not a finite number"))
        return *outside;
    if (std::optional<Failure> outside = pointOutside(points, fitsCdx, "is outside the range CDX can hold"))
        return *outside;
    if (std::optional<Failure> outside = nodeOutside(e))
        return *outside;
    const Result<QByteArray> cdxml = writeCdxml(drawing, e);
    if (!cdxml)
        return cdxml;
    return cdxmlToCdx(*cdxml);
}

} // namespace chem
