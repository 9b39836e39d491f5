#include "render/text_painting.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>

namespace {

// Qt's raster engine files the pixels that edges touch in one sorted list per pixel row and searches it for
// each of them: one fill costs its rows times the square of the edges across a row. A long text is filled a
// few glyphs at a time, at most this many path elements (more only for a glyph alone), so that its cost grows
// with its glyphs; other engines take it in larger pieces, which keep an SVG picture small.
constexpr int rasterElementsPerFill = 64;
constexpr int elementsPerFill = 1024;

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
    const int perFill =
        painter.paintEngine() != nullptr && painter.paintEngine()->type() == QPaintEngine::Raster
            ? rasterElementsPerFill
            : elementsPerFill;
    if (outlines.elementCount() <= perFill) {
        painter.drawPath(outlines);
        return;
    }
    // A glyph's outlines (a letter and its counters) overlap one another, the next glyph's start apart from
    // them: pieces break only there, so that every glyph is filled whole.
    QPainterPath piece;
    QRectF glyph;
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
        if (newGlyph && piece.elementCount() + outline.elementCount() > perFill && !piece.isEmpty()) {
            painter.drawPath(piece);
            piece = QPainterPath();
        }
        glyph = newGlyph ? box : glyph.united(box);
        piece.addPath(outline);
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
