/*
 * Reads drawings from files and turns drawings into the bytes to save, with the format chosen by
 * the path's lowercase suffix. readFile sends .sdf, .smi and .inchi files to readRecordGrid, which
 * takes the records readRecords parses, keeps those with content and joins several with gridOf.
 * Other suffixes are read whole through fileBytes and passed to one reader. readRecords charges
 * one AtomBudget across all records of a file, so spending it stops the whole file. savedBytes
 * checks the native document against recordsPastBudget and the chemistry formats against
 * withinChemistryBudget before it writes.
 */
#include "chem/files.h"

#include "chem/cdxml_reader.h"
#include "chem/cdxml_writer.h"
#include "chem/components.h"
#include "chem/formats.h"
#include "chem/grid.h"
#include "chem/reaction_layout.h"
#include "chem/reactions.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace chem {
namespace {

// The whole file, or why it cannot be opened.
Result<QByteArray> fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{file.errorString().toStdString()};
    return file.readAll();
}

// Whether the drawing holds any atom, arrow or text; a record that parsed into a drawing with none
// of them is treated as refused.
bool hasContent(const Document& doc)
{
    return !doc.atoms.empty() || !doc.arrows.empty() || !doc.texts.empty();
}

Result<Document> readRecordGrid(const QString& path, std::vector<NamedRecord>* skipped)
{
    Result<std::vector<NamedRecord>> records = readRecords(path);
    if (!records)
        return records.failure();
    std::vector<Document> drawings;
    std::vector<NamedRecord> refused;
    std::size_t blank = 0;
    for (NamedRecord& record : *records) {
        // A parsed but empty record becomes a failure and is counted in blank, so it ends up among
        // the refused records.
        if (record.doc && !hasContent(*record.doc)) {
            record.doc = Failure{"holds no structure"};
            ++blank;
        }
        if (record.doc)
            drawings.push_back(std::move(*record.doc));
        else
            refused.push_back(std::move(record));
    }
    if (drawings.empty()) {
        if (refused.empty())
            return Failure{"holds no records"};
        // Records that all hold an empty structure, as the saving of an empty drawing writes one.
        if (blank == refused.size())
            return Document();
        const std::string first =
            " (line " + std::to_string(refused.front().line) + ": " + refused.front().doc.reason() + ")";
        if (refused.size() == 1)
            return Failure{"its one record gives no drawing" + first};
        return Failure{"none of its " + std::to_string(refused.size()) + " records gives a drawing" + first};
    }
    // skipped is filled only when some drawing came out; on every failure above it is left
    // untouched.
    if (skipped)
        *skipped = std::move(refused);
    // A single drawing is returned unchanged, without the offsets of a grid.
    if (drawings.size() == 1)
        return std::move(drawings.front());
    return gridOf(drawings);
}

} // namespace

