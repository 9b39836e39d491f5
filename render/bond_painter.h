#pragma once

#include <QPen>
#include <QPointF>

#include <vector>

class QPainter;
struct Bond;
struct Document;
struct DrawingStyle;

// What strokeBondLine needs to draw one line of a bond.
struct BondLineContext {
    QPen pen;
    const Bond& bond;
    const DrawingStyle& style;
    QPainter& painter;
    const std::vector<QPointF>& crossings;
};

// For each bond, the points where bonds of higher index cross it.
std::vector<std::vector<QPointF>> bondCrossings(const Document& doc);
// Draws one bond by its stereo kind and order with the painter's pen, which must be the bond pen.
void paintBond(QPainter& painter, const Document& doc, const Bond& bond, const DrawingStyle& style,
               const std::vector<bool>& labelShown, const std::vector<std::vector<int>>& bondTable,
               const std::vector<QPointF>& crossings);
// Strokes one straight line of a bond with its bold or dashed variant and gaps at its crossings.
void strokeBondLine(const BondLineContext& line, bool main, QPointF start, QPointF end);
