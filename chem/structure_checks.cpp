/*
 * Finds what is wrong with a drawing and returns each fault as a translated message with the
 * drawing atoms it concerns. checkStructure works on a copy in which unknown atomic numbers are
 * set to 0. It runs atomInfo on that copy to find valence errors, then scans labels and every pair
 * of positions. Only when the drawing has atoms and atomInfo finished does it build a toolkit
 * molecule to look for tetrahedral stereocentres and wedges. Every message names atoms from the
 * drawing itself, through atomDisplayName.
 */
#include "chem/structure_checks.h"

#include "chem/abbreviations.h"
#include "chem/analysis.h"
#include "chem/conversion.h"
#include "chem/elements.h"

#include <GraphMol/Chirality.h>
#include <GraphMol/RWMol.h>

#include <QLineF>
#include <QObject>

#include <set>

namespace chem {
namespace {

// Atoms closer than this (0.3 bond lengths) are drawn on top of each other.
constexpr double overlapDistance = 4.32;

} // namespace

std::vector<StructureIssue> checkStructure(const Document& drawing)
{
    std::vector<StructureIssue> issues;
    const std::vector<Atom>& atoms = drawing.atoms;
    const int count = int(atoms.size());

    // An atom whose atomic number names no element is reported, then checked further as a pseudo atom.
    Document known = drawing;
    // Only the copy `known` is changed. Messages still take labels and symbols from `drawing`,
    // while analysis and the molecule see the pseudo atoms.
    for (int i = 0; i < count; ++i) {
        if (knownAtomicNumber(atoms[i].z))
            continue;
        issues.push_back(
            {QObject::tr("Unknown element: atomic number %1 names no element").arg(atoms[i].z), {i}});
        known.atoms[i].z = 0;
    }

    // An atom with more bonds than the toolkit holds is a valence error that leaves it no other finding.
    std::vector<AtomInfo> info;
    bool analysed = true;
    // When atomInfo throws, info is filled with defaults so the loop below can index every atom,
    // and only the reported atom is flagged. An index at or past count names no drawing atom and
    // flags nothing.
    try {
        info = atomInfo(known);
    } catch (const OverValentAtom& e) {
        info.assign(atoms.size(), AtomInfo{});
        if (e.atom < count)
            info[e.atom].valenceError = true;
        // This stops the checks before the stereo checks, which need a complete analysis.
        analysed = false;
    }
    for (int i = 0; i < count; ++i)
        if (info[i].valenceError)
            issues.push_back(
                {QObject::tr("Valence error: %1 has too many bonds").arg(atomDisplayName(atoms, i)), {i}});

    // An empty label is a plain atom. Only a non-empty label that abbreviationHead does not
    // recognise is reported.
    for (int i = 0; i < count; ++i)
        if (!atoms[i].label.isEmpty() && !abbreviationHead(atoms[i].label))
            issues.push_back({QObject::tr("Unknown label \"%1\": drawn, but treated as an unknown group")
                                  .arg(atoms[i].label),
                              {i}});

    // Each pair is compared once, so 1000 atoms make 499500 comparisons. A close pair gives one
    // issue listing both atoms.
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (QLineF(atoms[i].pos, atoms[j].pos).length() < overlapDistance)
                issues.push_back({QObject::tr("Overlapping atoms: %1 and %2")
                                      .arg(atomDisplayName(atoms, i), atomDisplayName(atoms, j)),
                                  {i, j}});

    // Stereo perception needs a molecule built from a drawing that has atoms and passed analysis;
    // if prepareMolecule fails, the issues found so far are returned.
    if (count == 0 || !analysed)
        return issues;
    const auto mol = moleculeFromDocument(known, true);
    if (!prepareMolecule(*mol, true))
        return issues;

    // Centres inside expanded labels are not the drawing's.
    std::set<int> centres;
    // centres collects every drawing atom that can be a tetrahedral centre, specified or not, so
    // the wedge check below accepts a wedge at any of them.
    for (const RDKit::Chirality::StereoInfo& stereo : RDKit::Chirality::findPotentialStereo(*mol)) {
        if (stereo.type != RDKit::Chirality::StereoType::Atom_Tetrahedral ||
            stereo.centeredOn >= unsigned(count))
            continue;
        const int centre = int(stereo.centeredOn);
        centres.insert(centre);
        if (stereo.specified == RDKit::Chirality::StereoSpecified::Unspecified)
            issues.push_back(
                {QObject::tr("Stereocentre %1 has no wedge or hash").arg(atomDisplayName(atoms, centre)),
                 {centre}});
    }
    // Only a bond's start atom bond.a is judged. Bold and dashed bonds are not checked, and a
    // misplaced wedge is reported with both of its ends.
    for (const Bond& bond : drawing.bonds)
        if ((bond.stereo == BondStereo::Wedge || bond.stereo == BondStereo::Hash) && !centres.count(bond.a))
            issues.push_back({QObject::tr("Wedge or hash starts at %1, which is not a stereocentre")
                                  .arg(atomDisplayName(atoms, bond.a)),
                              {bond.a, bond.b}});
    return issues;
}

} // namespace chem

// The atom must be a valid index into atoms. Its label wins whenever it is non-empty.
QString atomDisplayName(const std::vector<Atom>& atoms, int atom)
{
    const Atom& a = atoms[atom];
    return a.label.isEmpty() ? QString::fromStdString(chem::symbol(a.z)) : a.label;
}
