#pragma once

#include <QColor>
#include <QString>

class QFont;
class QPainter;
struct Document;

// Ink, error colour and line width given to the painter; a width of 0 or less means the style's.
struct RenderStyle {
    QColor ink = Qt::black;
    QColor errorColor = QColor(220, 40, 40);
    double lineWidth = 0;
};

// Paints the whole drawing in drawing coordinates; the caller sets any transform beforehand.
void paintDocument(QPainter& painter, const Document& doc, const RenderStyle& style);
// Fills the glyph outlines of text, baseline starting at (x, y), in the colour of the painter's pen.
void fillText(QPainter& painter, const QString& text, const QFont& font, double x, double y);
