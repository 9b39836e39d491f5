#pragma once

// What each fuzz driver does with one input. The drivers and the replay of kept inputs under ctest share
// these, so an input that once failed goes through exactly the same calls again.

#include "chem/cdxml_reader.h"
#include "chem/cdxml_writer.h"
#include "chem/components.h"
#include "chem/files.h"
#include "chem/formats.h"
#include "chem/inchi_bridge.h"
#include "chem/reaction_layout.h"
#include "chem/reactions.h"
#include "document/document.h"
#include "render/export.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <QGuiApplication>

#include <algorithm>
#include <cctype>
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

// A file of any name: the input's first line is its suffix (letters, digits and dots kept, at most 16 of
// them), the rest its content, opened with readFile as a user's file would be.
inline void readAnyFile(const QByteArray& data)
{
    static const QTemporaryDir folder;
    const qsizetype end = data.indexOf('\n');
    QString suffix;
    for (const char c : data.left(end < 0 ? 0 : std::min<qsizetype>(end, 16)))
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.')
            suffix += QChar::fromLatin1(c);
    const QString path = folder.filePath(suffix.isEmpty() ? QStringLiteral("input") : "input." + suffix);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(data.mid(end + 1));
    file.close();
    if (const auto doc = chem::readFile(path))
        (void)doc->toJson();
    QFile::remove(path);
}

// A native drawing as the module serves it: within the budget of one call, painted into every picture and
// written into every format that save writes.
inline void paintDrawing(const QByteArray& data)
{
    const auto doc = Document::fromJson(data);
    if (!doc || !chem::withinPictureBudget(*doc))
        return;
    ExportOptions options;
    options.dpi = 72;
    options.background = QColor(Qt::transparent);
    options.scale = 1;
    options.margin = 0;
    (void)renderSvg(*doc, options);
    (void)renderPdf(*doc, options);
    try {
        (void)renderPng(*doc, options);
    } catch (const PictureAllocationError&) {
        // A picture within the pixel budget that this machine cannot hold is the caller's MemoryError.
    }
    (void)chem::toMolBlock(*doc, false);
    (void)chem::toCdxml(*doc);
    (void)chem::toCdx(*doc);
}

// The one Qt application that painting needs, on the off-screen platform.
inline void startPainting()
{
    static int argc = 1;
    static char program[] = "fuzz";
    static char* argv[] = {program, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

} // namespace fuzz
