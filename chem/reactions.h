#pragma once

#include "document/document.h"

#include <QRectF>

#include <cstddef>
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
// Reaction SMILES: reactants, agents and products, each group joined by ".", separated by ">"; refused when
// a molecule has no SMILES.
Result<std::string> toReactionSmiles(const Reaction& reaction);
// Most reactants, and most products, that the RXN counts line holds.
constexpr std::size_t maxRxnMolecules = 999;
// MDL RXN (V2000) of the reactants and products; agents are not written. Refused when a group holds more
// than maxRxnMolecules or a molecule has no MOL block; the molecules' labels are written as toMolBlock writes
// them, its warnings given after the molecule's name ("reactant 1: ").
Result<std::string> toRxn(const Reaction& reaction, std::vector<std::string>* warnings = nullptr);

} // namespace chem

// The SMILES of a group of molecules joined by "."; refused when one of them has no SMILES, which would
// leave two dots in a row.
Result<std::string> joinSmiles(const std::vector<Document>& group);
