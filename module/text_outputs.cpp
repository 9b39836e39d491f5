/*
 * Wraps the engine's chemistry outputs for Python. Most calls first check the drawing against the
 * chemistry budget, raising ValueError past it, and then turn a converter's refusal into
 * ValueError through required. Formula and masses each make one properties call and fall back to
 * an empty string or zero when it gives nothing. The repr raises neither for the budget nor for an
 * invalid_argument from the properties. Notes from MOL writing and from SMILES layout become a
 * UserWarning after the value is made.
 */
#include "module/text_outputs.h"

#include "chem/analysis.h"
#include "chem/components.h"
#include "chem/conversion.h"
#include "chem/formats.h"
#include "document/document.h"
#include "module/checks.h"

#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace py = pybind11;

std::string documentFormula(const Document& doc)
{
    required(chem::withinChemistryBudget(doc));
    const auto props = chem::properties(doc);
    return props ? props->formula : std::string();
}

double documentMw(const Document& doc)
{
    required(chem::withinChemistryBudget(doc));
    const auto props = chem::properties(doc);
    return props ? props->mw : 0.0;
}

double documentExactMass(const Document& doc)
{
    required(chem::withinChemistryBudget(doc));
    const auto props = chem::properties(doc);
    return props ? props->exactMass : 0.0;
}

std::string documentRepr(const Document& doc)
{
    // A drawing past the budget, or one that the chemistry outputs refuse, is shown by its atom count.
    std::optional<chem::MoleculeProperties> props;
    try {
        // The budget result is tested as a bool here rather than through required, so a drawing
        // past it falls back to its atom count instead of raising; three atoms with no properties
        // show as <vorlane.Document 3 atoms>.
        if (chem::withinChemistryBudget(doc))
            props = chem::properties(doc);
    } catch (const std::invalid_argument&) {
    }
    return "<vorlane.Document " + (props ? props->formula : std::to_string(doc.atoms.size()) + " atoms") +
           ">";
}

std::string documentSmiles(const Document& doc)
{
    required(chem::withinChemistryBudget(doc));
    return required(chem::toSmiles(doc));
}

std::string documentMolBlock(const Document& doc)
{
    required(chem::withinChemistryBudget(doc));
    std::vector<std::string> notes;
    std::string block = required(chem::toMolBlock(doc, false, &notes));
    warnOfNotes("", notes);
    return block;
}

std::string documentInchi(const Document& doc)
{
    required(chem::withinChemistryBudget(doc));
    return required(chem::toInchi(doc));
}

std::string documentInchiKey(const Document& doc)
{
    required(chem::withinChemistryBudget(doc));
    return required(chem::toInchiKey(doc));
}

Document documentFromSmiles(const std::string& smiles)
{
    const LayoutNotes notes;
    Document doc = required(chem::fromSmiles(smiles), "not a valid SMILES: " + smiles);
    warnOfNotes(smiles + ": ", notes.sentences());
    return doc;
}
