#include "module/editing.h"

#include "chem/cleanup.h"
#include "chem/components.h"
#include "chem/conversion.h"
#include "chem/smiles_text.h"
#include "edit/construction.h"
#include "edit/hotkeys.h"
#include "edit/labels.h"
#include "module/checks.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

int addLabelledAtom(Document& doc, const std::string& label, double x, double y)
{
    // A drawing holds only points it can paint and read back from its own files.
    if (!paintableCoordinate(x) || !paintableCoordinate(y))
        throw py::value_error("x and y must be finite and within the paintable range of +-1e+06");
    const int atom = doc.addAtom(QPointF(x, y), 6);
    if (edit::applyLabel(doc, atom, QString::fromStdString(label), false))
        return atom;
    doc.atoms.pop_back();
    // A label is read as SMILES last: a character that SMILES cannot hold is the cause to give.
    const std::optional<Failure> foreign = chem::nonAsciiCharacter(label);
    throw py::value_error("not an element, abbreviation or SMILES: " + label +
                          (foreign ? ": " + foreign->reason : std::string()));
}

void addCheckedBond(Document& doc, int a, int b, int order)
{
    const int count = int(doc.atoms.size());
    if (a < 0 || b < 0 || a >= count || b >= count)
        throw py::index_error("no such atoms");
    if (a == b)
        throw py::index_error("an atom cannot be bonded to itself");
    if (order < 1 || order > 3)
        throw py::value_error("order must be 1, 2 or 3");
    edit::link(doc, a, b, order, BondStereo::None);
}

std::pair<int, int> typeHotkeys(Document& doc, int atom, const std::string& keys, std::optional<int> bond)
{
    edit::Hotspot spot = bond ? edit::Hotspot{-1, *bond} : edit::Hotspot{atom, -1};
    const bool named =
        bond ? *bond >= 0 && *bond < int(doc.bonds.size()) : atom >= 0 && atom < int(doc.atoms.size());
    if (!named)
        throw py::index_error("no such atom or bond");
    // The keys work on a copy, which takes the drawing's place only once every key has applied.
    Document typed = doc;
    for (const QChar unit : QString::fromStdString(keys)) {
        const QString key(unit);
        spot = edit::hotkey(typed, spot, key);
        if (spot.atom < 0 && spot.bond < 0)
            throw py::value_error("not a hotkey here: " + key.toStdString());
    }
    // Keys at the edge of the paintable range could build past it, and the drawing would not read back.
    if (const std::string reason = typed.unpaintableReason(); !reason.empty())
        throw py::value_error("not a hotkey here: " + keys + ": " + reason);
    doc = std::move(typed);
    return {spot.atom, spot.bond};
}

void cleanLayout(Document& doc, const std::vector<int>& atoms)
{
    for (int atom : atoms)
        requireAtomIndex(doc, atom);
    required(chem::withinChemistryBudget(doc));
    const LayoutNotes notes;
    Document laid = chem::clean2D(doc, atoms);
    if (const std::string reason = laid.unpaintableReason(); !reason.empty())
        throw py::value_error(reason);
    warnOfNotes("clean: ", notes.sentences());
    doc = std::move(laid);
}
