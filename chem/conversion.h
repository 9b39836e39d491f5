#pragma once

#include "chem/abbreviations.h"
#include "document/budget.h"
#include "document/document.h"
#include "document/result.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace RDKit {
class ROMol;
class RWMol;
} // namespace RDKit

// Points per toolkit unit: drawing point (x, y) is toolkit position (x / 9.6, -y / 9.6).
constexpr double pointsPerUnit = 9.6;

// Whether the toolkit's kekuliser stays within a bounded amount of work on mol as it stands, with its
// aromatic flags before or after sanitisation. It tries a ring system that holds aromatic atoms again for
// every subset of the system's dummy atoms once its first try fails, which for 28 dummies takes minutes.
bool kekulisationBounded(const RDKit::ROMol& mol);

// Drawing of mol's atoms and bonds, kekulised in place when that is bounded (aromatic bonds are drawn as
// single bonds otherwise); scale in points per unit, 0 for a mean bond of 14.4.
Document documentFromMol(RDKit::RWMol& mol, double scale);

// Standard 2D layout: one 2D conformer in place of all others, wedges at stereocentres. The toolkit's
// canonically oriented layout, unless CoordGen's, or the toolkit's around rings placed to draw their double
// bonds as stated, leaves less stereo undecided; never an unspecified stereocentre drawn as an upright cross,
// and a wavy bond beside each double bond left open. A double bond whose E/Z no layout draws as mol states it
// is left open too, and LayoutNotes hear of it.
void standardLayout2D(RDKit::RWMol& mol);

// What the layouts made on this thread while this lives said of stereo they left otherwise than the molecule
// states it, one sentence each, for a caller that reports to a user; the innermost of nested ones hears it.
class LayoutNotes {
public:
    LayoutNotes();
    ~LayoutNotes();
    LayoutNotes(const LayoutNotes&) = delete;
    LayoutNotes& operator=(const LayoutNotes&) = delete;

    const std::vector<std::string>& sentences() const { return sentences_; }
    // Adds sentence, once, to the innermost living notes, if any.
    static void add(const std::string& sentence);

private:
    std::vector<std::string> sentences_;
    LayoutNotes* outer_;
};

// A reader's parse of its text: as written when sanitize is false (not sanitised, hydrogens kept), else as
// the format's reader reads it; null, or a throw, when the text does not parse.
using MoleculeParse = std::function<std::unique_ptr<RDKit::RWMol>(bool sanitize)>;

// What a reader's own reading does beyond the toolkit's parse: whether it removes hydrogens, and whether a
// molecule that does not sanitise is drawn with its bonds as written rather than refused.
struct ReadingRules {
    bool removeHydrogens = true;
    bool drawUnsanitised = false;
};

// The one step through which every reader of chemical text gets a molecule, within bounded work. The text is
// parsed as written first, to see its size and what the kekuliser would be given: refused when it does not
// parse, when a molecule of it is larger than maxMoleculeAtoms or when its kekulisation is not bounded. Then
// the reader's own parse, sanitised; where its perceived aromaticity puts dummy atoms into systems the
// kekuliser could not take back in bounded time, the text's Kekulé form instead (sanitised without
// aromaticity). A molecule that does not sanitise is refused or drawn as written, as the rules say. The
// molecules as written are weighed against the call's budget before any further work, less what the reader
// took from it already (prepaid).
Result<std::unique_ptr<RDKit::RWMol>> boundedMolecule(const MoleculeParse& parse, const ReadingRules& rules,
                                                      AtomBudget& budget, long prepaid = 0);
// The first half of boundedMolecule, for a reader that builds its molecules itself: the refusal of a molecule
// as written, if any.
std::optional<Failure> refusalAsWritten(const RDKit::ROMol& raw);

// Drawing of a molecule from boundedMolecule, once it is laid out (documentFromMol); refused where an
// aromatic bond has no Kekulé form, as a single bond it would be another molecule. With scale 0, a molecule
// whose mean bond made 14.4 points puts a point past the paintable range, or a bond below a tenth of that
// which the factor 9.6 draws longer, keeps the factor 9.6 (or, where only the mean of 14.4 paints, the
// largest factor that paints), and is refused, saying which point, where neither paints.
Result<Document> drawnMolecule(RDKit::RWMol& mol, double scale);

// Molecule of a SMILES as written: not sanitised, hydrogens kept; null when it does not parse.
std::unique_ptr<RDKit::RWMol> smilesAsWritten(const std::string& smiles);

// Drawing of the molecule that boundedMolecule gives for parse (hydrogens removed, not drawn unsanitised),
// after the standard 2D layout of each of its connected molecules on its own, set out in a grid.
Result<Document> laidOutMolecule(const MoleculeParse& parse, AtomBudget& budget, long prepaid = 0);
// Drawing of a SMILES after the standard 2D layout, read through boundedMolecule, its molecules one at a time
// where the text separates them, with the drawing that reading the whole text gives; refused where the text
// holds a character that is not ASCII, at which the toolkit's parser would stop, and where a bracket atom's
// charge lies outside what the chemistry holds, which the parser would wrap.
Result<Document> laidOutSmiles(const std::string& smiles, AtomBudget& budget);

// Bonds that exist only in the drawing (interactions, single partial bonds) and never reach a molecule.
bool drawingOnly(const Bond& bond);

// Most bond order at one atom that the toolkit's valence arithmetic holds (896 single bonds to a carbon
// leave its valence uncomputed).
constexpr int maxToolkitValence = 895;

// The refusal of a molecule with an atom beyond maxToolkitValence; atom is its molecule index.
struct OverValentAtom : std::invalid_argument {
    OverValentAtom(int atom, int drawnAtoms, double valence);
    int atom;
};

// Molecule of a drawing, atom i for drawing atom i; expand attaches the groups of labelled atoms after them.
// Throws std::invalid_argument, naming the atom, for an atomic number outside 0 to 118 and for bonds of more
// than maxToolkitValence in all at one atom (OverValentAtom).
std::unique_ptr<RDKit::RWMol> moleculeFromDocument(const Document& drawing, bool expand);
// moleculeFromDocument of a drawing expanded beforehand, the groups of its labels those of the expansion.
std::unique_ptr<RDKit::RWMol> moleculeFromDocument(const chem::Expansion& expansion);

// Sanitises mol, perceiving aromaticity when aromatize, and its stereo; false when sanitisation failed or
// its kekulisation is not bounded. Aromaticity that would make a later kekulisation unbounded is left out.
bool prepareMolecule(RDKit::RWMol& mol, bool aromatize);

// Canonical SMILES of mol with the toolkit's default parameters, written one connected molecule at a time and
// joined in sorted order as the toolkit joins them: the toolkit's own writer takes time cubic in the number
// of molecules (33 s for 8000).
std::string canonicalSmiles(const RDKit::ROMol& mol);

// The weight of mol's connected molecules against the budget of a call.
long moleculesWeight(const RDKit::ROMol& mol);

// Atoms of the largest connected molecule in mol.
int largestMoleculeSize(const RDKit::ROMol& mol);
