#include "module/checks.h"

#include "chem/formats.h"

namespace py = pybind11;

void requireChemistrySize(const Document& doc)
{
    const int atoms = chem::largestMolecule(doc);
    if (atoms > chem::maxMoleculeAtoms)
        throw py::value_error(chem::moleculeTooLarge(atoms));
}
