#pragma once

#include "document/result.h"

#include <optional>
#include <string_view>
#include <vector>

// What the readers of SMILES check and read of the text before the toolkit's parser sees it, each in one
// pass.

namespace chem {

// The part of a text that the toolkit's parser reads as the SMILES: up to its first space or tab, the rest
// being the molecule's name or its CXSMILES extensions; the whole text when it begins with one.
std::string_view parsedSmiles(std::string_view text);

// The first character of the SMILES of a text that is not ASCII, with its position in the text (from 1): the
// toolkit's parser stops at such a character and reports success ("CÿC" reads as methane).
std::optional<Failure> nonAsciiCharacter(std::string_view text);

// The first bracket atom of the SMILES of a text whose charge the toolkit's parser would wrap into a signed
// byte ("[Fe+999]" reads as -25, "[Fe+128]" as -128): a sign and digits inside the brackets.
std::optional<Failure> wrappedCharge(std::string_view text);

// A ring bond of a SMILES: its ring number and the atoms it joins, numbered from 0 as written.
struct RingBond {
    int number = 0;
    int from = 0;
    int to = 0;
};

// One molecule of a SMILES of several: its text, the atoms it writes (bracket hydrogens too) and its ring
// bonds in the order the toolkit adds them, after all its other bonds: by ring number, then as written.
struct SmilesMolecule {
    std::string_view text;
    int atoms = 0;
    std::vector<RingBond> ringBonds;
};

// The molecules of the SMILES of a text, split at the dots that separate molecules: outside brackets and
// branches, with no ring bond open ("C1.C1" is ethane, one piece). Empty where the text does not split so
// into two or more non-empty pieces (a character the check does not know, a bracket, branch or ring bond left
// open), and where it carries CXSMILES extensions, which number the atoms of the whole text.
std::optional<std::vector<SmilesMolecule>> topLevelMolecules(std::string_view text);

} // namespace chem
