#include "render/text_painting.h"

#include <QPainter>

QPainterPath glyphPath(const QString& text, const QFont& font, QPointF origin)
{
    QPainterPath path;
    path.addText(origin, font, text);
    return path;
}

void fillGlyphs(QPainter& painter, const QPainterPath& outlines)
{
    painter.fillPath(outlines, QBrush(painter.pen().color()));
}

void fillText(QPainter& painter, const QString& text, const QFont& font, double x, double y)
{
    fillGlyphs(painter, glyphPath(text, font, QPointF(x, y)));
}
