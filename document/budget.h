#pragma once

// The work one call of the engine may take on, counted over its whole input, so that no input costs more than
// seconds and a few hundred megabytes, however it is made.

// Atoms one call may build: the molecules it reads, lays out, analyses or writes, all of them together (every
// record of a file, every molecule of a reaction). A molecule of n atoms weighs n + n³ / 10000 atoms: the
// toolkit's layout and stereo perception take time cubic in a molecule's size (a drug of 30 atoms weighs 32,
// a molecule of 1000 atoms 101000).
inline constexpr long maxCallAtoms = 500000;
// Records of a native drawing one call reads: atoms, bonds, arrows, texts, fills and brackets.
inline constexpr long maxDrawingRecords = 2 * maxCallAtoms;
