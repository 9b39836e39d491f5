#pragma once

#include "chem/abbreviations.h"
#include "chem/components.h"
#include "document/budget.h"
#include "document/document.h"

#include <optional>
#include <string>
#include <vector>

namespace chem {

// The readers of chemical text take the weight of what they read from the budget of the call they serve (a
// record file's, a reaction's); without one, from a budget of their own.
// Drawing of a SMILES, laid out in 2D, or why there is none: it does not parse, a molecule of it is larger
// than maxMoleculeAtoms, an atom's charge or map number is beyond what the chemistry holds, or it passes the
// budget.
Result<Document> fromSmiles(const std::string& smiles, AtomBudget& budget);
Result<Document> fromSmiles(const std::string& smiles);
// Drawing of an InChI, laid out in 2D, or why there is none.
Result<Document> fromInchi(const std::string& inchi, AtomBudget& budget);
Result<Document> fromInchi(const std::string& inchi);
// Drawing of a MOL block at its own coordinates with its wedges (an empty drawing for a block without atoms),
// or why there is none: it does not parse, holds a molecule larger than maxMoleculeAtoms or an atom beyond
// what the chemistry holds, or it passes the budget (the atoms it declares, before the toolkit parses it).
Result<Document> fromMolBlock(const std::string& molBlock, AtomBudget& budget);
Result<Document> fromMolBlock(const std::string& molBlock);

// The chemistry writers refuse a drawing with an atom that names no element, a charge or map number beyond
// what the chemistry holds (atomValueFault), or a molecule larger than maxMoleculeAtoms.
// Canonical isomeric SMILES; "" when the drawing is not valid chemistry.
Result<std::string> toSmiles(const Document& drawing);
// MDL MOL block with the drawing's wedges and Kekulé bonds: V2000 unless forceV3000 or the block has counts
// or coordinates that V2000's columns cannot hold. A label is written as molFileLine gives it, said so in
// warnings (when they are given) where that changes it; refused where that one line would read as a group of
// atoms (an abbreviation or SMILES), or would begin, blanks aside, with "$" (a record's end) or "M  " (a
// property line).
Result<std::string> toMolBlock(const Document& drawing, bool forceV3000,
                               std::vector<std::string>* warnings = nullptr);
// toMolBlock of a drawing expanded beforehand.
Result<std::string> toMolBlock(const Expansion& expansion, bool forceV3000,
                               std::vector<std::string>* warnings = nullptr);
// The text as one line of a MOL file in UTF-8: each line break written as one space, CR LF as one (LF, VT,
// FF, CR, the separators FS, GS and RS, NEL, LS and PS, which Unicode and the common line readers take for
// line ends), and each half of a surrogate pair without its other half, which UTF-8 cannot carry, as U+FFFD.
QString molFileLine(const QString& text);

// An atom of a molecule as the chemistry toolkit holds it.
struct ToolkitAtom {
    int z = 0;
    int charge = 0;
    unsigned isotope = 0;

    bool operator==(const ToolkitAtom& other) const
    {
        return z == other.z && charge == other.charge && isotope == other.isotope;
    }
};
// The atoms of the molecule toMolBlock writes for the drawing, in its order (labels expanded, charges as
// sanitisation leaves them), or why it refuses the drawing.
Result<std::vector<ToolkitAtom>> writtenAtoms(const Document& drawing);
// The atoms of a MOL block as the toolkit reads it, not sanitised; empty when it does not parse or declares
// more atoms than the budget of one call.
std::optional<std::vector<ToolkitAtom>> molBlockAtoms(const std::string& block);

// Standard InChI; "" for an empty drawing, one that is not valid chemistry or one beyond the InChI library.
Result<std::string> toInchi(const Document& drawing);
// Standard InChIKey; "" when the InChI is "".
Result<std::string> toInchiKey(const Document& drawing);
// Atoms of the drawing's largest molecule, its labels expanded.
int largestMolecule(const Document& drawing);

} // namespace chem
