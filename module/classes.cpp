/*
 * Defines the Python classes Atom, Bond and Document and the module functions, binding each member
 * to an engine call or to the checked wrappers for editing, pictures and text outputs. Text
 * arguments arrive as TextArgument types, so each is checked for NUL characters under its own name
 * before a lambda runs; the lambdas forward its utf8 field. Reading a file goes through
 * readDocument, which collects skipped records and notes, warns, and only then returns the
 * drawing.
 */
#include "module/bindings.h"

#include "chem/conversion.h"
#include "chem/elements.h"
#include "chem/files.h"
#include "document/document.h"
#include "module/checks.h"
#include "module/editing.h"
#include "module/pictures.h"
#include "module/text_argument.h"
#include "module/text_outputs.h"

#include <pybind11/stl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace py = pybind11;

namespace {

using Label = TextArgument<argument::label>;
using Keys = TextArgument<argument::keys>;
using Path = TextArgument<argument::path>;
using Smiles = TextArgument<argument::smiles>;
using Json = TextArgument<argument::json>;
using StyleName = TextArgument<argument::style>;

// The records that the reading of path skipped, in one warning: their count and the first line numbers.
void warnOfSkippedRecords(const std::string& path, const std::vector<chem::NamedRecord>& skipped)
{
    if (skipped.empty())
        return;
    constexpr std::size_t shown = 10;
    std::string lines;
    for (std::size_t i = 0; i < std::min(skipped.size(), shown); ++i)
        lines += (i == 0 ? "" : ", ") + std::to_string(skipped[i].line);
    if (skipped.size() > shown)
        lines += ", ...";
    const std::string message = path + ": skipped " + std::to_string(skipped.size()) +
                                (skipped.size() == 1 ? " record" : " records") +
                                " that gave no drawing, at line" + (skipped.size() == 1 ? " " : "s ") +
                                lines + " (line " + std::to_string(skipped.front().line) + ": " +
                                skipped.front().doc.reason() + ")";
    // PyErr_WarnEx returns nonzero when the warnings filter turns the warning into an exception;
    // that pending error is raised rather than dropped.
    if (PyErr_WarnEx(PyExc_UserWarning, readableText(message).c_str(), 1) != 0)
        throw py::error_already_set();
}

// The drawing of a file; raises ValueError with the cause when there is none, and warns of skipped records,
// of what a ChemDraw file's drawing keeps otherwise than the file draws it and of stereo its layouts leave
// open.
Document readDocument(const std::string& path)
{
    std::vector<chem::NamedRecord> skipped;
    std::vector<std::string> notes;
    // Created before readFile and read from after it, so whatever sentences it holds then join the
    // reader's notes in a single warning.
    const LayoutNotes layouts;
    Document doc =
        required(chem::readFile(QString::fromStdString(path), &skipped, &notes), "cannot read " + path);
    // Skipped records and notes warn separately, so one read can give two warnings. Either may
    // raise when the filter makes warnings errors, and the drawing is then not returned.
    warnOfSkippedRecords(path, skipped);
    notes.insert(notes.end(), layouts.sentences().begin(), layouts.sentences().end());
    warnOfNotes(path + ": ", notes);
    return doc;
}

// The label when there is one, else the element symbol.
std::string atomSymbol(const Atom& atom)
{
    // An empty label means a plain element, so the symbol comes from the atomic number z.
    return atom.label.isEmpty() ? chem::symbol(atom.z) : atom.label.toStdString();
}

} // namespace

