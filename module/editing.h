#pragma once

#include "document/document.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Adds a carbon at (x, y) and makes it what label names; its index. Raises ValueError, drawing unchanged,
// when x or y is not finite or the label is no element, abbreviation or SMILES.
int addLabelledAtom(Document& doc, const std::string& label, double x, double y);
// Bonds atoms a and b unless they are already bonded; raises IndexError or ValueError on bad arguments.
void addCheckedBond(Document& doc, int a, int b, int order);
// Types keys one by one at the atom (or, when given, the bond); the final hotspot. Raises IndexError for a
// start that names no atom or bond (a negative one too) and ValueError at the first key that does not apply,
// and then the drawing is as it was before the call.
std::pair<int, int> typeHotkeys(Document& doc, int atom, const std::string& keys, std::optional<int> bond);
// Lays out the molecules holding atoms (all when empty) afresh, in place; raises IndexError for an index that
// names no atom and ValueError, drawing unchanged, when its chemistry passes the budget of one call.
void cleanLayout(Document& doc, const std::vector<int>& atoms);
