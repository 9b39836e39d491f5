/*
 * Tests reading record files and the save formats. readRecords splits SMILES-line, InChI-line and
 * SD files into NamedRecords, each with a name, its starting line and either a drawing or a
 * failure reason. readFile picks a reader by suffix and returns one record's drawing in place, or
 * lays several out in a grid, handing unusable records back through an optional vector. savedBytes
 * is checked by writing its bytes and reading them back. The helpers writeFile and sdRecord build
 * the input files inside a QTemporaryDir.
 */
#include "chem/files.h"

#include "chem/formats.h"
#include "chem/reactions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A failed open is only a non-fatal expectation, so the test goes on and fails later on the read;
// QFile closes and flushes when it leaves scope, before the caller reads the path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QPointF centre(const QRectF& r)
{
    return {r.x() + r.width() * 0.5, r.y() + r.height() * 0.5};
}

QByteArray sdRecord(const std::string& smiles, const QByteArray& title)
{
    // An SD record is the MOL block for the SMILES, then a "> <NAME>" data field holding the
    // title, a blank line and the "$$$$" terminator.
    QByteArray mol = QByteArray::fromStdString(chem::toMolBlock(*chem::fromSmiles(smiles), false).value());
    // mid from the first newline keeps everything after the block's first line, so that line (the
    // title) becomes `title`; a title holding a newline would shift the block.
    mol = title + mol.mid(mol.indexOf('\n'));
    return mol + "> <NAME>\n" + title + "\n\n$$$$\n";
}

} // namespace

TEST(ReadRecords, LineFileNamesAndFailures)
{
    QTemporaryDir dir;
    const QString path =
        writeFile(dir, "x.smi", "CCO ethanol\r\n# note\n\n  not-a-smiles  \nc1ccccc1\nCC ethyl alcohol\n");
    const std::vector<chem::NamedRecord> records = chem::readRecords(path).value();
    ASSERT_EQ(records.size(), 4u);
    const char* names[] = {"ethanol", "x-2", "x-3", "ethyl"};
    const bool parsed[] = {true, false, true, true};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i].name, names[i]);
        EXPECT_EQ(records[i].doc.has_value(), parsed[i]) << i;
    }
    // Three atoms for ethanol: hydrogens are not drawn as atoms.
    EXPECT_EQ(records[0].doc->atoms.size(), 3u);
}

TEST(ReadRecords, InchiLinesAndMissingFiles)
{
    QTemporaryDir dir;
    // The upper-case suffix still selects the InChI reader; an InChI line carries no name, so the
    // default "set-1" follows.
    const QString path = writeFile(dir, "set.INCHI", "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3\n");
    const std::vector<chem::NamedRecord> records = chem::readRecords(path).value();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "set-1");
    ASSERT_TRUE(records[0].doc);
    EXPECT_EQ(chem::toSmiles(*records[0].doc), "CCO");
    EXPECT_EQ(chem::readRecords(dir.filePath("missing.smi")).reason(), "No such file or directory");
}

TEST(ReadRecords, SdTitlesAndDefaultNames)
{
    QTemporaryDir dir;
    // Only the last suffix is dropped from "lib.old.sdf". The second title of two spaces counts as
    // blank, giving "lib.old-2".
    const QString path = writeFile(dir, "lib.old.sdf", sdRecord("CCO", "ethanol") + sdRecord("CCN", "  "));
    const std::vector<chem::NamedRecord> records = chem::readRecords(path).value();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "ethanol");
    EXPECT_EQ(records[1].name, "lib.old-2");
    ASSERT_TRUE(records[1].doc);
    EXPECT_EQ(chem::toSmiles(*records[1].doc), "CCN");
}

TEST(ReadRecords, BlankTitlesKeepTheirRecords)
{
    // The MOL writer leaves the title line blank; so does the first record here.
    const auto blank = [](const char* smiles) {
        // A bare MOL block with its own blank title and a terminator but no NAME field; a blank
        // title keeps its record under a default name.
        return QByteArray::fromStdString(chem::toMolBlock(*chem::fromSmiles(smiles), false).value()) +
               "$$$$\n";
    };
    QTemporaryDir dir;
    const QString path =
        writeFile(dir, "b.sdf", blank("c1ccccc1") + sdRecord("CCO", "ethanol") + blank("CCN"));
    const std::vector<chem::NamedRecord> records = chem::readRecords(path).value();
    ASSERT_EQ(records.size(), 3u);
    const char* names[] = {"b-1", "ethanol", "b-3"};
    const char* smiles[] = {"c1ccccc1", "CCO", "CCN"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].name, names[i]);
        ASSERT_TRUE(records[i].doc) << i;
        EXPECT_EQ(chem::toSmiles(*records[i].doc), smiles[i]);
    }
}

