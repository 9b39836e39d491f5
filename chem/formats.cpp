#include "chem/formats.h"

#include "chem/abbreviations.h"
#include "chem/conversion.h"
#include "chem/inchi_bridge.h"
#include "chem/inchi_text.h"
#include "chem/molblock_checks.h"

#include <GraphMol/Conformer.h>
#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/FileParsers/MolFileStereochem.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <QString>

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Whether a written SMILES parses and sanitises again, one molecule at a time: the toolkit's sanitisation of
// many molecules at once takes time that grows with their number times their size. The parser's own stereo
// pass adds nothing to the check and ranks the atoms of a chain in time cubic in its length (minutes for 5000
// atoms).
bool parsesBack(const std::string& smiles)
{
    std::istringstream molecules(smiles);
    for (std::string molecule; std::getline(molecules, molecule, '.');) {
        try {
            std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(molecule, 0, false));
            if (!mol || !kekulisationBounded(*mol))
                return false;
            RDKit::MolOps::sanitizeMol(*mol);
        } catch (...) {
            return false;
        }
    }
    return true;
}

// Whether each coordinate of the molecule fits the ten characters of a V2000 column, four decimals: from
// -9999.9999 to 99999.9999 Angstrom, about -96,000 to 960,000 drawing points. The toolkit writes counts past
// V2000's three digits as V3000 itself.
bool coordinatesFitV2000(const RDKit::ROMol& mol)
{
    if (mol.getNumConformers() == 0)
        return true;
    for (const RDGeom::Point3D& p : mol.getConformer().getPositions())
        for (const double v : {p.x, p.y, p.z}) {
            char column[64];
            if (std::snprintf(column, sizeof column, "%10.4f", v) > 10)
                return false;
        }
    return true;
}

// A pseudo atom's label as the line of text that a MOL block gives its alias: molFileLine, noted in warnings
// when that changes it. Refused when the line would begin, blanks aside, as the lines that end an SD record
// or a reaction's molecule ("$") or as a property line ("M  "): readers that split a file at such lines
// before they parse it would take the label for one.
Result<std::string> aliasLine(const QString& label, int atom, std::vector<std::string>* warnings)
{
    const QString line = chem::molFileLine(label);
    const std::string name = "atom " + std::to_string(atom);
    if (line != label) {
        // The label stays a pseudo atom's only where its one line does not read as a group: "P\r\n$$$$" would
        // come back as "P $$$$", a phosphorus named "$$$$".
        Document probe;
        probe.addAtom(QPointF(), 0);
        if (chem::attach(probe, 0, line.toStdString()))
            return Failure{name +
                           " has a label with line breaks, which a MOL file cannot hold: on one line, \"" +
                           line.toStdString() + "\" would read as a structure"};
        if (warnings)
            warnings->push_back("the label of " + name +
                                " is written as one line of UTF-8: its line breaks as spaces, any lone "
                                "surrogate as U+FFFD");
    }
    const QString start = QStringView(line).trimmed().toString();
    const char* reads = start.startsWith(u'$')                   ? "the end of a record"
                        : start.startsWith(QLatin1String("M  ")) ? "a property line"
                                                                 : nullptr;
    if (reads)
        return Failure{name + " has the label \"" + line.toStdString() +
                       "\", which a MOL file cannot hold: its line would read as " + reads};
    return line.toStdString();
}

// The most R-group number that the three columns of an "M  RGP" entry hold.
constexpr unsigned maxRGroupNumber = 999;

// The labels of the drawing's pseudo atoms as a MOL block writes them: "R<n>" as R-group n where an "M  RGP"
// entry holds it as it is written (n from 1 to maxRGroupNumber, no leading zero), any other as its alias
// line; or why one cannot be written.
Result<Done> writeLabelsAsLines(const Document& drawing, RDKit::RWMol& mol,
                                std::vector<std::string>* warnings)
{
    for (RDKit::Atom* atom : mol.atoms()) {
        const std::size_t i = atom->getIdx();
        if (i >= drawing.atoms.size())
            continue;
        const QString& label = drawing.atoms[i].label;
        unsigned rgroup = 0;
        if (atom->getPropIfPresent("_MolFileRLabel", rgroup)) {
            if (rgroup >= 1 && rgroup <= maxRGroupNumber && label == QStringLiteral("R%1").arg(rgroup))
                continue;
            atom->clearProp("_MolFileRLabel");
            atom->setIsotope(0);
        } else if (!atom->hasProp("molFileAlias")) {
            continue;
        }
        const Result<std::string> line = aliasLine(label, int(i), warnings);
        if (!line)
            return line.failure();
        atom->setProp("molFileAlias", *line);
    }
    return Done{};
}

