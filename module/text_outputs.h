#pragma once

#include <string>

struct Document;

// Molecular formula of everything drawn; "" when the drawing has no atoms or does not sanitise.
std::string documentFormula(const Document& doc);
// Average molecular weight; 0 when there is no formula.
double documentMw(const Document& doc);
// Monoisotopic mass; 0 when there is no formula.
double documentExactMass(const Document& doc);
// "<vorlane.Document FORMULA>", or the atom count followed by " atoms" when there is no formula.
std::string documentRepr(const Document& doc);
// The drawing of a SMILES laid out in 2D; raises ValueError when the text does not parse.
Document documentFromSmiles(const std::string& smiles);
