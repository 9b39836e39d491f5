#include "module/checks.h"

#include "chem/abbreviations.h"
#include "chem/components.h"
#include "chem/formats.h"
#include "document/budget.h"
#include "document/document.h"

#include <algorithm>

namespace py = pybind11;

void requireAtomIndex(const Document& doc, int atom)
{
    if (atom < 0 || atom >= int(doc.atoms.size()))
        throw py::index_error("no such atom: " + std::to_string(atom));
}

Result<Done> withinChemistryBudget(const Document& doc)
{
    // The molecules as the chemistry builds them: labels expanded.
    const bool labelled = std::any_of(doc.atoms.begin(), doc.atoms.end(),
                                      [](const Atom& atom) { return !atom.label.isEmpty(); });
    const std::vector<long> sizes = chem::moleculeSizes(labelled ? chem::expanded(doc) : doc);
    long weight = 0;
    for (long size : sizes)
        weight += moleculeWeight(size);
    if (weight > maxCallAtoms)
        return pastBudget("weighted atoms", weight, maxCallAtoms);
    const long largest = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
    if (largest > chem::maxMoleculeAtoms)
        return Failure{chem::moleculeTooLarge(int(largest))};
    return Done{};
}

Result<Done> withinPictureBudget(const Document& doc)
{
    const long items = pictureItems(doc);
    if (items > maxPictureItems)
        return pastBudget("items", items, maxPictureItems);
    return withinChemistryBudget(doc);
}