// Whether a block the toolkit wrote is V3000: its counts line, the fourth after three header lines, says so.
bool writtenAsV3000(const std::string& block)
{
    std::size_t line = 0;
    for (int i = 0; i < 3; ++i)
        line = block.find('\n', line) + 1;
    const std::size_t end = block.find('\n', line);
    return end != std::string::npos && end >= line + 5 && block.compare(end - 5, 5, "V3000") == 0;
}

// Parsed MOL block, hydrogens kept; null when it does not parse.
std::unique_ptr<RDKit::RWMol> parseMolBlock(const std::string& block, bool sanitize)
{
    return std::unique_ptr<RDKit::RWMol>(RDKit::MolBlockToMol(block, sanitize, false, true));
}

// The element, charge and isotope of each atom of a molecule.
std::vector<chem::ToolkitAtom> toolkitAtoms(const RDKit::ROMol& mol)
{
    std::vector<chem::ToolkitAtom> atoms;
    for (const RDKit::Atom* atom : mol.atoms())
        atoms.push_back({int(atom->getAtomicNum()), atom->getFormalCharge(), atom->getIsotope()});
    return atoms;
}

// A drawing read from chemical text, unless one of its atoms holds a value the chemistry does not.
Result<Document> withinAtomValues(Result<Document> drawing)
{
    const std::string fault = drawing ? atomsValueFault(drawing->atoms) : std::string();
    if (!fault.empty())
        return Failure{fault};
    return drawing;
}

// The molecule the chemistry writers work on, labels expanded, or why they refuse the drawing.
Result<std::unique_ptr<RDKit::RWMol>> outputMolecule(const chem::Expansion& expansion)
{
    const std::string fault = atomsValueFault(expansion.drawing.atoms);
    if (!fault.empty())
        return Failure{fault};
    std::unique_ptr<RDKit::RWMol> mol;
    try {
        mol = moleculeFromDocument(expansion);
    } catch (const std::invalid_argument& e) {
        return Failure{e.what()};
    }
    const int largest = largestMoleculeSize(*mol);
    if (largest > chem::maxMoleculeAtoms)
        return Failure{chem::moleculeTooLarge(largest)};
    return mol;
}

// The molecule that a MOL block writes for a drawing, prepared, or why it cannot be written.
Result<std::unique_ptr<RDKit::RWMol>> molBlockMolecule(const chem::Expansion& expansion,
                                                       std::vector<std::string>* warnings)
{
    Result<std::unique_ptr<RDKit::RWMol>> mol = outputMolecule(expansion);
    if (!mol)
        return mol;
    if (const Result<Done> labels = writeLabelsAsLines(expansion.drawing, **mol, warnings); !labels)
        return labels.failure();
    prepareMolecule(**mol, true);
    return mol;
}

} // namespace

