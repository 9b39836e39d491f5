#pragma once

#include "document/document.h"

#include <QString>

#include <vector>

namespace chem {

// One fault found in a drawing: a translated message and the drawing atoms it concerns.
struct StructureIssue {
    QString message;
    std::vector<int> atoms;
};

// Atomic numbers that name no element, too many bonds, unknown labels, overlapping atoms, stereocentres
// without a wedge and wedges at atoms that are no stereocentre, in that order; empty when nothing is wrong.
std::vector<StructureIssue> checkStructure(const Document& drawing);

} // namespace chem

// Name of an atom in messages: its label, else its element symbol.
QString atomDisplayName(const std::vector<Atom>& atoms, int atom);