Result<std::vector<NamedRecord>> readRecords(const QString& path)
{
    const Result<QByteArray> bytes = fileBytes(path);
    if (!bytes)
        return bytes.failure();
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    const QString base = info.completeBaseName();
    const bool sdf = suffix == QLatin1String("sdf");
    QString text = QString::fromUtf8(*bytes);
    // Removing CR makes CR LF files split and count lines like LF files, and keeps a trailing CR
    // out of titles and names.
    text.remove(QChar(u'\r'));
    // A record ends at a line that begins with "$$$$", as the toolkit's and Open Babel's readers end one.
    static const QRegularExpression recordEnd(QStringLiteral("(?<![^\\n])\\$\\$\\$\\$"));
    const QStringList chunks = sdf ? text.split(recordEnd) : text.split(QChar(u'\n'));

    std::vector<NamedRecord> records;
    AtomBudget budget;
    int line = 1;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        const QString& chunk = chunks[i];
        const int start = line;
        line += int(chunk.count(u'\n')) + (sdf ? 0 : 1);
        QString working = sdf ? chunk : chunk.trimmed();
        // Skipped chunks still advance line; an SD file's final chunk after its last "$$$$" is
        // only a newline and is skipped here.
        if (working.trimmed().isEmpty() || working.startsWith(QChar(u'#'))) // "#" starts a comment
            continue;
        // Every record weighs at least 1, also one that gives no drawing.
        if (!budget.take(1))
            return budget.failure();
        // The default name counts kept records from 1, e.g. "mols-3" for the third of mols.smi, so
        // skipped lines leave no gap; doc stays a failure until a reader fills it.
        NamedRecord record{QStringLiteral("%1-%2").arg(base).arg(records.size() + 1), Failure{}, start};
        if (sdf) {
            // A record after "$$$$" starts with the rest of that line; the first record's title may be blank.
            if (i > 0 && working.startsWith(QChar(u'\n'))) {
                // The newline ending the "$$$$" line is dropped, so the title line starts one line
                // later.
                working.remove(0, 1);
                ++record.line;
            }
            const QString title = working.section(QChar(u'\n'), 0, 0).trimmed();
            if (!title.isEmpty())
                record.name = title;
            record.doc = fromMolBlock(working.toStdString(), budget);
        } else {
            // A record's name follows an ASCII space or tab; any other space belongs to the structure.
            const QStringList words = working.split(QRegularExpression(QStringLiteral("[ \\t]+")));
            if (words.size() > 1)
                record.name = words[1];
            const std::string structure = words[0].toStdString();
            record.doc = suffix == QLatin1String("inchi") ? fromInchi(structure, budget)
                                                          : fromSmiles(structure, budget);
        }
        // A spent budget ends the whole file, whereas a reader's other failure stays in its
        // record.
        if (budget.spent())
            return budget.failure();
        records.push_back(std::move(record));
    }
    return records;
}

Result<Document> readFile(const QString& path, std::vector<NamedRecord>* skipped,
                          std::vector<std::string>* warnings)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("sdf") || suffix == QLatin1String("smi") || suffix == QLatin1String("inchi"))
        return readRecordGrid(path, skipped);
    const Result<QByteArray> bytes = fileBytes(path);
    if (!bytes)
        return bytes.failure();
    if (suffix == QLatin1String("vorl"))
        return Document::fromJson(*bytes);
    if (suffix == QLatin1String("rxn"))
        return fromRxn(bytes->toStdString());
    if (suffix == QLatin1String("png") || suffix == QLatin1String("svg") || suffix == QLatin1String("pdf"))
        return Document::fromEmbedded(*bytes);
    if (suffix == QLatin1String("cdxml") || suffix == QLatin1String("cdx"))
        return fromChemDraw(*bytes, warnings);
    // Any suffix not matched above, including none, is read as a MOL block.
    return fromMolBlock(bytes->toStdString());
}

Result<QByteArray> savedBytes(const Document& drawing, const QString& path,
                              std::vector<std::string>* warnings)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"vorl") {
        // Nothing is written that the reader would refuse.
        QByteArray json = drawing.toJson();
        if (std::optional<Failure> refusal = recordsPastBudget(json))
            return *refusal;
        return json;
    }
    // This check comes before every chemistry writer, so CDXML and CDX are held to the budget as
    // well as MOL.
    if (const Result<Done> within = withinChemistryBudget(drawing); !within)
        return within.failure();
    if (suffix == u"cdxml")
        return toCdxml(drawing);
    if (suffix == u"cdx")
        return toCdx(drawing);
    const Result<std::string> mol = toMolBlock(drawing, false, warnings);
    if (!mol)
        return mol.failure();
    // The warning is added only after the MOL block was written, so a refused drawing adds none.
    if (warnings && (!drawing.texts.empty() || !drawing.arrows.empty()))
        warnings->push_back(
            "a MOL file holds molecules only: the drawing's texts and arrows are not written");
    return QByteArray::fromStdString(*mol);
}

} // namespace chem
