#pragma once

#include "document/document.h"

#include <QString>

namespace edit {

// Label text of a one-character label key; "" when the key has none.
QString labelHotkey(const QString& key);
// Makes an atom the abbreviation, element, SMILES fragment or (with freeText) free label that text names;
// false when nothing applied (also for a text longer than maxLabelLength), the drawing then unchanged.
bool applyLabel(Document& doc, int atom, const QString& text, bool freeText);

} // namespace edit
