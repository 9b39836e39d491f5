#pragma once

#include <QPainterPath>

class QBrush;
class QFont;
class QPainter;
class QString;

// Glyph outlines of text in font, its baseline starting at origin.
QPainterPath glyphPath(const QString& text, const QFont& font, QPointF origin);
// Fills glyph outlines with brush, a few hundred at a time for a long text, each glyph whole.
void fillOutlines(QPainter& painter, const QPainterPath& outlines, const QBrush& brush);
// Fills glyph outlines in the colour of the painter's pen, leaving its brush as it was.
void fillGlyphs(QPainter& painter, const QPainterPath& outlines);
// Fills the glyph outlines of text, baseline starting at (x, y), in the colour of the painter's pen.
void fillText(QPainter& painter, const QString& text, const QFont& font, double x, double y);
