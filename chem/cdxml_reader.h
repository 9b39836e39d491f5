#pragma once

#include "document/document.h"

#include <QByteArray>
#include <QPointF>
#include <QStringView>

#include <optional>

namespace chem {

// Drawing of a ChemDraw document, CDXML text or binary CDX: molecules with label nodes collapsed, free texts,
// lone pairs, arrows and shapes; empty when nothing could be read.
std::optional<Document> fromChemDraw(const QByteArray& data);
// A CDXML point attribute ("x y", further numbers ignored) times the scale; (0, 0) with fewer than two
// numbers.
QPointF parseCdxmlPoint(QStringView value, double scale);

} // namespace chem
