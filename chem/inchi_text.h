#pragma once

#include <string>

namespace chem {

// Limits of the InChI library that the bridge keeps to, in structures and in text. The library was run on one
// atom of every element at every charge from -100 to 100 and every hydrogen count from 0 to 100, one process
// per case, and again under Electric Fence at every tenth charge and with up to 20 neighbours
// (bench/inchi_limits.cpp): on a metal atom whose hydrogens and neighbours together exceed the 20 neighbours
// an atom record holds (the library makes the hydrogens of a metal neighbours of their own), reading the
// InChI reads past a heap block, and from 44 on writing one crashes, whatever the charge. Nothing else
// failed. The limit holds for every element: no real atom comes near it.
namespace inchi {
constexpr int maxAtoms = 1023;                // counted in a signed short; the library refuses 1024
constexpr int maxNeighbours = 20;             // neighbours one atom record holds
constexpr int maxHydrogensAndNeighbours = 20; // on one atom
constexpr int maxCharge = 100;                // on one atom, either sign
constexpr int maxIsotopeShift = 100;          // from the base mass, either way
} // namespace inchi

// Whether a text is an InChI in full: its prefix, a formula and the layers of a standard InChI (or of a
// non-standard one with fixed hydrogens or a reconnected structure), each at most once, in order and not
// empty, every connection table joining exactly its component's atoms, and every atom number, count, charge,
// shift and proton number within the formula and the limits above. Only such texts reach the library, which
// crashes or corrupts memory on many others.
bool wellFormedInchi(const std::string& text);

} // namespace chem
