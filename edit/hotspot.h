#pragma once

namespace edit {

// The atom or bond a one-key edit acts on; both negative means none.
struct Hotspot {
    int atom = -1;
    int bond = -1;
};

} // namespace edit
