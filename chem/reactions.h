#pragma once

#include "document/document.h"

#include <QRectF>

#include <optional>
#include <string>
#include <vector>

// Bounding rectangle of a drawing's atom positions; the null rectangle without atoms.
QRectF atomsBoundingRect(const Document& doc);

namespace chem {

// A reaction: each entry is one molecule as a drawing of its own.
struct Reaction {
    std::vector<Document> reactants;
    std::vector<Document> agents;
    std::vector<Document> products;
};

// The molecules of a drawing sorted by where they lie along its first straight reaction or equilibrium arrow;
// empty without such an arrow or when it has no length.
std::optional<Reaction> reactionOf(const Document& doc);
// Reaction SMILES: reactants, agents and products, each group joined by ".", separated by ">".
std::string toReactionSmiles(const Reaction& reaction);
// MDL RXN (V2000) of the reactants and products; agents are not written.
std::string toRxn(const Reaction& reaction);

} // namespace chem

// The SMILES of a group of molecules joined by ".".
std::string joinSmiles(const std::vector<Document>& group);
