#pragma once

#include "document/document.h"

#include <QString>

#include <string>
#include <vector>

namespace chem {

// One record of a record file: its name, its drawing or why its structure gave none, and the line of the file
// where it starts (from 1).
struct NamedRecord {
    QString name;
    Result<Document> doc;
    int line = 0;
};

// The records of an SD file (.sdf) or a file of one SMILES or InChI per line (.smi, .inchi), or why the file
// cannot be read.
Result<std::vector<NamedRecord>> readRecords(const QString& path);
// Opens a file by its suffix; record files become one drawing with their structures in a grid, and a file
// that holds an empty structure (as save writes an empty drawing) the empty drawing. The records
// of a record file that gave no drawing go to skipped, and what a ChemDraw file's drawing keeps otherwise
// than the file draws it to warnings, when they are given.
Result<Document> readFile(const QString& path, std::vector<NamedRecord>* skipped = nullptr,
                          std::vector<std::string>* warnings = nullptr);
// The bytes save writes at path, by its suffix: the native document for .vorl, ChemDraw CDXML or CDX for
// .cdxml and .cdx, a MOL block for any other (labels as toMolBlock writes them); or why the drawing has none.
// The chemistry formats are written within the budget of one call. What a MOL file leaves out of the drawing
// (texts, arrows, the line breaks of labels) goes to warnings, when they are given.
Result<QByteArray> savedBytes(const Document& drawing, const QString& path,
                              std::vector<std::string>* warnings = nullptr);

} // namespace chem
