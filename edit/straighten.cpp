/*
 * Holds two edits on a Document's atoms. straightenSp builds the per-atom bond table once and
 * passes it to straightenEnd for both ends of the bond; each call may move one terminal neighbour
 * so that its centre becomes linear. mergeAtoms records merges in a union-find over atom indices
 * and rebuilds the bond list from the mapped ends, dropping self-bonds and collapsing duplicates.
 * It then remaps the fills and finally removes the merged atoms.
 */
#include "edit/straighten.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace edit {

namespace {

// Puts a terminal neighbour of an sp centre x with two bonds on the straight continuation of its other bond.
void straightenEnd(Document& doc, const std::vector<std::vector<int>>& table, int x)
{
    const std::vector<int> neighbours = doc.neighbors(x);
    if (neighbours.size() != 2)
        return;
    int triples = 0;
    int doubles = 0;
    for (int k : table[x]) {
        triples += doc.bonds[k].order == 3;
        doubles += doc.bonds[k].order == 2;
    }
    // A centre counts as linear when it has a triple bond or at least two double bonds.
    if (triples == 0 && doubles < 2)
        return;

    int moved = -1;
    int fixed = -1;
    // Only a neighbour bonded to x alone is moved, so no other part of the drawing is dragged
    // along; if both are terminal, neighbours[0] moves.
    if (doc.neighbors(neighbours[0]).size() == 1) {
        moved = neighbours[0];
        fixed = neighbours[1];
    } else if (doc.neighbors(neighbours[1]).size() == 1) {
        moved = neighbours[1];
        fixed = neighbours[0];
    } else {
        return;
    }
    const QPointF centre = doc.atoms[x].pos;
    const QPointF away = centre - doc.atoms[fixed].pos;
    const double length = std::hypot(away.x(), away.y());
    const QPointF d = length > 1e-9 ? away / length : QPointF(1, 0);
    const QPointF r = doc.atoms[moved].pos - centre;
    // The moved atom keeps its distance and only changes direction. For example, with the centre
    // at (0,0), fixed at (-1,0) and moved at (0,2), it goes to (2,0).
    doc.atoms[moved].pos = centre + std::hypot(r.x(), r.y()) * d;
}

} // namespace

void straightenSp(Document& doc, int bond)
{
    if (bond < 0 || bond >= int(doc.bonds.size()))
        return;
    // Moving atoms changes no bonds, so one table taken up front serves both ends.
    const std::vector<std::vector<int>> table = doc.bondsAt();
    straightenEnd(doc, table, doc.bonds[bond].a);
    straightenEnd(doc, table, doc.bonds[bond].b);
}

void mergeAtoms(Document& doc, const std::vector<std::pair<int, int>>& pairs)
{
    const int atomCount = int(doc.atoms.size());
    std::vector<int> target(atomCount);
    for (int i = 0; i < atomCount; ++i)
        target[i] = i;
    // Follows merges already recorded to the atom that stays, shortening the path on the way.
    auto kept = [&target](int atom) {
        int root = atom;
        while (target[root] != root)
            root = target[root];
        while (target[atom] != root) {
            const int next = target[atom];
            target[atom] = root;
            atom = next;
        }
        return root;
    };
    std::vector<int> merged;
    for (const auto& [keep, gone] : pairs) {
        if (keep < 0 || keep >= atomCount || gone < 0 || gone >= atomCount)
            continue;
        // Resolving keep to its root sends chains along: the pairs (1,2) and (2,3) both end under
        // 1. An atom paired with its own root is skipped.
        const int into = kept(keep);
        if (into == gone)
            continue;
        target[gone] = into;
        merged.push_back(gone);
    }
    if (merged.empty())
        return;
    // Flattening lets every later lookup be a single index.
    for (int i = 0; i < atomCount; ++i)
        target[i] = kept(i);

    // Each pair of mapped ends, smaller index first, to its place in the new bond list.
    std::unordered_map<std::uint64_t, int> placeOf;
    std::vector<Bond> bonds;
    for (Bond bond : doc.bonds) {
        bond.a = target[bond.a];
        bond.b = target[bond.b];
        // A bond whose two ends merged into one atom is dropped.
        if (bond.a == bond.b)
            continue;
        // The smaller index goes in the high 32 bits, so ends 5,2 and 2,5 give the same key.
        const std::uint64_t key =
            std::uint64_t(std::min(bond.a, bond.b)) << 32 | std::uint32_t(std::max(bond.a, bond.b));
        // The first bond between a pair keeps its place in the order. A later duplicate replaces
        // it whole, stereo included, only when its order is higher.
        const auto [place, added] = placeOf.emplace(key, int(bonds.size()));
        if (added)
            bonds.push_back(bond);
        else if (bond.order > bonds[place->second].order)
            bonds[place->second] = bond;
    }
    doc.bonds = std::move(bonds);
    // Fills are remapped before removal so that none of them still names a merged atom.
    for (Fill& fill : doc.fills)
        for (int& atom : fill.atoms)
            atom = target[atom];
    doc.removeAtoms(merged);
}

} // namespace edit