TEST(ReadFile, OneRecordStaysWhereItLies)
{
    QTemporaryDir dir;
    const QByteArray record = sdRecord("c1ccccc1O", "phenol");
    const Result<Document> read = chem::readFile(writeFile(dir, "one.SDF", record));
    // left() cuts the record at its data field, leaving the MOL block alone; equal JSON shows a
    // single record is neither moved to a grid cell nor otherwise changed.
    const Result<Document> direct = chem::fromMolBlock(record.left(record.indexOf("> <")).toStdString());
    ASSERT_TRUE(read && direct);
    EXPECT_EQ(read->toJson(), direct->toJson());
}

TEST(ReadFile, RecordsFillAGridOfCentredCells)
{
    QTemporaryDir dir;
    const char* smiles[] = {"CCO", "c1ccccc1", "CC(=O)O", "C", "CCCCCC"};
    QByteArray text;
    std::vector<QRectF> rects;
    for (const char* s : smiles) {
        text += QByteArray(s) + "\n";
        rects.push_back(atomsBoundingRect(*chem::fromSmiles(s)));
    }
    // Starting below zero lets any real width or height win, so w and h become the largest of the
    // five structures.
    double w = -1, h = -1;
    for (const QRectF& r : rects) {
        w = std::max(w, r.width());
        h = std::max(h, r.height());
    }
    const Result<Document> grid = chem::readFile(writeFile(dir, "five.smi", text));
    ASSERT_TRUE(grid);
    // Three columns, two rows; each structure's atoms centred on its cell.
    std::size_t first = 0;
    for (int i = 0; i < 5; ++i) {
        Document part;
        const std::size_t count = chem::fromSmiles(smiles[i])->atoms.size();
        // Grid atoms follow record order, so slicing consecutive counts recovers each structure;
        // the check after the loop rules out extra atoms.
        part.atoms.assign(grid->atoms.begin() + first, grid->atoms.begin() + first + count);
        first += count;
        const QPointF c = centre(atomsBoundingRect(part));
        // Cells are the largest width or height plus 28.8 apart, three to a row: record 4 (CCCCCC)
        // sits in column 1, row 1, centred at (w + 28.8, h + 28.8), and record 0 at the origin.
        EXPECT_NEAR(c.x(), (w + 28.8) * (i % 3), 1e-9) << i;
        EXPECT_NEAR(c.y(), (h + 28.8) * (i / 3), 1e-9) << i;
    }
    EXPECT_EQ(first, grid->atoms.size());
}

TEST(ReadFile, ChoosesTheReaderBySuffix)
{
    QTemporaryDir dir;
    const Document ethanol = *chem::fromSmiles("CCO");
    const QByteArray mol = QByteArray::fromStdString(chem::toMolBlock(ethanol, false).value());
    EXPECT_TRUE(chem::readFile(writeFile(dir, "d.Vorl", ethanol.toJson())));
    // The suffix alone decides the reader: MOL bytes in a .vorl file fail as JSON and are not
    // retried as MOL.
    EXPECT_EQ(chem::readFile(writeFile(dir, "mol.vorl", mol)).reason(),
              "not JSON: illegal value at offset 7");
    // A name without a suffix still reads the MOL bytes.
    EXPECT_TRUE(chem::readFile(writeFile(dir, "structure", mol)));
    EXPECT_EQ(chem::readFile(writeFile(dir, "notes.txt", "just words")).reason(), "the text does not parse");
    EXPECT_EQ(chem::readFile(writeFile(dir, "empty.smi", "# nothing\n\n")).reason(), "holds no records");
    EXPECT_EQ(chem::readFile(writeFile(dir, "bare.svg", "<svg/>")).reason(),
              "no drawing is embedded: not a PNG or PDF, and no SVG \"vorlane\" metadata element");
    EXPECT_EQ(chem::readFile(dir.filePath("missing.mol")).reason(), "No such file or directory");
    EXPECT_EQ(chem::readFile(dir.path()).reason(), "file to open is a directory");
}

