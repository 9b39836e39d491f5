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
// Copy of drawing with every labelled atom expanded into real atoms and its label cleared. Each distinct
// label is laid out once, so that the work grows with the atoms the labels add.
Document expanded(const Document& drawing);
// A drawing beside its expanded copy, made once so that every chemistry step of one output shares it.
struct Expansion {
    const Document& drawing;
    Document expanded;
};
// The drawing with its expanded copy; drawing must outlive it.
Expansion expansionOf(const Document& drawing);
// The most atoms a label's expansion puts in place of its atom, known from its text alone, before anything
// is parsed: the atoms of an abbreviation's group, or the atoms a SMILES fragment writes (an organic-subset
// or aromatic symbol, a bracket atom or a star each one), and 1 for text that writes none or that no label
// holds.
long labelAtoms(const QString& label);

} // namespace chem
