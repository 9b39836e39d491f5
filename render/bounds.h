#pragma once

#include <QRectF>

struct Document;

// Rectangle in drawing coordinates that everything the drawing paints fits into; empty for an empty drawing.
QRectF documentBounds(const Document& doc);
