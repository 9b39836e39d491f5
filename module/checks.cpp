#include "module/checks.h"

#include "document/document.h"

namespace py = pybind11;

void requireAtomIndex(const Document& doc, int atom)
{
    if (atom < 0 || atom >= int(doc.atoms.size()))
        throw py::index_error("no such atom: " + std::to_string(atom));
}
