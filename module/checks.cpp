#include "module/checks.h"

#include "chem/formats.h"
#include "document/document.h"

namespace py = pybind11;

void requireAtomIndex(const Document& doc, int atom)
{
    if (atom < 0 || atom >= int(doc.atoms.size()))
        throw py::index_error("no such atom: " + std::to_string(atom));
}

void requireChemistrySize(const Document& doc)
{
    const int atoms = chem::largestMolecule(doc);
    if (atoms > chem::maxMoleculeAtoms)
        throw py::value_error(chem::moleculeTooLarge(atoms));
}
