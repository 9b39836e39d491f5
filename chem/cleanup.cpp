/*
 * Re-lays out chosen molecules of a drawing and adds or removes explicit hydrogens, each returning
 * a new Document built from a copy of the input. clean2D splits the drawing into connected
 * molecules, turns each chosen one into an RDKit molecule, computes a fresh 2D layout, moves it
 * back onto the drawn centroid and rebuilds its bonds, carrying over some drawn bond styles.
 * addHydrogens lets RDKit add hydrogens with coordinates and copies those on unlabelled atoms
 * back, while removeHydrogens drops plain terminal hydrogens without a wedge or hash.
 */
#include "chem/cleanup.h"

#include "chem/components.h"
#include "chem/conversion.h"
#include "chem/formats.h"

#include <GraphMol/GraphMol.h>
#include <GraphMol/MolOps.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace chem {

namespace {

using AtomPair = std::pair<int, int>;

// An order-free key for a bond's ends: pairOf(5, 2) and pairOf(2, 5) both give (2, 5).
AtomPair pairOf(int a, int b)
{
    return std::minmax(a, b);
}

// The first bond joining each pair of atoms that reaches the molecule. A drawing-only bond drawn over the
// same pair must not hide it, or the re-laid-out bond would be lost.
std::map<AtomPair, int> chemicalBonds(const Document& drawing)
{
    // emplace leaves an existing key alone, so a later bond over the same pair never replaces the
    // first.
    std::map<AtomPair, int> first;
    for (std::size_t i = 0; i < drawing.bonds.size(); ++i) {
        const Bond& bond = drawing.bonds[i];
        if (!drawingOnly(bond))
            first.emplace(pairOf(bond.a, bond.b), int(i));
    }
    return first;
}

QPointF centroid(const std::vector<Atom>& atoms)
{
    QPointF sum;
    for (const Atom& atom : atoms)
        sum += atom.pos;
    // An empty list gives the origin instead of dividing by zero.
    return atoms.empty() ? sum : sum / double(atoms.size());
}

// Lays out afresh the molecule whose atoms and bonds are piece, drawing atoms members, into result, appending
// its bonds.
void relayout(const Document& drawing, const Document& piece, const std::vector<int>& members,
              const std::map<AtomPair, int>& chemical, Document& result)
{
    std::unique_ptr<RDKit::RWMol> mol = moleculeFromDocument(piece, false);
    prepareMolecule(*mol, true);
    standardLayout2D(*mol);
    const Document fresh = documentFromMol(*mol, 0);
    // Moves the fresh layout so its centroid lands where the drawn one was: drawn (100, 50) and
    // fresh (2, -1) give a shift of (98, 51).
    const QPointF shift = centroid(piece.atoms) - centroid(fresh.atoms);

    // Fresh atom j is placed as drawing atom members[j], so this pairing holds only while the
    // piece, the molecule and fresh keep one atom order.
    for (size_t j = 0; j < members.size(); ++j)
        result.atoms[members[j]].pos = fresh.atoms[j].pos + shift;
    for (const Bond& freshBond : fresh.bonds) {
        Bond bond = freshBond;
        bond.a = members[freshBond.a];
        bond.b = members[freshBond.b];
        const auto drawn = chemical.find(pairOf(bond.a, bond.b));
        if (drawn != chemical.end()) {
            const Bond& old = drawing.bonds[drawn->second];
            // Bold, dashed and partial styles come back only where the layout gave no stereo of
            // its own, and a double bond keeps its drawn position only if it is still double.
            const bool keptStyle = old.stereo == BondStereo::Bold || old.stereo == BondStereo::Dashed ||
                                   old.stereo == BondStereo::Partial;
            if (keptStyle && bond.stereo == BondStereo::None)
                bond.stereo = old.stereo;
            if (old.order == 2 && bond.order == 2)
                bond.position = old.position;
        }
        result.bonds.push_back(bond);
    }
    // Drawing-only bonds never reach the molecule, so they are copied unchanged with their ends
    // mapped back to drawing indices.
    for (const Bond& bond : piece.bonds) {
        if (!drawingOnly(bond))
            continue;
        Bond kept = bond;
        kept.a = members[bond.a];
        kept.b = members[bond.b];
        result.bonds.push_back(kept);
    }
}

} // namespace

