/*
 * Answers chemistry questions about a drawing with RDKit, each on a molecule that
 * moleculeFromDocument builds from it: formula and masses, descriptors with Lipinski and Veber
 * checks, per-atom implicit hydrogens and valence errors, rings, aromatic rings and CIP labels.
 * The single-question functions build their own molecule on every call. drawingAnalysis instead
 * takes an Expansion made once and answers a paint's questions from one molecule, sanitising a
 * copy only when rings or stereo are asked for. Indices below drawing.atoms.size() are treated as
 * drawing atoms, and results about atoms past them are left out.
 */
#include "chem/analysis.h"

#include "chem/conversion.h"

#include <CIPLabeler/CIPLabeler.h>
#include <GraphMol/Descriptors/Crippen.h>
#include <GraphMol/Descriptors/Lipinski.h>
#include <GraphMol/Descriptors/MolDescriptors.h>
#include <GraphMol/Descriptors/MolSurf.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>

#include <algorithm>
#include <map>

namespace chem {
namespace {

// The drawing's molecule with labels expanded, sanitised with aromaticity and stereo; null when it does not
// sanitise.
std::unique_ptr<RDKit::RWMol> preparedMolecule(const Document& drawing)
{
    auto mol = moleculeFromDocument(drawing, true);
    // prepareMolecule works in place; a molecule that fails it is discarded, so callers give the
    // same empty result as for a drawing without atoms.
    if (!prepareMolecule(*mol, true))
        return nullptr;
    return mol;
}

// Copies of the rings whose atoms are all drawing atoms (index below count) and pass keep.
template <typename Keep>
std::vector<std::vector<int>> drawingRings(const RDKit::ROMol& mol, int count, Keep keep)
{
    std::vector<std::vector<int>> result;
    for (const auto& ring : mol.getRingInfo()->atomRings()) {
        // A ring counts only when every one of its atoms is a drawing atom, so the benzene ring
        // that a "Ph" label expands into is not reported.
        const bool drawn = std::all_of(ring.begin(), ring.end(),
                                       [&](int i) { return i < count && keep(*mol.getAtomWithIdx(i)); });
        if (drawn)
            result.push_back(ring);
    }
    return result;
}

// Mass per element symbol of mol with every hydrogen made explicit, in percent of the total, C and H first;
// 0 percent throughout when nothing has mass (pseudo atoms only).
std::vector<std::pair<std::string, double>> composition(const RDKit::ROMol& mol)
{
    RDKit::RWMol withHs(mol);
    // Hydrogens are added to a copy so that their mass counts; mol itself is left untouched.
    RDKit::MolOps::addHs(withHs, false, false, nullptr, false);
    std::map<std::string, double> masses;
    for (const RDKit::Atom* atom : withHs.atoms())
        masses[atom->getSymbol()] += atom->getMass();
    double total = 0;
    for (const auto& entry : masses)
        total += entry.second;

    std::vector<std::pair<std::string, double>> result;
    const auto add = [&](const std::string& symbol, double mass) {
        // With no mass at all every share is 0 rather than a division by zero. For methane, C
        // 12.011 and H 4 × 1.008 = 4.032 out of 16.043 give C 74.9 % and H 25.1 %.
        result.emplace_back(symbol, total > 0 ? mass * 100 / total : 0.0);
    };
    for (const char* first : {"C", "H"}) {
        const auto it = masses.find(first);
        if (it != masses.end())
            add(it->first, it->second);
    }
    // The other elements follow in std::map's order of symbols.
    for (const auto& entry : masses)
        if (entry.first != "C" && entry.first != "H")
            add(entry.first, entry.second);
    return result;
}

// Implicit hydrogens of the first count atoms of an unsanitised molecule, or a valence error for an atom
// alone.
std::vector<AtomInfo> atomInfoOf(RDKit::RWMol& mol, size_t count)
{
    // One entry per drawing atom, starting at zero hydrogens and no error.
    std::vector<AtomInfo> result(count);
    for (RDKit::Atom* atom : mol.atoms()) {
        const unsigned int i = atom->getIdx();
        // Atoms come in index order, so the first index past count ends the loop.
        if (i >= count)
            break;
        try {
            // A strict update throws on an impossible valence; catching per atom marks only that
            // atom and lets the others still get their hydrogens.
            atom->updatePropertyCache(true);
            result[i].implicitHs = std::int32_t(atom->getNumImplicitHs());
        } catch (...) {
            result[i].valenceError = true;
        }
    }
    return result;
}

std::vector<std::vector<int>> aromaticRingsOf(const RDKit::ROMol& prepared, const Document& drawing)
{
    return drawingRings(prepared, int(drawing.atoms.size()),
                        [](const RDKit::Atom& atom) { return atom.getIsAromatic(); });
}

// CIP labels of a prepared molecule's drawing atoms, then of its drawing bonds.
std::vector<StereoLabel> stereoLabelsOf(RDKit::RWMol& prepared, const Document& drawing)
{
    try {
        RDKit::CIPLabeler::assignCIPLabels(prepared);
    } catch (...) {
        // A labeller failure gives no labels at all rather than a partial list.
        return {};
    }
    const unsigned int count = drawing.atoms.size();
    std::vector<StereoLabel> result;
    std::string code;
    // Atom labels come first, each with bond −1.
    for (const RDKit::Atom* atom : prepared.atoms())
        if (atom->getIdx() < count && atom->getPropIfPresent(RDKit::common_properties::_CIPCode, code))
            result.push_back({std::int32_t(atom->getIdx()), -1, QString::fromStdString(code)});
    for (const RDKit::Bond* bond : prepared.bonds()) {
        const unsigned int a = bond->getBeginAtomIdx();
        const unsigned int b = bond->getEndAtomIdx();
        // A bond is labelled only when both its ends are drawing atoms, and it is mapped back to
        // the drawing's bond index.
        if (a < count && b < count && bond->getPropIfPresent(RDKit::common_properties::_CIPCode, code))
            result.push_back({-1, drawing.bondBetween(int(a), int(b)), QString::fromStdString(code)});
    }
    return result;
}

} // namespace

std::optional<MoleculeProperties> properties(const Document& drawing)
{
    if (drawing.atoms.empty())
        return std::nullopt;
    const auto mol = preparedMolecule(drawing);
    if (!mol)
        return std::nullopt;
    return MoleculeProperties{RDKit::Descriptors::calcMolFormula(*mol, false, true),
                              RDKit::Descriptors::calcAMW(*mol, false),
                              RDKit::Descriptors::calcExactMW(*mol, false)};
}

std::optional<MoleculeProfile> profile(const Document& drawing)
{
    // profile is empty whenever properties is.
    const auto props = properties(drawing);
    if (!props)
        return std::nullopt;
    // A second prepared molecule for the descriptors, since properties keeps its own to itself.
    const auto mol = preparedMolecule(drawing);
    if (!mol)
        return std::nullopt;

    MoleculeProfile result;
    result.formula = props->formula;
    result.mw = props->mw;
    result.exactMass = props->exactMass;
    double molarRefractivity = 0;
    // Molar refractivity is computed alongside logP and then dropped.
    RDKit::Descriptors::calcCrippenDescriptors(*mol, result.logP, molarRefractivity, true, false);
    result.tpsa = RDKit::Descriptors::calcTPSA(*mol, false, false);
    result.hbd = std::int32_t(RDKit::Descriptors::calcNumHBD(*mol));
    result.hba = std::int32_t(RDKit::Descriptors::calcNumHBA(*mol));
    result.rotatableBonds =
        std::int32_t(RDKit::Descriptors::calcNumRotatableBonds(*mol, RDKit::Descriptors::Default));
    result.heavyAtoms = std::int32_t(RDKit::Descriptors::calcNumHeavyAtoms(*mol));
    result.composition = composition(*mol);
    // One count per rule broken: mw 520 and logP 5.3 with hbd 2 and hba 6 give 2.
    result.lipinskiViolations =
        int(result.hba > 10) + int(result.hbd > 5) + int(result.mw > 500) + int(result.logP > 5);
    // Both Veber limits must hold: a tpsa of 150 fails even with 3 rotatable bonds.
    result.veber = result.tpsa <= 140 && result.rotatableBonds <= 10;
    return result;
}

std::vector<AtomInfo> atomInfo(const Document& drawing)
{
    if (drawing.atoms.empty())
        return {};
    // The unsanitised molecule gives hydrogen counts per atom even when the whole would not
    // sanitise.
    return atomInfoOf(*moleculeFromDocument(drawing, true), drawing.atoms.size());
}

std::vector<std::vector<int>> aromaticRings(const Document& drawing)
{
    if (drawing.atoms.empty())
        return {};
    const auto mol = preparedMolecule(drawing);
    return mol ? aromaticRingsOf(*mol, drawing) : std::vector<std::vector<int>>();
}

std::vector<std::vector<int>> rings(const Document& drawing)
{
    if (drawing.atoms.empty())
        return {};
    const auto mol = moleculeFromDocument(drawing, true);
    try {
        // Rings are found on the unsanitised molecule; a failure gives none.
        RDKit::MolOps::findSSSR(*mol);
    } catch (...) {
        return {};
    }
    return drawingRings(*mol, int(drawing.atoms.size()), [](const RDKit::Atom&) { return true; });
}

std::vector<StereoLabel> stereoLabels(const Document& drawing)
{
    if (drawing.atoms.empty())
        return {};
    const auto mol = preparedMolecule(drawing);
    return mol ? stereoLabelsOf(*mol, drawing) : std::vector<StereoLabel>();
}

DrawingAnalysis drawingAnalysis(const Expansion& expansion, bool withRings, bool withStereo)
{
    const Document& drawing = expansion.drawing;
    DrawingAnalysis result;
    if (drawing.atoms.empty())
        return result;
    std::unique_ptr<RDKit::RWMol> mol;
    try {
        // Built from the Expansion rather than the drawing, so the copy expanded once serves every
        // step of this output.
        mol = moleculeFromDocument(expansion);
    } catch (const OverValentAtom& e) {
        // Drawn with its valence error and nothing else the toolkit would find.
        result.atoms.resize(drawing.atoms.size());
        // Only the offending atom is flagged; an index past the drawing's atoms, inside an
        // expanded group, flags none.
        if (e.atom < int(result.atoms.size()))
            result.atoms[e.atom].valenceError = true;
        return result;
    }
    if (withRings || withStereo) {
        // Sanitising works on a copy because atomInfoOf below needs the molecule unsanitised.
        RDKit::RWMol prepared(*mol);
        if (prepareMolecule(prepared, true)) {
            if (withRings)
                result.aromaticRings = aromaticRingsOf(prepared, drawing);
            if (withStereo)
                result.stereoLabels = stereoLabelsOf(prepared, drawing);
        }
    }
    // Hydrogens come from the unsanitised molecule, as in atomInfo, so a sanitising failure above
    // still leaves per-atom results.
    result.atoms = atomInfoOf(*mol, drawing.atoms.size());
    return result;
}

} // namespace chem
