#pragma once

#include "chem/reactions.h"
#include "document/document.h"

#include <string>
#include <vector>

namespace chem {

// The reaction on one line: reactants joined by "+", a reaction arrow with the agents above it, then the
// products joined by "+".
Document layoutReaction(const Reaction& reaction);
// Drawing of a reaction SMILES, laid out, or why there is none: it is malformed, a molecule does not parse
// or it has neither reactants nor products.
Result<Document> fromReactionSmiles(const std::string& smiles);
// Drawing of the reactants and products of an MDL RXN (V2000) file, laid out, or why there is none.
Result<Document> fromRxn(const std::string& rxn);

} // namespace chem

// Appends a row of molecules centred on y = 0 from the cursor x on, "+" between them; advances x past the
// row.
void layoutRow(Document& result, double& x, const std::vector<Document>& group);
