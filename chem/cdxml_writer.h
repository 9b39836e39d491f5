#pragma once

#include "document/document.h"
#include "document/result.h"

#include <QByteArray>
#include <QString>

namespace chem {

// ChemDraw CDXML text of the drawing: structures with abbreviations expanded, one fragment per connected
// molecule, texts, arrows and shapes. Fails on a point that is not a finite number.
Result<QByteArray> toCdxml(const Document& drawing);
// ChemDraw CDX bytes of the drawing. Fails, saying which, on a point outside CDX's coordinate range (about
// 32768 points either way of the origin) and on an element or charge CDX's fields cannot hold.
Result<QByteArray> toCdx(const Document& drawing);
// A point as CDXML writes it: "x y" with two decimals each.
QString cdxmlPoint(double x, double y);

} // namespace chem
