#include "render/text_painting.h"

#include <QPainter>

namespace {

// Qt's raster engine fills one path in time growing faster than its number of outlines: a long text is filled
// this many outlines at a time.
constexpr int outlinesPerFill = 256;

} // namespace

QPainterPath glyphPath(const QString& text, const QFont& font, QPointF origin)
{
    QPainterPath path;
    path.addText(origin, font, text);
    return path;
}

void fillOutlines(QPainter& painter, const QPainterPath& outlines, const QBrush& brush)
{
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
            painter.fillPath(piece, brush);
            piece = QPainterPath();
            count = 0;
        }
        glyph = newGlyph ? box : glyph.united(box);
        piece.addPath(outline);
        ++count;
    }
    painter.fillPath(piece, brush);
}

void fillGlyphs(QPainter& painter, const QPainterPath& outlines)
{
    fillOutlines(painter, outlines, QBrush(painter.pen().color()));
}

void fillText(QPainter& painter, const QString& text, const QFont& font, double x, double y)
{
    fillGlyphs(painter, glyphPath(text, font, QPointF(x, y)));
}
