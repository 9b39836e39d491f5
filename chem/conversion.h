#pragma once

#include "document/document.h"

#include <memory>
#include <optional>
#include <string>

namespace RDKit {
class ROMol;
class RWMol;
} // namespace RDKit

// Points per toolkit unit: drawing point (x, y) is toolkit position (x / 9.6, -y / 9.6).
constexpr double pointsPerUnit = 9.6;

// Whether the toolkit's kekuliser stays within a bounded amount of work on mol as it stands, with its
// aromatic flags before or after sanitisation. It tries a ring system that holds aromatic atoms again for
// every subset of the system's dummy atoms once its first try fails, which for 28 dummies takes minutes.
bool kekulisationBounded(const RDKit::ROMol& mol);

// Whether a bond of mol is still aromatic: the kekuliser found no Kekulé form, or was not run.
bool keepsAromaticBonds(const RDKit::ROMol& mol);

// Drawing of mol's atoms and bonds, kekulised in place when that is bounded (aromatic bonds are drawn as
// single bonds otherwise); scale in points per unit, 0 for a mean bond of 14.4.
Document documentFromMol(RDKit::RWMol& mol, double scale);

// Standard 2D layout: one 2D conformer in place of all others, wedges at stereocentres. The toolkit's
// canonically oriented layout, unless CoordGen draws fewer double bonds against their stereo; never an
// unspecified stereocentre drawn as an upright cross, and a wavy bond beside each double bond left open.
void standardLayout2D(RDKit::RWMol& mol);

// Molecule of a SMILES as written: not sanitised, hydrogens kept; null when it does not parse.
std::unique_ptr<RDKit::RWMol> smilesAsWritten(const std::string& smiles);

// Drawing of a SMILES after the standard 2D layout; empty when the text does not parse, when its Kekulé form
// is not found or when finding it is not bounded.
std::optional<Document> laidOutSmiles(const std::string& smiles);

// Bonds that exist only in the drawing (interactions, single partial bonds) and never reach a molecule.
bool drawingOnly(const Bond& bond);

// Molecule of a drawing, atom i for drawing atom i; expand attaches the groups of labelled atoms after them.
// Throws std::invalid_argument, naming the atom, for an atomic number outside 0 to 118.
std::unique_ptr<RDKit::RWMol> moleculeFromDocument(const Document& drawing, bool expand);

// Sanitises mol, perceiving aromaticity when aromatize, and its stereo; false when sanitisation failed or
// its kekulisation is not bounded. Aromaticity that would make a later kekulisation unbounded is left out.
bool prepareMolecule(RDKit::RWMol& mol, bool aromatize);

// Atoms of the largest connected molecule in mol.
int largestMoleculeSize(const RDKit::ROMol& mol);
