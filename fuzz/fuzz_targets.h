#pragma once

// What each fuzz driver does with one input. The drivers and the replay of kept inputs under ctest share
// these, so an input that once failed goes through exactly the same calls again.

#include "chem/abbreviations.h"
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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// The drivers' picture options: the module's, at 72 dpi instead of 300 to keep each input quick.
inline ExportOptions pictureOptions()
{
    ExportOptions options;
    options.dpi = 72;
    options.background = QColor(Qt::transparent);
    options.scale = 1;
    options.margin = 0;
    return options;
}

// A native drawing as the module serves it: within the budget of one call, painted into every picture and
// written into every format that save writes.
inline void paintDrawing(const QByteArray& data)
{
    const auto doc = Document::fromJson(data);
    if (!doc || !chem::withinPictureBudget(*doc))
        return;
    const ExportOptions options = pictureOptions();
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

// Stops the run, saying what a reopened file lost, when it did.
inline void require(bool held, const QString& path, const std::string& what)
{
    if (held)
        return;
    std::fprintf(stderr, "%s does not open again as what it holds: %s\n", qPrintable(path), what.c_str());
    std::abort();
}

// The element and charge of every atom, sorted.
inline std::vector<std::pair<int, int>> elementsAndCharges(const Document& doc)
{
    std::vector<std::pair<int, int>> atoms;
    for (const Atom& atom : doc.atoms)
        atoms.emplace_back(atom.z, atom.charge);
    std::sort(atoms.begin(), atoms.end());
    return atoms;
}

// Whether the atoms lie where held has them, up to one scale about the origin: the MOL reader scales a block
// so that its mean bond is as long as a drawing's.
inline bool atSamePoints(const std::vector<Atom>& atoms, const std::vector<Atom>& held)
{
    double length = 0, heldLength = 0, far = 0;
    for (std::size_t i = 0; i < held.size(); ++i) {
        length += std::hypot(atoms[i].pos.x(), atoms[i].pos.y());
        heldLength += std::hypot(held[i].pos.x(), held[i].pos.y());
        far = std::max({far, std::abs(atoms[i].pos.x()), std::abs(atoms[i].pos.y())});
    }
    const double scale = heldLength > 0 ? length / heldLength : 1;
    for (std::size_t i = 0; i < held.size(); ++i) {
        const QPointF d = atoms[i].pos - scale * held[i].pos;
        if (std::hypot(d.x(), d.y()) > 0.01 + 1e-6 * far)
            return false;
    }
    return true;
}

// The labels of the pseudo atoms, the only ones a MOL file writes.
inline std::vector<QString> pseudoAtomLabels(const Document& doc)
{
    std::vector<QString> labels;
    for (const Atom& atom : doc.atoms)
        if (atom.z == 0)
            labels.push_back(atom.label);
    return labels;
}

// The labels that the MOL writer writes for the pseudo atoms of the drawing with its labels expanded: a drawn
// atom's label (which expansion clears where it cannot expand it) as molFileLine gives it, none for the atoms
// that expansion adds.
inline std::vector<QString> writtenLabels(const Document& drawing)
{
    const Document molecules = chem::expanded(drawing);
    std::vector<QString> labels;
    for (std::size_t i = 0; i < molecules.atoms.size(); ++i)
        if (molecules.atoms[i].z == 0)
            labels.push_back(i < drawing.atoms.size() ? chem::molFileLine(drawing.atoms[i].label)
                                                      : QString());
    return labels;
}

// Whether a saved MOL block holds the molecule that the MOL writer writes for held: the same atoms, charges
// as sanitisation leaves them (a nitro group drawn N(=O)=O is written [N+](=O)[O-]), and isotopes, as the
// toolkit reads the block and as the engine reads it into read; and the labels of its pseudo atoms, where a
// V2000 block holds them.
inline void requireWrittenMolecule(const Document& held, const Document& read, const QString& path)
{
    QFile file(path);
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const std::optional<std::vector<chem::ToolkitAtom>> inFile = chem::molBlockAtoms(text.toStdString());
    const Result<std::vector<chem::ToolkitAtom>> written = chem::writtenAtoms(held);
    require(inFile && written && *inFile == *written, path, "other atoms, charges or isotopes in the file");
    std::vector<std::pair<int, int>> engine;
    for (const chem::ToolkitAtom& atom : *written)
        engine.emplace_back(atom.z, atom.charge);
    std::sort(engine.begin(), engine.end());
    require(elementsAndCharges(read) == engine, path, "other atoms or charges");
    // The toolkit writes no labels into a V3000 block, and save says so.
    if (text.split('\n').value(3).endsWith("V3000"))
        return;
    const std::vector<QString> labels = pseudoAtomLabels(read), heldLabels = writtenLabels(held);
    const auto listed = [](const std::vector<QString>& list) {
        QStringList quoted;
        for (const QString& label : list)
            quoted.append('"' + label + '"');
        return quoted.join(", ").toStdString();
    };
    require(labels == heldLabels, path, "the labels " + listed(labels) + " instead of " + listed(heldLabels));
}

// Clears every atom's map number.
inline void withoutMapNumbers(Document& doc)
{
    for (Atom& atom : doc.atoms)
        atom.map = 0;
}

// What a saved file holds: the whole drawing, or its molecules: the atoms of the drawing with its labels
// expanded, as the chemistry formats write them, and the same canonical SMILES. A ChemDraw file holds no
// pseudo atom with neither label nor bond, which the reader passes over as it does in ChemDraw's own files; a
// MOL or SD file holds the atoms, charges and isotopes of the molecule its writer writes, the labels of its
// pseudo atoms, and every atom at its point (up to the reader's scale).
enum class Holds { Drawing, ChemDrawMolecules, MolMolecules };

struct SavedFormat {
    const char* suffix;
    bool picture; // written by export, else by save
    Holds holds;
};

// A native drawing saved in every format that save and export write, each file opened again as what it holds.
inline void saveAndReopen(const QByteArray& data)
{
    static const QTemporaryDir folder;
    static constexpr SavedFormat formats[] = {{"vorl", false, Holds::Drawing},
                                              {"svg", true, Holds::Drawing},
                                              {"png", true, Holds::Drawing},
                                              {"pdf", true, Holds::Drawing},
                                              {"mol", false, Holds::MolMolecules},
                                              {"sdf", false, Holds::MolMolecules},
                                              {"cdxml", false, Holds::ChemDrawMolecules},
                                              {"cdx", false, Holds::ChemDrawMolecules}};
    const auto doc = Document::fromJson(data);
    if (!doc || !chem::withinPictureBudget(*doc))
        return;
    const ExportOptions options = pictureOptions();
    for (const SavedFormat& format : formats) {
        const QString path = folder.filePath(QStringLiteral("drawing.") + format.suffix);
        QFile::remove(path);
        Result<Done> written = Failure{};
        if (format.picture) {
            try {
                written = exportDocument(*doc, path, options);
            } catch (const PictureAllocationError&) {
                // A picture within the pixel budget that this machine cannot hold is the caller's
                // MemoryError.
            }
        } else {
            const Result<QByteArray> bytes = chem::savedBytes(*doc, path);
            written = bytes ? writeWholeFile(path, *bytes) : bytes.failure();
        }
        if (!written)
            continue;
        const Result<Document> back = chem::readFile(path);
        if (format.holds == Holds::Drawing) {
            require(back && back->toJson() == doc->toJson(), path, back ? "another drawing" : back.reason());
            continue;
        }
        Document held = *doc;
        if (format.holds == Holds::ChemDrawMolecules) {
            chem::removeBarePseudoAtoms(held);
            // The ChemDraw reader passes over blank texts too, which ChemDraw's files hold many of.
            held.texts.erase(std::remove_if(held.texts.begin(), held.texts.end(),
                                            [](const Text& text) { return text.text.trimmed().isEmpty(); }),
                             held.texts.end());
        }
        require(bool(back), path, back ? std::string() : back.reason());
        Document read = *back;
        if (format.holds == Holds::ChemDrawMolecules) {
            withoutMapNumbers(held);
            withoutMapNumbers(read);
        }
        const Document molecules = chem::expanded(held);
        if (format.holds == Holds::MolMolecules)
            requireWrittenMolecule(held, read, path);
        else
            require(elementsAndCharges(read) == elementsAndCharges(molecules), path, "other atoms");
        const Result<std::string> smiles = chem::toSmiles(held), smilesBack = chem::toSmiles(read);
        require(smiles == smilesBack, path,
                "the SMILES " + (smilesBack ? *smilesBack : smilesBack.reason()) + " instead of " +
                    (smiles ? *smiles : smiles.reason()));
        if (format.holds == Holds::MolMolecules)
            require(atSamePoints(read.atoms, molecules.atoms), path, "an atom moved");
    }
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
