#pragma once

#include <QColor>

// Ink, error colour and line width given to the painter; a width of 0 or less means the style's.
struct RenderStyle {
    QColor ink = Qt::black;
    QColor errorColor = QColor(220, 40, 40);
    double lineWidth = 0;
};
