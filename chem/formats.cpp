#include "chem/formats.h"

#include "chem/conversion.h"
#include "chem/inchi_bridge.h"

#include <GraphMol/RWMol.h>
#include <RDGeneral/RDLog.h>
// FileParserUtils.h uses the molecule and the log without including them.
#include <GraphMol/FileParsers/FileParserUtils.h>
#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/FileParsers/MolFileStereochem.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>
#include <RDGeneral/Invariant.h>
#include <RDGeneral/LocaleSwitcher.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace {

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

// Atom pairs of the bond table of a V2000 or V3000 block with the atoms the block declares (V2000 numbers,
// V3000 ids); nullopt when the table does not read as numbers, which the toolkit's parser refuses cleanly.
std::optional<std::pair<std::set<long>, std::vector<std::pair<long, long>>>>
bondTable(const std::string& block)
{
    std::istringstream in(block);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    if (lines.size() < 4)
        return std::nullopt;
    const std::string& counts = lines[3];
    std::set<long> atoms;
    std::vector<std::pair<long, long>> bonds;
    char* end = nullptr;
    if (counts.size() >= 39 && counts.compare(34, 5, "V3000") == 0) {
        std::istringstream rest(block);
        std::string section;
        for (std::string line; std::getline(rest, line);) {
            if (line.compare(0, 7, "M  V30 ") != 0)
                continue;
            std::istringstream words(v3000Line(rest, line));
            std::string first, type;
            words >> first;
            if (first == "BEGIN" || first == "END") {
                words >> section;
                section = first == "BEGIN" ? section : std::string();
            } else if (section == "ATOM") {
                atoms.insert(std::strtol(first.c_str(), &end, 10));
            } else if (section == "BOND") {
                std::string a, b;
                words >> type >> a >> b;
                bonds.emplace_back(std::strtol(a.c_str(), &end, 10), std::strtol(b.c_str(), &end, 10));
                if (a.empty() || b.empty() || *end != '\0')
                    return std::nullopt;
            }
        }
        return std::make_pair(atoms, bonds);
    }
    const long atomCount = std::strtol(counts.substr(0, 3).c_str(), &end, 10);
    const long bondCount = std::strtol(counts.size() > 3 ? counts.substr(3, 3).c_str() : "", &end, 10);
    if (atomCount < 0 || bondCount < 0 || lines.size() < std::size_t(4 + atomCount + bondCount))
        return std::nullopt;
    for (long i = 1; i <= atomCount; ++i)
        atoms.insert(i);
    for (long i = 0; i < bondCount; ++i) {
        const std::string& line = lines[4 + atomCount + i];
        if (line.size() < 6)
            return std::nullopt;
        bonds.emplace_back(std::strtol(line.substr(0, 3).c_str(), &end, 10),
                           std::strtol(line.substr(3, 3).c_str(), &end, 10));
    }
    return std::make_pair(atoms, bonds);
}

// True when a bond names a missing atom, joins an atom to itself or repeats another bond. The toolkit's
// parser breaks its own invariants on such a table and leaks the bond and the molecule it was building.
bool bondsNameMissingAtoms(const std::string& block)
{
    const auto table = bondTable(block);
    if (!table)
        return false;
    const auto& [atoms, bonds] = *table;
    std::set<std::pair<long, long>> seen;
    for (const auto& [a, b] : bonds) {
        if (!atoms.count(a) || !atoms.count(b) || a == b || !seen.insert(std::minmax(a, b)).second)
            return true;
    }
    return false;
}

// True when the rest of a connection table breaks one of the toolkit's invariants (a property of a missing
// atom). The toolkit's reader then leaks the molecule it was building, so the table is read here first, into
// a molecule this function owns.
bool breaksTableInvariants(const std::string& block)
{
    std::istringstream in(block);
    std::string line;
    for (int i = 0; i < 4; ++i) {
        if (!std::getline(in, line))
            return false;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    unsigned atoms = 0, bonds = 0;
    try {
        atoms = RDKit::FileParserUtils::toUnsigned(line.substr(0, 3), true);
        bonds = RDKit::FileParserUtils::toUnsigned(line.substr(3, 3), true);
    } catch (...) {
        return false; // the toolkit refuses the counts line before it builds anything
    }
    const bool v3000 = line.size() >= 39 && line.compare(34, 5, "V3000") == 0;
    const RDKit::Utils::LocaleSwitcher locale;
    RDKit::RWMol mol;
    RDKit::Conformer* conf = nullptr;
    unsigned lineNumber = 4;
    bool chirality = false;
    bool broken = false;
    try {
        if (v3000)
            RDKit::FileParserUtils::ParseV3000CTAB(&in, lineNumber, &mol, conf, chirality, atoms, bonds,
                                                   true);
        else
            RDKit::FileParserUtils::ParseV2000CTAB(&in, lineNumber, &mol, conf, chirality, atoms, bonds,
                                                   true);
    } catch (const Invar::Invariant&) {
        broken = true;
    } catch (...) {
        // The toolkit's reader reports its parse errors itself and frees what it built.
    }
    if (conf && mol.getNumConformers() == 0)
        delete conf;
    return broken;
}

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
    if (!countsFitBlock(molBlock) || bondsNameMissingAtoms(molBlock) || breaksTableInvariants(molBlock))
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
