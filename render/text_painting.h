#pragma once

#include <QPainterPath>

class QBrush;
class QFont;
class QPainter;
class QString;

// Glyph outlines of text in font, its baseline starting at origin. Short texts are kept per thread by font
// family, pixel size, weight and slant: the fonts of the drawing styles differ in nothing else.
QPainterPath glyphPath(const QString& text, const QFont& font, QPointF origin);
// Advance width of text in font, as QFontMetricsF gives it; kept as the outlines are.
double textAdvance(const QString& text, const QFont& font);
// Fills glyph outlines with brush, a few hundred at a time for a long text, each glyph whole; leaves the
// painter with no pen and that brush, so that fills in a row change the painter's state once.
void fillOutlines(QPainter& painter, const QPainterPath& outlines, const QBrush& brush);
// Fills the glyph outlines of text, baseline starting at (x, y), in the colour of the painter's pen; leaves
// the pen and brush as they were.
void fillText(QPainter& painter, const QString& text, const QFont& font, double x, double y);
