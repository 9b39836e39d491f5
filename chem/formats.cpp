#include "chem/formats.h"

#include "chem/conversion.h"
#include "chem/inchi_bridge.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/FileParsers/MolFileStereochem.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <memory>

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