// Every record keeps the line it starts on and, when it gives no drawing, why; readFile hands the records it
// leaves out of the grid to its caller.
TEST(ReadFile, RecordsKeepTheirLinesAndTheirFailures)
{
    QTemporaryDir dir;
    const QString smi = writeFile(dir, "x.smi", "CCO\r\n\n# note\nC(\nCC\nOOO[\n");
    const std::vector<chem::NamedRecord> records = chem::readRecords(smi).value();
    ASSERT_EQ(records.size(), 4u);
    const int lines[] = {1, 4, 5, 6};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(records[i].line, lines[i]) << i;
    EXPECT_EQ(records[1].doc.reason(), "the text does not parse: syntax error while parsing: C(");
    std::vector<chem::NamedRecord> skipped;
    // Only CCO and CC parse, giving 3 + 2 = 5 atoms; the two failures come back in skipped, in
    // file order.
    EXPECT_EQ(chem::readFile(smi, &skipped).value().atoms.size(), 5u);
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].line, 4);
    EXPECT_EQ(skipped[1].line, 6);

    const QByteArray good = sdRecord("CCO", "ethanol");
    const QString sdf = writeFile(dir, "y.sdf", good + "broken\n$$$$\n" + good);
    const std::vector<chem::NamedRecord> sd = chem::readRecords(sdf).value();
    ASSERT_EQ(sd.size(), 3u);
    // A good record ends with its "$$$$" line, so the next record starts on the line after its
    // last newline; "broken" and its terminator take two lines, hence start + 2 for the third.
    const int start = int(good.count('\n')) + 1;
    EXPECT_EQ(sd[0].line, 1);
    EXPECT_EQ(sd[1].line, start);
    EXPECT_EQ(sd[2].line, start + 2);
    EXPECT_FALSE(sd[1].doc);
    // With no usable record the reason counts the records and quotes the first failure's line and
    // reason.
    EXPECT_EQ(chem::readFile(writeFile(dir, "z.smi", "C(\nOOO[\n")).reason(),
              "none of its 2 records gives a drawing (line 1: the text does not parse: syntax error while "
              "parsing: C()");
}

namespace {

struct SavedFormat {
    const char* suffix;
    // False for formats that drop texts and arrows and warn about it when saving.
    bool holdsTexts;
};

// Lets gtest print a parameter by its suffix in failure output.
void PrintTo(const SavedFormat& format, std::ostream* os)
{
    *os << format.suffix;
}

// A drawing of texts alone, one blank.
Document textsAlone()
{
    Document doc;
    doc.texts.push_back({QPointF(0, 0), "note", 1, QColor()});
    // An all-space text, which ChemDraw passes over on reading and the other text-holding formats
    // keep.
    doc.texts.push_back({QPointF(0, 20), "  ", 1, QColor()});
    return doc;
}

} // namespace

class SavedWithoutMolecules : public ::testing::TestWithParam<SavedFormat> {};

// Whatever save writes opens again: an empty drawing as the empty drawing, texts alone as the texts a format
// holds (none for MOL and SD, which say so; ChemDraw passes over blank texts).
TEST_P(SavedWithoutMolecules, OpensAgainAsWhatTheFileHolds)
{
    const QTemporaryDir dir;
    // The path only supplies the suffix that picks the writer; savedBytes returns bytes, and the
    // test writes them itself before reading them back.
    const QString path = dir.filePath(QStringLiteral("drawing.") + GetParam().suffix);
    std::vector<std::string> warnings;
    // warnings is not cleared between the two saves, so the final check also relies on this save
    // having warned of nothing.
    const Result<QByteArray> empty = chem::savedBytes(Document(), path, &warnings);
    ASSERT_TRUE(empty) << empty.reason();
    const Result<Document> back = chem::readFile(writeFile(dir, QFileInfo(path).fileName(), *empty));
    ASSERT_TRUE(back) << back.reason();
    EXPECT_EQ(back->toJson(), Document().toJson());
    EXPECT_TRUE(warnings.empty());

    const Result<QByteArray> texts = chem::savedBytes(textsAlone(), path, &warnings);
    ASSERT_TRUE(texts) << texts.reason();
    const Result<Document> textsBack = chem::readFile(writeFile(dir, QFileInfo(path).fileName(), *texts));
    ASSERT_TRUE(textsBack) << textsBack.reason();
    EXPECT_TRUE(textsBack->atoms.empty());
    std::vector<QString> held;
    for (const Text& text : textsBack->texts)
        held.push_back(text.text);
    // The first letter of the suffix identifies cdxml and cdx, since the other suffixes start with
    // v, m or s.
    const bool chemDraw = GetParam().suffix[0] == 'c';
    const std::vector<QString> expected = !GetParam().holdsTexts ? std::vector<QString>()
                                          : chemDraw             ? std::vector<QString>{"note"}
                                                                 : std::vector<QString>{"note", "  "};
    EXPECT_EQ(held, expected);
    const std::vector<std::string> said =
        GetParam().holdsTexts ? std::vector<std::string>()
                              : std::vector<std::string>{
                                    "a MOL file holds molecules only: the drawing's texts and arrows are not "
                                    "written"};
    EXPECT_EQ(warnings, said);
}

// Each suffix becomes the test name, so the suffixes must stay valid gtest names.
INSTANTIATE_TEST_SUITE_P(EverySaveFormat, SavedWithoutMolecules,
                         ::testing::Values(SavedFormat{"vorl", true}, SavedFormat{"cdxml", true},
                                           SavedFormat{"cdx", true}, SavedFormat{"mol", false},
                                           SavedFormat{"sdf", false}),
                         [](const ::testing::TestParamInfo<SavedFormat>& info) { return info.param.suffix; });
