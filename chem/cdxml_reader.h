#pragma once

#include "document/document.h"
#include "document/result.h"

#include <QByteArray>
#include <QPointF>
#include <QStringView>

#include <string>
#include <vector>

namespace chem {

// Drawing of a ChemDraw document, CDXML text or binary CDX: every fragment's atoms and bonds as drawn, label
// nodes as abbreviations or their groups' atoms, free texts with their lines, lone pairs, arrows and shapes.
// Fails, saying why, when the data are not a readable ChemDraw document or hold nothing to draw. What the
// drawing keeps otherwise than the file draws it (a label whose group cannot take its bonds) goes to
// warnings, when given, one sentence each.
Result<Document> fromChemDraw(const QByteArray& data, std::vector<std::string>* warnings = nullptr);
// Removes every pseudo atom with neither label nor bond, which the reader passes over: ChemDraw's files hold
// such nodes, and they carry nothing.
void removeBarePseudoAtoms(Document& drawing);
// A CDXML point attribute ("x y", further numbers ignored) times the scale; (0, 0) with fewer than two
// numbers.
QPointF parseCdxmlPoint(QStringView value, double scale);

} // namespace chem
