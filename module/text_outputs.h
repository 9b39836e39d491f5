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
// Canonical SMILES, MOL block (V2000), InChI and InChIKey, each raising ValueError with the cause when the
// writer refuses the drawing.
std::string documentSmiles(const Document& doc);
std::string documentMolBlock(const Document& doc);
std::string documentInchi(const Document& doc);
std::string documentInchiKey(const Document& doc);
// The drawing of a SMILES laid out in 2D; raises ValueError with the cause when it gives none.
Document documentFromSmiles(const std::string& smiles);
