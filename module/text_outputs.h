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
// Raises ValueError, naming both sizes, when the drawing's largest molecule exceeds the chemistry outputs'
// limit.
void requireChemistrySize(const Document& doc);
// Canonical SMILES, MOL block (V2000), InChI and InChIKey, each raising as requireChemistrySize does.
std::string documentSmiles(const Document& doc);
std::string documentMolBlock(const Document& doc);
std::string documentInchi(const Document& doc);
std::string documentInchiKey(const Document& doc);
// The drawing of a SMILES laid out in 2D; raises ValueError when the text does not parse.
Document documentFromSmiles(const std::string& smiles);
