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
// Records of a native drawing one call reads: every value of the document at any depth, as RecordCount counts
// them. An atom or a bond as the writer gives it is about four (the object and its members), an index of a
// fill one, so that every drawing of the atoms and bonds the chemistry budget admits reads; reading that many
// values takes at most about 450 MB, however they nest.
inline constexpr long maxDrawingRecords = 8 * maxCallAtoms;
// Bytes the attachments of a PDF, or the text entries of a PNG, may inflate to, all of them together, and as
// many again of data stored as it is: some forty times the native text of a 20000-atom drawing.
inline constexpr qsizetype maxEmbeddedBytes = qsizetype(64) << 20;
// Items one picture may paint: each atom, bond, arrow, fill and bracket, 8 more for each atom drawn with a
// label (a symbol, its hydrogens, a charge or numbers: any atom but a bonded, plain carbon) or, for a label
// longer than 8 characters, one per character, each atom a fill lists, the characters of texts and bracket
// labels, and one per 4 strokes or arches of a hashed or wavy bond (one per 6.4 points of its length).
inline constexpr long maxPictureItems = 150000;

// Most segments, lines or arches sampled along one drawn arc or bond. A convex curve inside an A0 page is
// shorter than the page's perimeter (11509 points, 7673 arc segments of 1.5 points), so every curve that fits
// such a page, at any resolution, keeps its full sampling; only longer ones are sampled more coarsely.
inline constexpr int mostSamples = 8192;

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

// Counts the records of a native text as maxDrawingRecords counts them, given in pieces, in one pass before
// it is parsed: every value below the top-level object, at any depth and whatever its type (each element of
// an array, each member of an object, known or not), and nothing inside a string. Each value but the first of
// a container follows a comma, so the values are the commas plus the containers that are not empty, and no
// nesting is kept.
class RecordCount {
public:
    void add(const char* data, qsizetype size);
    long records() const { return records_; }

private:
    long records_ = 0;
    bool inString_ = false; // within a string, whose brackets and commas count for nothing
    bool escaped_ = false;  // right after a backslash within a string
    bool opened_ = false;   // right after the bracket or brace that opens a container
};

// The refusal of a native text that holds more records than a drawing one call reads may hold, counted as
// RecordCount counts them.
std::optional<Failure> recordsPastBudget(const QByteArray& json);

// The refusal a picture's reader gives the native text the picture carries, in a text entry or an attachment
// that inflates to `inflated` bytes (0 for an SVG, whose reader decodes it as it is): past the records of a
// drawing, or past maxEmbeddedBytes.
std::optional<Failure> embeddedPastBudget(const QByteArray& json, qsizetype inflated);
