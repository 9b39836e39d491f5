#pragma once

#include "render/painter.h"

#include <QColor>
#include <QPen>
#include <QPointF>

#include <vector>

struct DrawingStyle;
struct Document;
namespace chem {
struct AtomInfo;
}

// What every layer of one paint shares: the drawing, its style and the per-atom facts found once.
struct PaintContext {
    const Document& doc;
    const DrawingStyle& style;
    const RenderStyle& render;
    double lineWidth;
    const std::vector<std::vector<int>>& bondTable;
    const std::vector<bool>& labelShown;
    const std::vector<chem::AtomInfo>& atomInfo;
    QPointF centroid;
};

// The record's colour when it is valid, else the ink.
inline QColor ownColor(const QColor& color, const QColor& ink)
{
    return color.isValid() ? color : ink;
}

// A solid pen of the colour at the paint's line width.
inline QPen solidPen(const QColor& color, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    return QPen(QBrush(color), width, Qt::SolidLine, cap, join);
}