Document clean2D(const Document& drawing, const std::vector<int>& atoms)
{
    const int atomCount = int(drawing.atoms.size());
    const std::vector<int> component = atomComponents(drawing);
    const std::vector<Document> pieces = moleculeDrawings(drawing);
    const int componentCount = int(pieces.size());
    // No atoms given chooses every molecule; otherwise only molecules holding a given atom are
    // chosen, and out-of-range indices are ignored.
    std::vector<bool> chosen(componentCount, atoms.empty());
    for (int atom : atoms) {
        if (atom >= 0 && atom < atomCount)
            chosen[component[atom]] = true;
    }
    // A molecule above the size limit of the chemistry outputs stays as drawn.
    for (int c = 0; c < componentCount; ++c)
        chosen[c] = chosen[c] && int(pieces[c].atoms.size()) <= maxMoleculeAtoms;
    std::vector<std::vector<int>> members(componentCount);
    for (int i = 0; i < atomCount; ++i)
        members[component[i]].push_back(i);

    // Bonds are rebuilt: those of molecules left alone keep their order, and relayout appends
    // those of chosen molecules.
    Document result = drawing;
    result.bonds.clear();
    for (const Bond& bond : drawing.bonds) {
        if (!chosen[component[bond.a]])
            result.bonds.push_back(bond);
    }
    const std::map<AtomPair, int> chemical = chemicalBonds(drawing);
    for (int c = 0; c < componentCount; ++c) {
        if (chosen[c])
            relayout(drawing, pieces[c], members[c], chemical, result);
    }
    return result;
}

Document addHydrogens(const Document& drawing)
{
    Document result = drawing;
    if (drawing.atoms.empty())
        return result;
    std::unique_ptr<RDKit::RWMol> mol = moleculeFromDocument(drawing, true);
    prepareMolecule(*mol, true);
    const unsigned before = mol->getNumAtoms();
    try {
        // Any exception from RDKit leaves the drawing unchanged.
        RDKit::MolOps::addHs(*mol, false, true, nullptr, false);
    } catch (...) {
        return result;
    }
    const RDKit::Conformer& conformer = mol->getConformer();
    // Atoms from index before onward are the hydrogens addHs appended.
    for (unsigned h = before; h < mol->getNumAtoms(); ++h) {
        const RDKit::Atom* hydrogen = mol->getAtomWithIdx(h);
        const auto [begin, end] = mol->getAtomNeighbors(hydrogen);
        if (begin == end)
            continue;
        const int parent = int(*begin);
        // Hydrogens are only drawn on unlabelled atoms of the drawing.
        if (parent >= int(drawing.atoms.size()) || !drawing.atoms[parent].label.isEmpty())
            continue;
        const RDGeom::Point3D& p = conformer.getAtomPos(h);
        // Scaled from RDKit units to points, with y negated to match the drawing's axis.
        const int added = result.addAtom(QPointF(p.x * pointsPerUnit, -p.y * pointsPerUnit), 1);
        Bond bond;
        bond.a = parent;
        bond.b = added;
        result.bonds.push_back(bond);
    }
    return result;
}

Document removeHydrogens(const Document& drawing)
{
    std::vector<int> plain;
    for (size_t i = 0; i < drawing.atoms.size(); ++i) {
        const Atom& atom = drawing.atoms[i];
        // Only an uncharged, unlabelled hydrogen qualifies, and only with a single neighbour that
        // is not itself hydrogen.
        if (atom.z != 1 || atom.charge != 0 || !atom.label.isEmpty())
            continue;
        const std::vector<int> next = drawing.neighbors(int(i));
        if (next.size() != 1 || drawing.atoms[next[0]].z == 1)
            continue;
        const BondStereo stereo = drawing.bonds[drawing.bondBetween(int(i), next[0])].stereo;
        // A wedged or hashed hydrogen shows stereochemistry, so it stays.
        if (stereo == BondStereo::Wedge || stereo == BondStereo::Hash)
            continue;
        plain.push_back(int(i));
    }
    Document result = drawing;
    result.removeAtoms(plain);
    return result;
}

} // namespace chem