void registerClasses(py::module_& m)
{
    // The repr uses the same symbol rule as the symbol property, so an abbreviated atom shows its
    // label, for example <Atom OMe>, and a plain carbon shows <Atom C>.
    py::class_<Atom>(m, "Atom", "An atom of a Document (read-only; edit through Document).")
        .def_property_readonly("symbol", &atomSymbol,
                               "Element symbol, or the abbreviation (Boc, OMe\u2026) if it has one")
        .def_property_readonly(
            "x", [](const Atom& a) { return a.pos.x(); }, "Points, x right")
        .def_property_readonly(
            "y", [](const Atom& a) { return a.pos.y(); }, "Points, y down")
        .def_property_readonly(
            "charge", [](const Atom& a) { return a.charge; }, "Formal charge")
        .def("__repr__", [](const Atom& a) { return "<Atom " + atomSymbol(a) + ">"; });

    // a and b are indices into Document.atoms, the same indices that add_bond and hotkeys take.
    py::class_<Bond>(m, "Bond", "A bond of a Document (read-only).")
        .def_property_readonly(
            "a", [](const Bond& b) { return b.a; }, "Index of the first atom (a wedge starts here)")
        .def_property_readonly(
            "b", [](const Bond& b) { return b.b; }, "Index of the second atom")
        .def_property_readonly(
            "order", [](const Bond& b) { return b.order; }, "1, 2 or 3")
        .def("__repr__", [](const Bond& b) {
            // A double bond between atoms 0 and 1 reads <Bond 0-1 order 2>.
            return "<Bond " + std::to_string(b.a) + "-" + std::to_string(b.b) + " order " +
                   std::to_string(b.order) + ">";
        });

    // atoms and bonds return the vectors by value, so Python receives copies: changing a returned
    // list or its items never reaches the drawing. The style setter goes through setStyleName,
    // which takes only exact style names.
    py::class_<Document>(m, "Document", "A drawing: molecules, arrows and text, as the app holds it.")
        .def(py::init<>(), "An empty drawing.")
        .def_property_readonly(
            "atoms", [](const Document& d) { return d.atoms; },
            "The atoms, in order (their index is what add_bond and hotkeys take)")
        .def_property_readonly(
            "bonds", [](const Document& d) { return d.bonds; }, "The bonds")
        .def_property(
            "style", &styleName, [](Document& d, const StyleName& name) { setStyleName(d, name.utf8); },
            "Drawing style: 'ACS 1996' (default), 'KLV' or 'RSC'")
        .def(
            "add_atom",
            [](Document& d, const Label& label, double x, double y) {
                // addLabelledAtom checks the coordinates and the label and leaves the drawing
                // unchanged when either fails; the index it returns is the new atom's position in
                // atoms.
                return addLabelledAtom(d, label.utf8, x, y);
            },
            py::arg(argument::label) = "C", py::arg("x") = 0.0, py::arg("y") = 0.0,
            "Add an atom: an element, an abbreviation (OMe, Boc\u2026) or a SMILES fragment. Returns its "
            "index.")
        .def("add_bond", &addCheckedBond, py::arg("a"), py::arg("b"), py::arg("order") = 1,
             "Bond atoms a and b (order 1, 2 or 3).")
        .def(
            "hotkeys",
            [](Document& d, int atom, const Keys& keys, std::optional<int> bond) {
                // When bond has a value, the hotspot starts on that bond and atom is ignored.
                // typeHotkeys works on a copy and replaces the drawing only when every key
                // applies.
                return typeHotkeys(d, atom, keys.utf8, bond);
            },
            py::arg("atom"), py::arg(argument::keys), py::arg("bond") = py::none(),
            "Type hotkeys with this atom as the hotspot (or atom=-1, bond=i for a bond). Returns the final "
            "(atom, bond) hotspot.")
        .def("clean", &cleanLayout, py::arg("atoms") = std::vector<int>{},
             "Lay out afresh with RDKit; with atoms, only the molecules containing them.")
        .def("to_smiles", &documentSmiles, "Canonical SMILES (\"\" if the drawing isn't valid chemistry).")
        .def("to_molblock", &documentMolBlock,
             "MDL MOL (V2000, or V3000 where V2000's columns cannot hold the drawing), with the drawing's "
             "wedges.")
        .def("to_inchi", &documentInchi, "Standard InChI.")
        .def("to_inchikey", &documentInchiKey, "Standard InChIKey.")
        .def(
            "to_json", [](const Document& d) { return d.toJson().toStdString(); },
            "The .vorl document (JSON).")
        .def("to_svg", &documentSvg,
             "SVG, as the app exports it (the drawing embedded, so it reopens editable).")
        .def("to_png", &documentPng, py::arg("dpi") = 300, "PNG bytes at this resolution.")
        .def_property_readonly("formula", &documentFormula,
                               "Molecular formula, Hill order, all molecules together")
        .def_property_readonly("mw", &documentMw, "Molecular weight")
        .def_property_readonly("exact_mass", &documentExactMass, "Monoisotopic mass")
        .def(
            "save", [](const Document& d, const Path& path) { saveDocument(d, path.utf8); },
            py::arg(argument::path),
            "Write .vorl (full fidelity), ChemDraw .cdxml or .cdx, or MOL for any other extension.")
        .def(
            "export", [](const Document& d, const Path& path) { exportPicture(d, path.utf8); },
            py::arg(argument::path), "Write .svg, .png or .pdf, exactly as the app exports.")
        .def("_repr_svg_", &documentSvg)
        .def("__repr__", &documentRepr);
}

// Module-level ways to get a Document; each raises ValueError when its input gives no drawing.
void registerFunctions(py::module_& m)
{
    m.def(
        "from_smiles", [](const Smiles& smiles) { return documentFromSmiles(smiles.utf8); },
        py::arg(argument::smiles), "A structure from SMILES, laid out in 2D.");
    m.def(
        "from_json",
        [](const Json& json) {
            // A failed parse reads "not a .vorl document: CAUSE", the cause coming from fromJson's
            // result.
            return required(Document::fromJson(QByteArray::fromStdString(json.utf8)), "not a .vorl document");
        },
        py::arg(argument::json), "A Document from .vorl JSON (as to_json writes).");
    // A read can warn of skipped records and of notes, as readDocument does, and raises ValueError
    // when the file gives no drawing.
    m.def(
        "read", [](const Path& path) { return readDocument(path.utf8); }, py::arg(argument::path),
        "Open a file: .vorl, MOL, ChemDraw .cdxml/.cdx, .rxn, a Vorlane SVG/PNG, or every record of an SDF, "
        ".smi "
        "or .inchi file laid out as a grid.");
    // The names come in drawingStyles order; setStyleName stores the first of them as an empty
    // style, and styleName still reports it by name.
    m.def("drawing_styles", &drawingStyleNames, "The drawing style names Document.style takes.");
}
