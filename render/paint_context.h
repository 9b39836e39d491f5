#pragma once

#include "chem/analysis.h"
#include "document/result.h"
#include "render/label_layout.h"

#include <QColor>
#include <QPen>
#include <QPointF>

#include <vector>

struct Document;
struct DrawingStyle;

// Everything one paint works out before it draws: the drawing's per-atom facts, its chemistry (found once)
// and where every label and decoration goes. Painting and bounds read the same context.
struct PaintContext {
    const Document& doc;
    const DrawingStyle& style;
    double lineWidth;
    std::vector<std::vector<int>> bondTable;
    std::vector<bool> labelShown;
    chem::Expansion expansion;       // the drawing with its labels expanded, which the chemistry is found on
    chem::DrawingAnalysis chemistry; // one atom entry per atom
    // Where bonds of higher index cross each bond, or why the search stopped (the paint then draws no gaps).
    Result<std::vector<std::vector<QPointF>>> crossings;
    QPointF centroid;
    LabelLayout labels;
};

// Prepares a paint of doc with strokes of lineWidth; doc must outlive the context.
PaintContext preparePaint(const Document& doc, double lineWidth);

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
