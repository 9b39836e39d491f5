#pragma once

#include "document/document.h"

#include <QString>

namespace edit {

// The longest label text that applies, in UTF-16 code units: a SMILES fragment of this length still lays out
// in a fraction of a second, where the layout's time grows with about the cube of the length.
inline constexpr int maxLabelLength = 256;

// Label text of a one-character label key; "" when the key has none.
QString labelHotkey(const QString& key);
// Makes an atom the abbreviation, element, SMILES fragment or (with freeText) free label that text names;
// false when nothing applied (also for a text longer than maxLabelLength), the drawing then unchanged.
bool applyLabel(Document& doc, int atom, const QString& text, bool freeText);

} // namespace edit
