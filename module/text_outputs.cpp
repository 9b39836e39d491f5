#include "module/text_outputs.h"

#include "chem/analysis.h"
#include "chem/formats.h"
#include "document/document.h"

#include <pybind11/pybind11.h>

#include <stdexcept>

namespace py = pybind11;

std::string documentFormula(const Document& doc)
{
    const auto props = chem::properties(doc);
    return props ? props->formula : std::string();
}

double documentMw(const Document& doc)
{
    const auto props = chem::properties(doc);
    return props ? props->mw : 0.0;
}

double documentExactMass(const Document& doc)
{
    const auto props = chem::properties(doc);
    return props ? props->exactMass : 0.0;
}

std::string documentRepr(const Document& doc)
{
    std::optional<chem::MoleculeProperties> props;
    try {
        props = chem::properties(doc);
    } catch (const std::invalid_argument&) {
        // A drawing that the chemistry outputs refuse is shown by its atom count.
    }
    return "<vorlane.Document " + (props ? props->formula : std::to_string(doc.atoms.size()) + " atoms") +
           ">";
}

namespace {

// Raises the size error for a molecule of that many atoms above the limit.
void requireSize(int atoms)
{
    if (atoms > chem::maxMoleculeAtoms)
        throw py::value_error("molecule too large: " + std::to_string(atoms) + " atoms, the limit is " +
                              std::to_string(chem::maxMoleculeAtoms));
}

// A chemistry writer's text; an empty one is worded as the size error when the drawing is above the limit.
std::string sizeChecked(const Document& doc, std::string text)
{
    if (text.empty())
        requireChemistrySize(doc);
    return text;
}

} // namespace

void requireChemistrySize(const Document& doc)
{
    requireSize(chem::largestMolecule(doc));
}

std::string documentSmiles(const Document& doc)
{
    return sizeChecked(doc, chem::toSmiles(doc));
}

std::string documentMolBlock(const Document& doc)
{
    return sizeChecked(doc, chem::toMolBlock(doc, false));
}

std::string documentInchi(const Document& doc)
{
    return sizeChecked(doc, chem::toInchi(doc));
}

std::string documentInchiKey(const Document& doc)
{
    return sizeChecked(doc, chem::toInchiKey(doc));
}

Document documentFromSmiles(const std::string& smiles)
{
    std::optional<Document> doc = chem::fromSmiles(smiles);
    if (!doc) {
        requireSize(chem::largestSmilesMolecule(smiles));
        throw py::value_error("not a valid SMILES: " + smiles);
    }
    return std::move(*doc);
}