namespace chem {

Result<Document> fromSmiles(const std::string& smiles, AtomBudget& budget)
{
    return withinAtomValues(laidOutSmiles(smiles, budget));
}

Result<Document> fromSmiles(const std::string& smiles)
{
    AtomBudget budget;
    return fromSmiles(smiles, budget);
}

Result<Document> fromInchi(const std::string& inchi, AtomBudget& budget)
{
    // The library reads a sanitised molecule; it is parsed once and serves as both readings.
    std::unique_ptr<RDKit::RWMol> mol;
    try {
        mol = inchiToMol(inchi);
    } catch (...) {
    }
    if (!mol)
        return Failure{"does not read as a standard InChI"};
    return withinAtomValues(laidOutMolecule(
        [&mol](bool sanitize) { return sanitize ? std::move(mol) : std::make_unique<RDKit::RWMol>(*mol); },
        budget));
}

Result<Document> fromInchi(const std::string& inchi)
{
    AtomBudget budget;
    return fromInchi(inchi, budget);
}

Result<Document> fromMolBlock(const std::string& molBlock, AtomBudget& budget)
{
    const Result<long> declared = declaredAtoms(molBlock);
    if (!declared)
        return declared.failure();
    // The toolkit sets aside room for the atoms a block declares before it reads them, and each atom weighs
    // at least 1.
    if (!budget.take(*declared))
        return budget.failure();
    // A block that does not sanitise is drawn with the bonds it has.
    Result<std::unique_ptr<RDKit::RWMol>> mol =
        boundedMolecule([&molBlock](bool sanitize) { return parseMolBlock(molBlock, sanitize); },
                        ReadingRules{false, true}, budget, *declared);
    if (!mol)
        return mol.failure();
    RDKit::reapplyMolBlockWedging(**mol);
    return withinAtomValues(drawnMolecule(**mol, 0));
}

Result<Document> fromMolBlock(const std::string& molBlock)
{
    AtomBudget budget;
    return fromMolBlock(molBlock, budget);
}

Result<std::string> toSmiles(const Document& drawing)
{
    const Expansion expansion = expansionOf(drawing);
    Result<std::unique_ptr<RDKit::RWMol>> mol = outputMolecule(expansion);
    if (!mol)
        return mol.failure();
    if (!prepareMolecule(**mol, true))
        return std::string();
    const std::string smiles = canonicalSmiles(**mol);
    if (parsesBack(smiles))
        return smiles;
    // Aromatic SMILES that does not parse back: write the Kekulé form of the drawn bonds instead.
    std::unique_ptr<RDKit::RWMol> kekule = moleculeFromDocument(expansion);
    return prepareMolecule(*kekule, false) ? canonicalSmiles(*kekule) : smiles;
}

QString molFileLine(const QString& text)
{
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        const bool lineBreak =
            (u >= 0x0a && u <= 0x0d) || (u >= 0x1c && u <= 0x1e) || u == 0x85 || u == 0x2028 || u == 0x2029;
        if (lineBreak) {
            if (!(u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n'))
                line += u' ';
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            line += c;
            line += text[++i];
        } else {
            line += c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return line;
}

Result<std::vector<ToolkitAtom>> writtenAtoms(const Document& drawing)
{
    const Result<std::unique_ptr<RDKit::RWMol>> mol = molBlockMolecule(expansionOf(drawing), nullptr);
    if (!mol)
        return mol.failure();
    return toolkitAtoms(**mol);
}

std::optional<std::vector<ToolkitAtom>> molBlockAtoms(const std::string& block)
{
    const Result<long> declared = declaredAtoms(block);
    if (AtomBudget budget; !declared || !budget.take(*declared))
        return std::nullopt;
    try {
        if (const std::unique_ptr<RDKit::RWMol> mol = parseMolBlock(block, false))
            return toolkitAtoms(*mol);
    } catch (...) {
    }
    return std::nullopt;
}

Result<std::string> toMolBlock(const Document& drawing, bool forceV3000, std::vector<std::string>* warnings)
{
    return toMolBlock(expansionOf(drawing), forceV3000, warnings);
}

Result<std::string> toMolBlock(const Expansion& expansion, bool forceV3000,
                               std::vector<std::string>* warnings)
{
    Result<std::unique_ptr<RDKit::RWMol>> prepared = molBlockMolecule(expansion, warnings);
    if (!prepared)
        return prepared.failure();
    RDKit::RWMol& mol = **prepared;
    RDKit::reapplyMolBlockWedging(mol);
    // A block whose coordinates V2000's columns cannot hold would not read back.
    const bool v3000 = forceV3000 || !coordinatesFitV2000(mol);
    // Kekulé bonds, so that every reader rebuilds the same rings and their N-H hydrogens; the aromatic bond
    // type only for a molecule that has no Kekulé form.
    std::string block;
    try {
        block = RDKit::MolToMolBlock(mol, true, -1, true, v3000);
    } catch (...) {
        block = RDKit::MolToMolBlock(mol, true, -1, false, v3000);
    }
    bool labelled = false;
    for (const RDKit::Atom* atom : mol.atoms())
        labelled = labelled || atom->hasProp("molFileAlias");
    if (warnings && labelled && writtenAsV3000(block))
        warnings->push_back("the block is V3000, where the toolkit writes no labels: the labels of pseudo "
                            "atoms are left out");
    return block;
}

Result<std::string> toInchi(const Document& drawing)
{
    if (drawing.atoms.empty())
        return std::string();
    Result<std::unique_ptr<RDKit::RWMol>> mol = outputMolecule(expansionOf(drawing));
    if (!mol)
        return mol.failure();
    if (!prepareMolecule(**mol, true))
        return std::string();
    // One InChI covers every molecule of the drawing, and the library numbers their atoms in a signed short.
    if (const unsigned atoms = (*mol)->getNumAtoms(); atoms > unsigned(inchi::maxAtoms))
        return Failure{"too many atoms for one InChI: " + std::to_string(atoms) +
                       ", the InChI library takes at most " + std::to_string(inchi::maxAtoms)};
    return molToInchi(**mol);
}

Result<std::string> toInchiKey(const Document& drawing)
{
    const Result<std::string> inchi = toInchi(drawing);
    if (!inchi || inchi->empty())
        return inchi;
    return inchiToInchiKey(*inchi);
}

int largestMolecule(const Document& drawing)
{
    return largestMoleculeSize(*moleculeFromDocument(drawing, true));
}

} // namespace chem
