/*
 * Converts between atomic numbers, element symbols and English element names, and checks that a
 * list of atoms carries only known atomic numbers. Symbols in both directions come from the
 * toolkit's Atom, while names come from the local table. Zero counts as a known number but has no
 * name.
 */
#include "chem/elements.h"

#include <GraphMol/Atom.h>

#include <array>

namespace chem {
namespace {

// Entry z - 1 names element z, so Hydrogen (1) sits at index 0 and Carbon (6) at index 5.
constexpr std::array<const char*, heaviestElement> elementNames = {
    "Hydrogen",     "Helium",        "Lithium",     "Beryllium",   "Boron",        "Carbon",
    "Nitrogen",     "Oxygen",        "Fluorine",    "Neon",        "Sodium",       "Magnesium",
    "Aluminium",    "Silicon",       "Phosphorus",  "Sulfur",      "Chlorine",     "Argon",
    "Potassium",    "Calcium",       "Scandium",    "Titanium",    "Vanadium",     "Chromium",
    "Manganese",    "Iron",          "Cobalt",      "Nickel",      "Copper",       "Zinc",
    "Gallium",      "Germanium",     "Arsenic",     "Selenium",    "Bromine",      "Krypton",
    "Rubidium",     "Strontium",     "Yttrium",     "Zirconium",   "Niobium",      "Molybdenum",
    "Technetium",   "Ruthenium",     "Rhodium",     "Palladium",   "Silver",       "Cadmium",
    "Indium",       "Tin",           "Antimony",    "Tellurium",   "Iodine",       "Xenon",
    "Caesium",      "Barium",        "Lanthanum",   "Cerium",      "Praseodymium", "Neodymium",
    "Promethium",   "Samarium",      "Europium",    "Gadolinium",  "Terbium",      "Dysprosium",
    "Holmium",      "Erbium",        "Thulium",     "Ytterbium",   "Lutetium",     "Hafnium",
    "Tantalum",     "Tungsten",      "Rhenium",     "Osmium",      "Iridium",      "Platinum",
    "Gold",         "Mercury",       "Thallium",    "Lead",        "Bismuth",      "Polonium",
    "Astatine",     "Radon",         "Francium",    "Radium",      "Actinium",     "Thorium",
    "Protactinium", "Uranium",       "Neptunium",   "Plutonium",   "Americium",    "Curium",
    "Berkelium",    "Californium",   "Einsteinium", "Fermium",     "Mendelevium",  "Nobelium",
    "Lawrencium",   "Rutherfordium", "Dubnium",     "Seaborgium",  "Bohrium",      "Hassium",
    "Meitnerium",   "Darmstadtium",  "Roentgenium", "Copernicium", "Nihonium",     "Flerovium",
    "Moscovium",    "Livermorium",   "Tennessine",  "Oganesson"};

} // namespace

bool knownAtomicNumber(int z)
{
    // Zero passes as well as 1 through heaviestElement, while negative numbers fail.
    return z >= 0 && z <= heaviestElement;
}

// Stops at the first atom that fails knownAtomicNumber and names its index. An empty string means
// every atom passed, which also holds for an empty list.
std::string unknownElement(const std::vector<Atom>& atoms)
{
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (!knownAtomicNumber(atoms[i].z))
            return "atom " + std::to_string(i) + " has atomic number " + std::to_string(atoms[i].z) +
                   ", which names no element";
    }
    return {};
}

std::string symbol(int z)
{
    // The toolkit keeps an atomic number in eight bits, so a larger one would name another element.
    return knownAtomicNumber(z) ? RDKit::Atom(z).getSymbol() : "?";
}

std::string elementName(int z)
{
    // The lower bound is 1, unlike in knownAtomicNumber, because z = 0 would index elementNames at
    // -1.
    return z >= 1 && z <= heaviestElement ? elementNames[z - 1] : "";
}

int atomicNumber(const std::string& symbol)
{
    try {
        // Any exception from building the Atom, such as for a symbol the toolkit does not
        // recognise, becomes 0. Callers cannot tell that result from a real atomic number of 0.
        return RDKit::Atom(symbol).getAtomicNum();
    } catch (...) {
        return 0;
    }
}

} // namespace chem
