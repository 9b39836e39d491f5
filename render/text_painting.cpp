#include "render/text_painting.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

// Qt's raster engine fills one path in time growing faster than its number of outlines: a long text is filled
// this many outlines at a time.
constexpr int outlinesPerFill = 256;

// Texts up to this long are shaped once per paint; longer ones rarely recur.
constexpr qsizetype longestSharedText = 16;

// Glyph outlines of text in font, its baseline starting at origin, shaped for this call alone.
QPainterPath glyphPath(const QString& text, const QFont& font, QPointF origin)
{
    QPainterPath path;
    path.addText(origin, font, text);
    return path;
}

} // namespace

bool TextShapes::Key::operator==(const Key& other) const
{
    return pixelSize == other.pixelSize && weight == other.weight && italic == other.italic &&
           text == other.text && family == other.family;
}

size_t TextShapes::KeyHash::operator()(const Key& key) const
{
    return qHashMulti(0, key.text, key.family, key.pixelSize, key.weight, key.italic);
}

TextShapes::Shape& TextShapes::shape(const QString& text, const QFont& font)
{
    return shapes_[Key{text, font.family(), font.pixelSize(), font.weight(), font.italic()}];
}

QPainterPath TextShapes::path(const QString& text, const QFont& font, QPointF origin)
{
    if (text.size() > longestSharedText)
        return glyphPath(text, font, origin);
    Shape& kept = shape(text, font);
    if (!kept.hasPath) {
        kept.path = glyphPath(text, font, QPointF(0, 0));
        kept.hasPath = true;
    }
    return kept.path.translated(origin);
}

double TextShapes::advance(const QString& text, const QFont& font)
{
    if (text.size() > longestSharedText)
        return QFontMetricsF(font).horizontalAdvance(text);
    Shape& kept = shape(text, font);
    if (!kept.hasAdvance) {
        kept.advance = QFontMetricsF(font).horizontalAdvance(text);
        kept.hasAdvance = true;
    }
    return kept.advance;
}

void fillOutlines(QPainter& painter, const QPainterPath& outlines, const QBrush& brush)
{
    // Pen and brush change only when they differ: every change starts a new group in an SVG picture.
    if (painter.pen().style() != Qt::NoPen)
        painter.setPen(Qt::NoPen);
    if (painter.brush() != brush)
        painter.setBrush(brush);
    // A label has too few outlines to need pieces.
    if (outlines.elementCount() <= outlinesPerFill) {
        painter.drawPath(outlines);
        return;
    }
    // A glyph's outlines (a letter and its counters) overlap one another, the next glyph's start apart from
    // them: pieces break only there, so that every glyph is filled whole.
    QPainterPath piece;
    QRectF glyph;
    int count = 0;
    for (int i = 0; i < outlines.elementCount();) {
        QPainterPath outline;
        outline.moveTo(outlines.elementAt(i));
        for (++i; i < outlines.elementCount() && !outlines.elementAt(i).isMoveTo(); ++i) {
            const QPainterPath::Element e = outlines.elementAt(i);
            if (e.isLineTo()) {
                outline.lineTo(e);
            } else if (e.isCurveTo() && i + 2 < outlines.elementCount()) {
                outline.cubicTo(e, outlines.elementAt(i + 1), outlines.elementAt(i + 2));
                i += 2;
            }
        }
        const QRectF box = outline.controlPointRect();
        const bool newGlyph = !glyph.intersects(box);
        if (newGlyph && count >= outlinesPerFill) {
            painter.drawPath(piece);
            piece = QPainterPath();
            count = 0;
        }
        glyph = newGlyph ? box : glyph.united(box);
        piece.addPath(outline);
        ++count;
    }
    painter.drawPath(piece);
}

void fillText(QPainter& painter, const QString& text, const QFont& font, double x, double y)
{
    const QPen pen = painter.pen();
    const QBrush brush = painter.brush();
    fillOutlines(painter, glyphPath(text, font, QPointF(x, y)), QBrush(pen.color()));
    painter.setPen(pen);
    painter.setBrush(brush);
}
