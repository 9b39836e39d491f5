/*
 * Splits a drawing into its connected molecules and checks one call's size budget against them.
 * atomComponents numbers the atoms by molecule; moleculeSizes, moleculeDrawings and
 * withinChemistryBudget all build on that numbering. withinPictureBudget checks the item count
 * first, then the chemistry.
 */
#include "chem/components.h"

#include "chem/abbreviations.h"

#include <QSet>

#include <algorithm>

namespace chem {

std::string moleculeTooLarge(int atoms)
{
    return "molecule too large: " + std::to_string(atoms) + " atoms, the limit is " +
           std::to_string(maxMoleculeAtoms);
}

std::vector<long> moleculeSizes(const Document& drawing)
{
    std::vector<long> sizes;
    const std::vector<int> component = atomComponents(drawing);
    for (std::size_t i = 0; i < component.size(); ++i) {
        const std::size_t c = std::size_t(component[i]);
        // Components are numbered in order of their lowest atom, so a new number is at most one
        // past the largest seen and resizing by one slot is enough.
        if (c >= sizes.size())
            sizes.resize(c + 1, 0);
        const QString& label = drawing.atoms[i].label;
        sizes[c] += label.isEmpty() ? 1 : labelAtoms(label);
    }
    return sizes;
}

std::vector<int> atomComponents(const Document& drawing)
{
    const std::vector<std::vector<int>> table = drawing.bondsAt();
    std::vector<int> component(drawing.atoms.size(), -1);
    int count = 0;
    // Scanning start atoms in ascending order is what gives each component the number of its
    // lowest atom.
    for (size_t start = 0; start < component.size(); ++start) {
        if (component[start] >= 0)
            continue;
        // An explicit stack rather than recursion keeps long chains from exhausting the call
        // stack.
        std::vector<int> stack = {int(start)};
        // An atom is marked when it is pushed, not when it is popped, so it enters the stack at
        // most once.
        component[start] = count;
        while (!stack.empty()) {
            const int atom = stack.back();
            stack.pop_back();
            for (int next : neighborsVia(drawing, table, atom)) {
                if (component[next] < 0) {
                    component[next] = count;
                    stack.push_back(next);
                }
            }
        }
        ++count;
    }
    return component;
}

std::vector<Document> moleculeDrawings(const Document& doc)
{
    const std::vector<int> component = atomComponents(doc);
    std::vector<int> local(component.size());
    // Empty input is checked first because max_element of an empty range cannot be dereferenced.
    std::vector<Document> out(component.empty() ? 0
                                                : 1 + *std::max_element(component.begin(), component.end()));
    for (std::size_t i = 0; i < component.size(); ++i) {
        Document& molecule = out[component[i]];
        local[i] = int(molecule.atoms.size());
        molecule.atoms.push_back(doc.atoms[i]);
    }
    for (Bond bond : doc.bonds) {
        // Both ends of a bond share one component, so the first end picks the molecule, and local
        // gives the renumbered indices.
        Document& molecule = out[component[bond.a]];
        bond.a = local[bond.a];
        bond.b = local[bond.b];
        molecule.bonds.push_back(bond);
    }
    return out;
}

Result<Done> withinChemistryBudget(const Document& doc)
{
    const std::vector<long> sizes = moleculeSizes(doc);
    long weight = 0;
    for (long size : sizes)
        weight += moleculeWeight(size);
    // Each distinct label is laid out once, as a molecule of its own, before it joins its atom's molecule.
    QSet<QString> labels;
    for (const Atom& atom : doc.atoms) {
        if (!atom.label.isEmpty() && !labels.contains(atom.label)) {
            labels.insert(atom.label);
            weight += moleculeWeight(labelAtoms(atom.label));
        }
    }
    // The total weight is checked before the largest molecule, so a call past both limits reports
    // the weight.
    if (weight > maxCallAtoms)
        return pastBudget("weighted atoms", weight, maxCallAtoms);
    const long largest = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
    if (largest > maxMoleculeAtoms)
        return Failure{moleculeTooLarge(int(largest))};
    return Done{};
}

Result<Done> withinPictureBudget(const Document& doc)
{
    const long items = pictureItems(doc);
    // The item count is checked before the chemistry, so a picture past both budgets reports its
    // items.
    if (items > maxPictureItems)
        return pastBudget("items", items, maxPictureItems);
    return withinChemistryBudget(doc);
}

} // namespace chem
