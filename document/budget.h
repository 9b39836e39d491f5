#pragma once

#include "document/result.h"

#include <QByteArray>

struct Document;

// The work one call of the engine may take on, counted over its whole input, so that no input costs more than
// seconds and a few hundred megabytes, however it is made.

// Atoms one call may build: the molecules it reads, lays out, analyses or writes, all of them together (every
// record of a file, every molecule of a reaction). A molecule of n atoms weighs n + n³ / 10000 atoms: the
// toolkit's layout and stereo perception take time cubic in a molecule's size (a drug of 30 atoms weighs 32,
// a molecule of 1000 atoms 101000). Every record of a record file weighs at least 1.
inline constexpr long maxCallAtoms = 500000;
// Records of a native drawing one call reads: atoms, bonds, arrows, texts, fills, brackets and the like, as
// RecordCount counts them.
inline constexpr long maxDrawingRecords = 2 * maxCallAtoms;
// Items one picture may paint: each atom, bond, arrow, fill and bracket, 8 more for each atom drawn with a
// label (a symbol, its hydrogens, a charge or numbers: any atom but a bonded, plain carbon) or, for a label
// longer than 8 characters, one per character, each atom a fill lists, and the characters of texts and
// bracket labels.
inline constexpr long maxPictureItems = 150000;

// The weight of a molecule of that many atoms against maxCallAtoms.
long moleculeWeight(long atoms);

// What is left of one call's budget of weighted atoms; once a take is refused, the budget is spent.
class AtomBudget {
public:
    // Takes that much weight; false, spending the budget, when it is more than is left.
    bool take(long weight);

    bool spent() const { return left_ < 0; }
    // The cause to give once the budget is spent.
    Failure failure() const;

private:
    long left_ = maxCallAtoms;
};

// The one cause given when a call's work passes a budget: what it counts, the count (0 when the work stopped
// before it counted everything) and the budget.
Failure pastBudget(const char* what, long count, long budget);

// Items of a picture of the drawing, as maxPictureItems counts them.
long pictureItems(const Document& doc);

// Counts the records of a native text as maxDrawingRecords counts them, given in pieces, before it is parsed:
// every element, whatever its type, of every array that is a member of the top-level object (atoms, bonds,
// arrows, texts, fills, brackets, aromatic circle overrides, or any other array the reader would parse), and
// nothing inside a string.
class RecordCount {
public:
    void add(const char* data, qsizetype size);
    long records() const { return records_; }

private:
    long records_ = 0;
    long depth_ = 0;           // objects and arrays open
    bool inString_ = false;    // within a string, whose brackets and commas count for nothing
    bool escaped_ = false;     // right after a backslash within a string
    bool memberArray_ = false; // the open container at depth 2 is an array
    bool elementNext_ = false; // a value that starts here is the next element of that array
};

// The refusal of a native text that holds more records than a drawing one call reads may hold, counted as
// RecordCount counts them.
std::optional<Failure> recordsPastBudget(const QByteArray& json);
