#pragma once

#include "document/document.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace chem {

// Labels of the built-in abbreviation table, in the table's (undefined) iteration order.
QStringList abbreviations();
// Attachment atom of an abbreviation's group; empty when the label is no abbreviation.
std::optional<Atom> abbreviationHead(const QString& label);
// Grafts the group of an abbreviation or SMILES fragment onto atom; false, drawing unchanged, when text gives
// none or is longer than maxLabelLength.
bool attach(Document& drawing, int atom, const std::string& text);
// Copy of drawing with every labelled atom expanded into real atoms and its label cleared.
Document expanded(const Document& drawing);

} // namespace chem
