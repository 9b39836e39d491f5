#pragma once

#include "document/document.h"

#include <utility>
#include <vector>

namespace edit {

// Makes the sp centres at the ends of bond linear by moving a terminal neighbour onto the straight line.
void straightenSp(Document& doc, int bond);
// Merges the second atom of each pair into the first: bonds move over, duplicates keep the highest order,
// the merged atoms are removed and the rest renumbered.
void mergeAtoms(Document& doc, const std::vector<std::pair<int, int>>& pairs);

} // namespace edit
