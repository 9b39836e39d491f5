#pragma once

// What each fuzz driver does with one input. The drivers and the replay of kept inputs under ctest share
// these, so an input that once failed goes through exactly the same calls again.

#include "chem/cdxml_reader.h"
#include "chem/files.h"
#include "chem/formats.h"
#include "chem/inchi_bridge.h"
#include "chem/reaction_layout.h"
#include "chem/reactions.h"
#include "document/document.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace fuzz {

inline void readNativeJson(const QByteArray& data)
{
    if (const auto doc = Document::fromJson(data))
        (void)doc->toJson();
}

inline void readEmbedded(const QByteArray& data)
{
    if (const auto doc = Document::fromEmbedded(data))
        (void)doc->toJson();
}

inline void readSmiles(const QByteArray& data)
{
    if (const auto doc = chem::fromSmiles(data.toStdString()))
        (void)doc->toJson();
}

inline void readMolBlock(const QByteArray& data)
{
    if (const auto doc = chem::fromMolBlock(data.toStdString()))
        (void)doc->toJson();
}

inline void readChemDraw(const QByteArray& data)
{
    if (const auto doc = chem::fromChemDraw(data))
        (void)doc->toJson();
}

// An InChI text: its key, its drawing, and the InChI and key of that drawing.
inline void readInchi(const QByteArray& data)
{
    const std::string text = data.toStdString();
    (void)chem::inchiToInchiKey(text);
    if (const auto doc = chem::fromInchi(text)) {
        (void)chem::toInchi(*doc);
        (void)chem::toInchiKey(*doc);
    }
}

// Reaction SMILES and MDL RXN text; what they read goes through the reaction split and both writers.
inline void readReactions(const QByteArray& data)
{
    const std::string text = data.toStdString();
    for (const auto& doc : {chem::fromReactionSmiles(text), chem::fromRxn(text)}) {
        if (!doc)
            continue;
        const auto reaction = chem::reactionOf(*doc);
        if (!reaction)
            __builtin_trap(); // a laid-out reaction always has its arrow
        (void)chem::toReactionSmiles(*reaction);
        (void)chem::toRxn(*reaction);
    }
}

// The records of the input as the content of an SD file.
inline void readSdRecords(const QByteArray& data)
{
    static const QTemporaryDir folder;
    const QString path = folder.filePath("input.sdf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(data);
    file.close();
    const Result<std::vector<chem::NamedRecord>> records = chem::readRecords(path);
    if (!records)
        return;
    for (const chem::NamedRecord& record : *records) {
        if (record.doc)
            (void)record.doc->toJson();
    }
}

} // namespace fuzz
