#include "chem/cdxml_writer.h"

#include "chem/abbreviations.h"
#include "chem/cdx_codec.h"

#include <QRectF>
#include <QXmlStreamWriter>

#include <cmath>

namespace chem {
namespace {

// One CDXML unit is one drawing point.
constexpr double cdxmlBondLength = 14.4;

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

// Atom i of the expanded drawing; a pseudo atom whose label did not expand keeps it as a generic nickname.
void writeNode(QXmlStreamWriter& xml, const Document& drawing, const Document& expandedDrawing, int i)
{
    const Atom& atom = expandedDrawing.atoms[i];
    xml.writeStartElement(QStringLiteral("n"));
    xml.writeAttribute(QStringLiteral("id"), QString::number(i + 3));
    xml.writeAttribute(QStringLiteral("p"), point(atom.pos));
    const QString label = i < int(drawing.atoms.size()) ? drawing.atoms[i].label : QString();
    const bool nickname = atom.z == 0 && !label.isEmpty();
    if (nickname) {
        xml.writeAttribute(QStringLiteral("NodeType"), QStringLiteral("GenericNickname"));
        xml.writeAttribute(QStringLiteral("GenericNickname"), label);
    } else if (atom.z != 6) {
        xml.writeAttribute(QStringLiteral("Element"), QString::number(atom.z));
    }
    if (atom.charge != 0)
        xml.writeAttribute(QStringLiteral("Charge"), QString::number(atom.charge));
    if (nickname) {
        xml.writeStartElement(QStringLiteral("t"));
        xml.writeAttribute(QStringLiteral("p"), cdxmlPoint(atom.pos.x() - 3, atom.pos.y() + 4));
        xml.writeTextElement(QStringLiteral("s"), label);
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

// Centre, axis ends and angular size of the arc through both ends with the arrow's bend; an arrow whose ends
// coincide has no arc and stays straight.
void writeArc(QXmlStreamWriter& xml, const Arrow& arrow)
{
    const double x1 = arrow.start.x(), y1 = arrow.start.y();
    const double x2 = arrow.end.x(), y2 = arrow.end.y();
    const QPointF m = (arrow.start + arrow.end) / 2;
    const double h = std::hypot(x2 - x1, y2 - y1) / 2;
    const double b = arrow.bend;
    if (h <= 1e-9)
        return;
    const QPointF q(m.x() + b * (y2 - y1) / (2 * h), m.y() - b * (x2 - x1) / (2 * h));
    const double r = (b * b + h * h) / (2 * std::abs(b));
    const QPointF c = q + r * (m - q) / std::abs(b);
    const auto degrees = [&](double y, double x) { return std::atan2(y - c.y(), x - c.x()) * 180 / M_PI; };
    const double startAngle = degrees(y1, x1);
    const auto sweep = [&](double angle) { return std::fmod(std::fmod(angle - startAngle, 360) + 360, 360); };
    const double w = sweep(degrees(y2, x2));
    const double a = sweep(degrees(q.y(), q.x())) <= w ? w : w - 360;
    xml.writeAttribute(QStringLiteral("Center3D"), point3D(c));
    xml.writeAttribute(QStringLiteral("MajorAxisEnd3D"), point3D(QPointF(c.x() + r, c.y())));
    xml.writeAttribute(QStringLiteral("MinorAxisEnd3D"), point3D(QPointF(c.x(), c.y() + r)));
    xml.writeAttribute(QStringLiteral("AngularSize"), QString::number(-a, 'f', 2));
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
    if (std::abs(arrow.bend) > 1e-6 && arrow.kind != ArrowKind::Equilibrium)
        writeArc(xml, arrow);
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

bool isShape(ArrowKind kind)
{
    return kind == ArrowKind::Line || kind == ArrowKind::Box || kind == ArrowKind::RoundedBox ||
           kind == ArrowKind::Ellipse;
}

} // namespace

QString cdxmlPoint(double x, double y)
{
    return QStringLiteral("%1 %2").arg(x, 0, 'f', 2).arg(y, 0, 'f', 2);
}

QByteArray toCdxml(const Document& drawing)
{
    const Document e = expanded(drawing);
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE CDXML SYSTEM \"http://www.cambridgesoft.com/xml/cdxml.dtd\">"));
    xml.writeStartElement(QStringLiteral("CDXML"));
    xml.writeAttribute(QStringLiteral("BondLength"), QString::number(cdxmlBondLength, 'g', 6));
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

QByteArray toCdx(const Document& drawing)
{
    return cdxmlToCdx(toCdxml(drawing));
}

} // namespace chem
