#pragma once

#include "document/budget.h"

#include <QPainterPath>
#include <QPointF>

#include <vector>

class QPainter;
struct Arrow;
struct DrawingStyle;
struct Text;
class TextShapes;

// Centre line of an arrow or line, or the outline of a box, rounded box or ellipse.
QPainterPath arrowPath(const Arrow& arrow);
// Points of the arrow's centre line from start to end, sampled along the arc when bent.
std::vector<QPointF> arrowPolyline(const Arrow& arrow);
// Paints a filled head at tip pointing along direction: side 0 full, >0 right barb only, <0 left barb only.
void drawArrowHead(QPainter& painter, int side, QPointF tip, QPointF direction);
// Glyph outlines of a free text with automatic subscripts and tab stops, shaped through a paint's store or
// for this call alone.
QPainterPath textPath(const Text& text, const DrawingStyle& style, TextShapes& shapes);
QPainterPath textPath(const Text& text, const DrawingStyle& style);
// The same outlines line by line, so that each line can be filled on its own.
std::vector<QPainterPath> textLinePaths(const Text& text, const DrawingStyle& style, TextShapes& shapes);
