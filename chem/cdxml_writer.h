#pragma once

#include "document/document.h"

#include <QByteArray>
#include <QString>

namespace chem {

// ChemDraw CDXML text of the drawing: structures with abbreviations expanded, texts, arrows and shapes.
QByteArray toCdxml(const Document& drawing);
// ChemDraw CDX bytes of the drawing; empty when a point of it lies outside CDX's coordinate range (about
// 32768 points either way of the origin) or the CDXML does not convert.
QByteArray toCdx(const Document& drawing);
// A point as CDXML writes it: "x y" with two decimals each.
QString cdxmlPoint(double x, double y);

} // namespace chem
