#include "chem/formats.h"

#include "chem/conversion.h"
#include "chem/inchi_bridge.h"
#include "chem/molblock_checks.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/FileParsers/MolFileStereochem.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <memory>
#include <utility>

namespace {

// Whether a written SMILES parses and sanitises again. The parser's own stereo pass adds nothing to the check
// and ranks the atoms of a chain in time cubic in its length (minutes for 5000 atoms).
bool parsesBack(const std::string& smiles)
{
    try {
        std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(smiles, 0, false));
        if (!mol || !kekulisationBounded(*mol))
            return false;
        RDKit::MolOps::sanitizeMol(*mol);
        return true;
    } catch (...) {
        return false;
    }
}

// Parsed MOL block, hydrogens kept; null when it does not parse.
std::unique_ptr<RDKit::RWMol> parseMolBlock(const std::string& block, bool sanitize)
{
    return std::unique_ptr<RDKit::RWMol>(RDKit::MolBlockToMol(block, sanitize, false, true));
}

// The drawing of a reader's result, or none.
std::optional<Document> drawingOf(Result<Document> drawing)
{
    if (!drawing)
        return std::nullopt;
    return std::move(*drawing);
}

// Largest molecule of mol within the limit of the chemistry outputs.
bool withinSizeLimit(const RDKit::ROMol& mol)
{
    return largestMoleculeSize(mol) <= chem::maxMoleculeAtoms;
}

} // namespace

namespace chem {

std::optional<Document> fromSmiles(const std::string& smiles)
{
    return drawingOf(laidOutSmiles(smiles));
}

int largestSmilesMolecule(const std::string& smiles)
{
    const std::unique_ptr<RDKit::RWMol> mol = smilesAsWritten(smiles);
    return mol ? largestMoleculeSize(*mol) : 0;
}

std::optional<Document> fromInchi(const std::string& inchi)
{
    // The library reads a sanitised molecule; it is parsed once and serves as both readings.
    std::unique_ptr<RDKit::RWMol> mol;
    try {
        mol = inchiToMol(inchi);
    } catch (...) {
        return std::nullopt;
    }
    if (!mol)
        return std::nullopt;
    return drawingOf(laidOutMolecule(
        [&mol](bool sanitize) { return sanitize ? std::move(mol) : std::make_unique<RDKit::RWMol>(*mol); }));
}

std::optional<Document> fromMolBlock(const std::string& molBlock)
{
    if (!declaredAtoms(molBlock))
        return std::nullopt;
    // A block that does not sanitise is drawn with the bonds it has.
    Result<std::unique_ptr<RDKit::RWMol>> mol = boundedMolecule(
        [&molBlock](bool sanitize) { return parseMolBlock(molBlock, sanitize); }, ReadingRules{false, true});
    if (!mol || (*mol)->getNumAtoms() == 0)
        return std::nullopt;
    RDKit::reapplyMolBlockWedging(**mol);
    return drawingOf(drawnMolecule(**mol, 0));
}

std::string toSmiles(const Document& drawing)
{
    std::unique_ptr<RDKit::RWMol> mol = moleculeFromDocument(drawing, true);
    if (!withinSizeLimit(*mol) || !prepareMolecule(*mol, true))
        return {};
    const std::string smiles = RDKit::MolToSmiles(*mol);
    if (parsesBack(smiles))
        return smiles;
    // Aromatic SMILES that does not parse back: write the Kekulé form of the drawn bonds instead.
    std::unique_ptr<RDKit::RWMol> kekule = moleculeFromDocument(drawing, true);
    return prepareMolecule(*kekule, false) ? RDKit::MolToSmiles(*kekule) : smiles;
}

std::string toMolBlock(const Document& drawing, bool forceV3000)
{
    std::unique_ptr<RDKit::RWMol> mol = moleculeFromDocument(drawing, true);
    if (!withinSizeLimit(*mol))
        return {};
    prepareMolecule(*mol, true);
    RDKit::reapplyMolBlockWedging(*mol);
    // Kekulé bonds, so that every reader rebuilds the same rings and their N-H hydrogens; the aromatic bond
    // type only for a molecule that has no Kekulé form.
    try {
        return RDKit::MolToMolBlock(*mol, true, -1, true, forceV3000);
    } catch (...) {
        return RDKit::MolToMolBlock(*mol, true, -1, false, forceV3000);
    }
}

std::string toInchi(const Document& drawing)
{
    if (drawing.atoms.empty())
        return {};
    std::unique_ptr<RDKit::RWMol> mol = moleculeFromDocument(drawing, true);
    if (!withinSizeLimit(*mol) || !prepareMolecule(*mol, true))
        return {};
    return molToInchi(*mol);
}

std::string toInchiKey(const Document& drawing)
{
    const std::string inchi = toInchi(drawing);
    return inchi.empty() ? std::string() : inchiToInchiKey(inchi);
}

int largestMolecule(const Document& drawing)
{
    return largestMoleculeSize(*moleculeFromDocument(drawing, true));
}

} // namespace chem
