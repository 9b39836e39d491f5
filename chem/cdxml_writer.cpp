#include "chem/cdxml_writer.h"

#include "chem/abbreviations.h"
#include "chem/cdx_codec.h"

#include <QRectF>
#include <QXmlStreamWriter>

#include <cmath>
#include <cstdint>
#include <optional>

namespace chem {
namespace {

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

void writeNode(QXmlStreamWriter& xml, const Document& drawing, const Document& expandedDrawing, int i)
{
    const Atom& atom = expandedDrawing.atoms[i];
    xml.writeStartElement(QStringLiteral("n"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(i + 3));
    xml.writeAttribute(QStringLiteral("p"), point(atom.pos));
    const QString nickname = nicknameOf(drawing, expandedDrawing, i);
    if (!nickname.isEmpty()) {
        xml.writeAttribute(QStringLiteral("NodeType"), QStringLiteral("GenericNickname"));
        xml.writeAttribute(QStringLiteral("GenericNickname"), nickname);
    } else if (atom.z != 6) {
        xml.writeAttribute(QStringLiteral("Element"), QString::number(atom.z));
    }
    if (atom.charge != 0)
        xml.writeAttribute(QStringLiteral("Charge"), QString::number(atom.charge));
    if (!nickname.isEmpty()) {
        xml.writeStartElement(QStringLiteral("t"));
        xml.writeAttribute(QStringLiteral("p"), point(nicknamePosition(atom.pos)));
        xml.writeTextElement(QStringLiteral("s"), nickname);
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
    QString characters = text.text;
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

// The arc of an arrow; none when it is written straight: no bend, an equilibrium arrow, or ends that
// coincide.
std::optional<Arc> arcOf(const Arrow& arrow)
{
    if (std::abs(arrow.bend) <= 1e-6 || arrow.kind == ArrowKind::Equilibrium || isShape(arrow.kind))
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

// Whether CDX holds the coordinate as CDXML writes it (two decimals): a 32-bit count of 1/65536 points, from
// -32768 to 32767.99.
bool fitsCdx(double v)
{
    const double units = std::trunc(QString::number(v, 'f', 2).toDouble() * 65536);
    return std::isfinite(v) && units >= INT32_MIN && units <= INT32_MAX;
}

bool fitsCdx(QPointF p)
{
    return fitsCdx(p.x()) && fitsCdx(p.y());
}

// Whether CDX holds every point of the drawing's CDXML: nodes and their nickname texts, texts, the ends of
// arrows and shapes, and the centres and axis ends of arcs (the points of an ellipse lie between its
// corners); and every node's element (16 bits) and charge (8 bits).
bool fitsCdx(const Document& drawing, const Document& expandedDrawing)
{
    for (int i = 0; i < int(expandedDrawing.atoms.size()); ++i) {
        const Atom& atom = expandedDrawing.atoms[i];
        const QPointF pos = atom.pos;
        if (atom.z < 0 || atom.z > INT16_MAX || atom.charge < INT8_MIN || atom.charge > INT8_MAX ||
            !fitsCdx(pos) ||
            (!nicknameOf(drawing, expandedDrawing, i).isEmpty() && !fitsCdx(nicknamePosition(pos))))
            return false;
    }
    for (const Text& text : expandedDrawing.texts)
        if (!fitsCdx(text.pos))
            return false;
    for (const Arrow& arrow : expandedDrawing.arrows) {
        if (!fitsCdx(arrow.start) || !fitsCdx(arrow.end))
            return false;
        if (const std::optional<Arc> arc = arcOf(arrow);
            arc && !(fitsCdx(arc->centre) && fitsCdx(majorAxisEnd(*arc)) && fitsCdx(minorAxisEnd(*arc))))
            return false;
    }
    return true;
}

QByteArray writeCdxml(const Document& drawing, const Document& e)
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

    const int n = int(e.atoms.size());
    int id = n > 0 ? n + 3 : 2;
    if (n > 0) {
        xml.writeStartElement(QStringLiteral("fragment"));
        xml.writeAttribute(QStringLiteral("id"), QStringLiteral("2"));
        for (int i = 0; i < n; ++i)
            writeNode(xml, drawing, e, i);
        for (const Bond& bond : e.bonds)
            writeBond(xml, bond, id++);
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
    xml.writeEndDocument();
    return out;
}

} // namespace

QString cdxmlPoint(double x, double y)
{
    return QStringLiteral("%1 %2").arg(x, 0, 'f', 2).arg(y, 0, 'f', 2);
}

QByteArray toCdxml(const Document& drawing)
{
    return writeCdxml(drawing, expanded(drawing));
}

QByteArray toCdx(const Document& drawing)
{
    const Document e = expanded(drawing);
    if (!fitsCdx(drawing, e))
        return {};
    return cdxmlToCdx(writeCdxml(drawing, e));
}

} // namespace chem
