#pragma once

#include "document/document.h"

#include <QString>

#include <optional>
#include <vector>

namespace chem {

// One record of a record file: its name and its drawing, empty when the structure did not parse.
struct NamedRecord {
    QString name;
    std::optional<Document> doc;
};

// The records of an SD file (.sdf) or a file of one SMILES or InChI per line (.smi, .inchi).
std::vector<NamedRecord> readRecords(const QString& path);
// Opens a file by its suffix; record files become one drawing with their structures in a grid.
std::optional<Document> readFile(const QString& path);

} // namespace chem
