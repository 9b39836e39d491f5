#pragma once

#include <QRectF>

struct Document;
struct PaintContext;

// Rectangle in drawing coordinates that everything the drawing paints fits into; empty for an empty drawing.
QRectF documentBounds(const Document& doc);
// The same for a drawing prepared for painting.
QRectF preparedBounds(const PaintContext& ctx);
