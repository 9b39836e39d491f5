#include "chem/formats.h"

#include "chem/conversion.h"
#include "chem/inchi_bridge.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/FileParsers/MolFileStereochem.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace {

// Parsed SMILES with the default parser settings; null when it does not parse.
std::unique_ptr<RDKit::RWMol> parseSmiles(const std::string& smiles)
{
    try {
        return std::unique_ptr<RDKit::RWMol>(RDKit::SmilesToMol(smiles, RDKit::SmilesParserParams()));
    } catch (...) {
        return nullptr;
    }
}

// Text of a V3000 line after its "M  V30 " prefix, joined with the lines that continue it ("-" at the end).
std::string v3000Line(std::istream& lines, const std::string& first)
{
    static const std::string prefix = "M  V30 ";
    const auto content = [](const std::string& line) {
        std::string text = line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : line;
        while (!text.empty() && std::isspace((unsigned char)text.back()))
            text.pop_back();
        return text;
    };
    std::string text = content(first), next;
    while (!text.empty() && text.back() == '-' && std::getline(lines, next)) {
        text.pop_back();
        text += content(next);
    }
    return text;
}

// False when a V3000 counts line declares more atoms or bonds than the block has lines: the parser sets aside
// room for the declared atoms before it reads them, so a short block could ask for gigabytes.
bool countsFitBlock(const std::string& block)
{
    const unsigned long lineCount = std::count(block.begin(), block.end(), '\n') + 1;
    std::istringstream lines(block);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 7, "M  V30 ") != 0)
            continue;
        std::istringstream words(v3000Line(lines, line));
        std::string keyword, atoms, bonds;
        words >> keyword >> atoms >> bonds;
        if (keyword == "COUNTS" && (std::strtoul(atoms.c_str(), nullptr, 10) > lineCount ||
                                    std::strtoul(bonds.c_str(), nullptr, 10) > lineCount))
            return false;
    }
    return true;
}

// Parsed MOL block, hydrogens kept; null when it does not parse.
std::unique_ptr<RDKit::RWMol> parseMolBlock(const std::string& block, bool sanitize)
{
    try {
        return std::unique_ptr<RDKit::RWMol>(RDKit::MolBlockToMol(block, sanitize, false, true));
    } catch (...) {
        return nullptr;
    }
}

// Drawing of a freshly parsed molecule, laid out anew.
std::optional<Document> laidOut(std::unique_ptr<RDKit::RWMol> mol)
{
    if (!mol)
        return std::nullopt;
    standardLayout2D(*mol);
    return documentFromMol(*mol, 0);
}

} // namespace

namespace chem {

std::optional<Document> fromSmiles(const std::string& smiles)
{
    return laidOut(parseSmiles(smiles));
}

std::optional<Document> fromInchi(const std::string& inchi)
{
    std::unique_ptr<RDKit::RWMol> mol;
    try {
        mol = inchiToMol(inchi);
    } catch (...) {
        return std::nullopt;
    }
    return laidOut(std::move(mol));
}

std::optional<Document> fromMolBlock(const std::string& molBlock)
{
    if (!countsFitBlock(molBlock))
        return std::nullopt;
    std::unique_ptr<RDKit::RWMol> mol = parseMolBlock(molBlock, true);
    if (!mol)
        mol = parseMolBlock(molBlock, false);
    if (!mol || mol->getNumAtoms() == 0)
        return std::nullopt;
    RDKit::reapplyMolBlockWedging(*mol);
    return documentFromMol(*mol, 0);
}

std::string toSmiles(const Document& drawing)
{
    std::unique_ptr<RDKit::RWMol> mol = moleculeFromDocument(drawing, true);
    if (!prepareMolecule(*mol, true))
        return {};
    const std::string smiles = RDKit::MolToSmiles(*mol);
    if (parseSmiles(smiles))
        return smiles;
    // Aromatic SMILES that does not parse back: write the Kekulé form of the drawn bonds instead.
    std::unique_ptr<RDKit::RWMol> kekule = moleculeFromDocument(drawing, true);
    return prepareMolecule(*kekule, false) ? RDKit::MolToSmiles(*kekule) : smiles;
}

std::string toMolBlock(const Document& drawing, bool forceV3000)
{
    std::unique_ptr<RDKit::RWMol> mol = moleculeFromDocument(drawing, true);
    prepareMolecule(*mol, true);
    RDKit::reapplyMolBlockWedging(*mol);
    return RDKit::MolToMolBlock(*mol, true, -1, false, forceV3000);
}

std::string toInchi(const Document& drawing)
{
    if (drawing.atoms.empty())
        return {};
    std::unique_ptr<RDKit::RWMol> mol = moleculeFromDocument(drawing, true);
    if (!prepareMolecule(*mol, true))
        return {};
    return molToInchi(*mol);
}

std::string toInchiKey(const Document& drawing)
{
    const std::string inchi = toInchi(drawing);
    return inchi.empty() ? std::string() : inchiToInchiKey(inchi);
}

} // namespace chem
