#include "document/budget.h"
#include "document/document.h"
#include "document_samples.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

Document sample(int atoms, const QString& label = "OMe")
{
    Document d;
    for (int i = 0; i < atoms; ++i)
        d.addAtom(QPointF(14.4 * i, 0.5 * i), 6 + i % 3);
    d.atoms[0].label = label;
    d.bonds.push_back(Bond{0, 1, 2, BondStereo::None, BondPosition::Auto, QColor()});
    d.texts.push_back(Text{{1, 2}, "caption", 1, Qt::red});
    return d;
}

// The text of the drawing read, or "none".
QByteArray readBack(const QByteArray& bytes)
{
    const Result<Document> doc = Document::fromEmbedded(bytes);
    return doc ? doc->toJson() : QByteArray("none");
}

// A picture's bytes and the text of the drawing read from them, or "none".
struct ReadCase {
    const char* name;
    QByteArray bytes;
    QByteArray expected;
};

// ---- PNG ----

// The zlib stream of data.
QByteArray zlibOf(const QByteArray& data)
{
    return qCompress(data).mid(4);
}

QByteArray png(const QByteArray* json)
{
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(Qt::white);
    if (json)
        image.setText("vorlane", QString::fromUtf8(*json));
    image.setText("Software", "test");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(EmbeddedPng, ReadsTheVorlaneTextEntry)
{
    std::mt19937 rng(3);
    for (int i = 0; i < 20; ++i) {
        const QByteArray json = randomDocument(rng).toJson();
        EXPECT_EQ(readBack(png(&json)), json);
    }
    const QByteArray unicode = sample(3, "\u03b1-\u2192").toJson();
    EXPECT_EQ(readBack(png(&unicode)), unicode);
}

TEST(EmbeddedPng, WithoutEntryOrUndecodableIsEmpty)
{
    EXPECT_EQ(readBack(png(nullptr)), "none");
    const QByteArray notADrawing = "{\"format\": \"other\"}";
    EXPECT_EQ(readBack(png(&notADrawing)), "none");
    // A PNG signature selects PNG reading only: the metadata element after it is never looked at.
    const QByteArray svgPart = "<metadata id=\"vorlane\">" + sample(2).toJson().toBase64() + "</metadata>";
    EXPECT_EQ(readBack("\x89PNG\r\n\x1a\n garbage " + svgPart), "none");
    const QByteArray json = sample(2).toJson();
    EXPECT_EQ(readBack(png(&json).left(60)), "none");
}

// The picture with its header claiming 30000 by 30000 pixels, past what Qt agrees to decode.
QByteArray tooLargeToDecode(QByteArray png)
{
    // Width and height follow the signature and the IHDR chunk's length and type; its CRC follows its data.
    qToBigEndian<quint32>(30000, png.data() + 16);
    qToBigEndian<quint32>(30000, png.data() + 20);
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17));
    qToBigEndian<quint32>(crc, png.data() + 29);
    return png;
}

TEST(EmbeddedPng, PicturesTooLargeToDecodeGiveTheirTextEntry)
{
    EXPECT_TRUE(QImage::fromData(tooLargeToDecode(png(nullptr)), "PNG").isNull());
    for (const QString& label : {QStringLiteral("OMe"), QStringLiteral("\u03b1-\u2192")}) {
        const QByteArray json = sample(3, label).toJson();
        EXPECT_EQ(readBack(tooLargeToDecode(png(&json))), json) << label.toStdString();
    }
    EXPECT_EQ(readBack(tooLargeToDecode(png(nullptr))), "none");
}

// A chunk of a PNG: length, type, data and its CRC, or a CRC one off when damaged.
QByteArray chunk(const char* type, const QByteArray& data, bool damaged = false)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    out += QByteArray(type, 4) + data;
    const quint32 crc =
        quint32(crc32(0, reinterpret_cast<const Bytef*>(out.constData() + 4), uInt(out.size() - 4)));
    out += QByteArray(4, '\0');
    qToBigEndian<quint32>(crc + (damaged ? 1 : 0), out.data() + out.size() - 4);
    return out;
}

// A one-pixel PNG with these chunks between its header and its pixels, and those after its pixels.
QByteArray pngWith(const QByteArray& before, const QByteArray& after = "")
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(1, header.data());
    qToBigEndian<quint32>(1, header.data() + 4);
    header[8] = 8; // 8-bit grey
    return "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) + before + chunk("IDAT", zlibOf(QByteArray(2, '\0'))) +
           after + chunk("IEND", "");
}

// The zTXt chunk of a "vorlane" entry holding Latin-1 text.
QByteArray compressedEntry(const QByteArray& latin1)
{
    return chunk("zTXt", QByteArray("vorlane\0\0", 9) + zlibOf(latin1));
}

TEST(EmbeddedPng, ReadsTheTextChunksAsWrittenWhateverTheWriter)
{
    // White space of every kind, which Qt's reader collapses when it cannot decode the picture.
    Document spaced = sample(2, QStringLiteral(" R  1\u00a0\u00a0"));
    spaced.texts[0].text = QStringLiteral(" a  b\u00a0\u00a0c\t\td\n\n e ");
    const QByteArray latin1 = spaced.toJson();
    spaced.texts[0].text = QStringLiteral(" a  b\u2028\u2028c\u3000\u3000d ");
    const QByteArray unicode = spaced.toJson();
    const QByteArray other = sample(2).toJson();
    const QByteArray key = "vorlane";
    // tEXt and zTXt hold Latin-1 text, iTXt UTF-8.
    const auto latin = [](const QByteArray& utf8) { return QString::fromUtf8(utf8).toLatin1(); };
    const auto tEXt = [&](const QByteArray& text) { return chunk("tEXt", key + '\0' + latin(text)); };
    const auto zTXt = [&](const QByteArray& text) { return compressedEntry(latin(text)); };
    const auto iTXt = [&](const QByteArray& text, bool compressed) {
        return chunk("iTXt", key + '\0' + (compressed ? '\1' : '\0') + '\0' + "de" + '\0' + "zeichnung" +
                                 '\0' + (compressed ? zlibOf(text) : text));
    };
    const ReadCase cases[] = {
        {"plain", pngWith(tEXt(latin1)), latin1},
        {"compressed", pngWith(zTXt(latin1)), latin1},
        {"international", pngWith(iTXt(unicode, true)), unicode},
        {"internationalUncompressed", pngWith(iTXt(unicode, false)), unicode},
        {"afterThePixels", pngWith("", zTXt(latin1)), latin1},
        {"firstOfTwo", pngWith(tEXt(other) + tEXt(latin1)), other},
        {"afterAnotherKeyword", pngWith(chunk("tEXt", "vorlanes\0" + other) + tEXt(latin1)), latin1},
        {"damagedPassedOver", pngWith(chunk("zTXt", key + '\0' + '\0' + zlibOf(other), true) + tEXt(latin1)),
         latin1},
        {"unknownCompression", pngWith(chunk("zTXt", key + '\0' + '\1' + zlibOf(other)) + tEXt(latin1)),
         latin1},
        {"brokenStream", pngWith(chunk("zTXt", key + '\0' + '\0' + zlibOf(other).left(20)) + tEXt(latin1)),
         latin1},
        {"afterTheEnd", pngWith("") + tEXt(latin1), "none"},
        {"cutShort", pngWith(tEXt(latin1)).left(60), "none"},
        {"noSignature", pngWith(tEXt(latin1)).mid(1), "none"},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(readBack(c.bytes), c.expected) << c.name;
}

TEST(EmbeddedPng, TextEntriesInflateWithinTheBudget)
{
    // Past 8,000,000 bytes, which the PNG library refuses, and within 64 MiB.
    Document styled = sample(2);
    styled.style = QString(9000000, u'x');
    const QByteArray long9MB = styled.toJson();
    EXPECT_EQ(readBack(pngWith(compressedEntry(long9MB))), long9MB);
    const QByteArray bomb = compressedEntry(QByteArray((qsizetype(64) << 20) + 1, ' '));
    EXPECT_EQ(Document::fromEmbedded(pngWith(bomb)).reason(),
              "past the budget of one call: more than 67108864 inflated bytes");
    QByteArray records = "{\"format\": \"vorlane\", \"version\": 1, \"atoms\": [0";
    for (long i = 0; i < maxDrawingRecords; ++i)
        records += ",0";
    EXPECT_EQ(Document::fromEmbedded(pngWith(compressedEntry(records + "]}"))).reason(),
              "past the budget of one call: more than 4000000 records");
}

// ---- SVG ----

QByteArray svgWith(const QByteArray& element)
{
    return "<?xml version=\"1.0\"?>\n<svg width=\"10\" height=\"10\" xmlns=\"http://www.w3.org/2000/svg\">" +
           element + "<path d=\"M0 0L1 1\"/></svg>\n";
}

QByteArray metadata(const QByteArray& json)
{
    return "\n<metadata id=\"vorlane\">" + json.toBase64() + "</metadata>";
}

TEST(EmbeddedSvg, ReadsTheFirstMetadataElementExactlyAsWritten)
{
    const QByteArray json = sample(3).toJson();
    const QByteArray base64 = json.toBase64();
    const QByteArray other = sample(2, "Ar").toJson();
    const ReadCase cases[] = {
        {"asWritten", svgWith(metadata(json)), json},
        {"inComment", svgWith("<!-- <metadata id=\"vorlane\">" + base64 + "</metadata> -->"), json},
        {"notSvgAtAll", "just some text <metadata id=\"vorlane\">" + base64 + "</metadata> trailing", json},
        {"firstOfTwo", svgWith(metadata(other) + metadata(json)), other},
        {"onlyFirstTried", svgWith("<metadata id=\"vorlane\">AAAA</metadata>" + metadata(json)), "none"},
        {"extraAttribute", svgWith("<metadata id=\"vorlane\" class=\"x\">" + base64 + "</metadata>"), "none"},
        {"spaceInTag", svgWith("<metadata  id=\"vorlane\">" + base64 + "</metadata>"), "none"},
        {"spaceBeforeClose", svgWith("<metadata id=\"vorlane\" >" + base64 + "</metadata>"), "none"},
        {"brokenBase64",
         svgWith("<metadata id=\"vorlane\">" + base64.left(20) + "\n" + base64.mid(20) + "</metadata>"),
         "none"},
        {"emptyContent", svgWith("<metadata id=\"vorlane\"></metadata>"), "none"},
        {"notADocument", svgWith(metadata("{\"format\": \"vorlane\", \"version\": 3}")), "none"},
        {"nativeText", json, "none"},
        {"empty", "", "none"},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(readBack(c.bytes), c.expected) << c.name;
}

// ---- PDF ----

struct Attachment {
    QByteArray content;
    bool flate = false;
    QByteArray afterKeyword = "\n";
    QByteArray reference = "/EF << /F %1 0 R >>"; // %1 is the stream's object number
};

// A minimal PDF holding each attachment as a file specification followed by its stream object.
QByteArray pdf(const std::vector<Attachment>& attachments, const QByteArray& extra = "")
{
    QByteArray out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n" + extra;
    int object = 2;
    for (const Attachment& a : attachments) {
        const int stream = object + 1;
        const QByteArray data = a.flate ? zlibOf(a.content) : a.content;
        out += QByteArray::number(object) + " 0 obj\n<< /Type /Filespec /F (file) " +
               QString::fromLatin1(a.reference).arg(stream).toLatin1() + " >>\nendobj\n";
        out += QByteArray::number(stream) + " 0 obj\n<< /Type /EmbeddedFile /Length " +
               QByteArray::number(data.size()) + (a.flate ? " /Filter /FlateDecode" : "") + " >>\nstream" +
               a.afterKeyword + data + "\nendstream\nendobj\n";
        object += 2;
    }
    return out + "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

// Two attachments, the first claiming Flate compression for data that is not compressed.
QByteArray brokenFlateFirst(const QByteArray& first, const QByteArray& second)
{
    QByteArray bytes = pdf({{first}, {second, true}});
    const QByteArray dictionary = "/Type /EmbeddedFile";
    return bytes.insert(bytes.indexOf(dictionary) + dictionary.size(), " /Filter /FlateDecode");
}

TEST(EmbeddedPdf, FindsTheFirstAttachmentThatIsADrawing)
{
    const QByteArray json = sample(4).toJson();
    const QByteArray other = sample(2, "Ar").toJson();
    const QByteArray mol = "\n  Vorlane\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n";
    const QByteArray cutShort = sample(2, "endstream").toJson();
    const ReadCase cases[] = {
        {"plainLineFeed", pdf({{json}}), json},
        {"flateCarriageReturn", pdf({{json, true, "\r\n"}}), json},
        {"flateLineFeed", pdf({{json, true}}), json},
        {"plainDataRightAfterKeyword", pdf({{json, false, ""}}), json},
        {"flateDataRightAfterKeyword", pdf({{json, true, ""}}), json},
        {"moleculeFirst", pdf({{mol, true}, {json, true}}), json},
        {"drawingFirst", pdf({{json}, {mol}}), json},
        {"moleculeOnly", pdf({{mol}}), "none"},
        {"noAttachment", "%PDF-1.4\n" + json, "none"},
        {"referenceSpreadOut", pdf({{json, false, "\n", "/EF <<" + QByteArray(40, ' ') + "/F %1 0 R >>"}}),
         "none"},
        {"referenceWithinReach", pdf({{json, false, "\n", "/EF\n<<\n  /F   %1   0   R >>"}}), json},
        {"generationOne", pdf({{json, false, "\n", "/EF << /F %1 1 R >>"}}), "none"},
        {"endstreamInsideData", pdf({{cutShort}, {other}}), other},
        {"brokenFlateThenGood", pdf({{json.left(50), true}, {other, true}}), other},
        {"undecodableFlateThenGood", brokenFlateFirst(json, other), other},
        {"flateNotMarked", pdf({{json, true}}).replace(" /Filter /FlateDecode", ""), "none"},
        {"svgElementIgnored", pdf({{mol}}, "%<metadata id=\"vorlane\">" + json.toBase64() + "</metadata>\n"),
         "none"},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(readBack(c.bytes), c.expected) << c.name;
}

// A native document padded with white space after its closing brace to size bytes.
QByteArray padded(const QByteArray& json, qsizetype size)
{
    return json + QByteArray(size - json.size(), ' ');
}

TEST(EmbeddedPdf, AttachmentsInflateToAtMost64MiBTogether)
{
    const qsizetype limit = qsizetype(64) << 20;
    const QByteArray json = sample(3).toJson();
    const QByteArray bomb(limit + 1, ' ');
    EXPECT_EQ(readBack(pdf({{padded(json, limit), true}})), json);
    EXPECT_EQ(readBack(pdf({{padded(json, limit + 1), true}})), "none");
    EXPECT_EQ(readBack(pdf({{json, true}, {bomb, true}})), json);
    // Once a bomb has used up the limit, no later attachment is inflated.
    EXPECT_EQ(readBack(pdf({{bomb, true}, {json, true}})), "none");
    EXPECT_EQ(readBack(pdf({{bomb, true}, {json}})), json);
}

// Records are counted while the data inflates: more than a drawing one call reads may hold is refused before
// the native reader builds them (4.4 million atoms from a 120 kB file, 1.9 GB), whatever the elements are.
TEST(EmbeddedPdf, AttachmentsHoldAtMostTheRecordsOfOneDrawing)
{
    const QByteArray json = sample(3).toJson();
    for (const QByteArray element : {"{}", "0", "\"{\""}) {
        QByteArray atoms = "{\"format\": \"vorlane\", \"version\": 1, \"atoms\": [" + element;
        for (long i = 0; i < maxDrawingRecords; ++i)
            atoms += "," + element;
        atoms += "]}";
        EXPECT_EQ(readBack(pdf({{atoms, true}})), "none") << element.toStdString();
        EXPECT_EQ(readBack(pdf({{atoms, true}, {json, true}})), "none") << "one budget for all attachments";
        EXPECT_EQ(readBack(pdf({{json, true}, {atoms, true}})), json);
    }
    // Braces inside strings are no records.
    Document braced = sample(3);
    braced.texts[0].text = QString(maxDrawingRecords + 1, u'{');
    EXPECT_EQ(readBack(pdf({{braced.toJson(), true}})), braced.toJson());
}

// Every entry is resolved from one index of the file's objects, found in one pass: entries that name missing
// objects, or objects whose stream runs to the end of the file, cost no search of the whole file each.
TEST(EmbeddedPdf, ResolvesManyEntriesFromOnePass)
{
    const QByteArray json = sample(3).toJson();
    QByteArray missing;
    for (int i = 0; i < 20000; ++i)
        missing += "/EF << /F " + QByteArray::number(100000 + i) + " 0 R >>\n";
    EXPECT_EQ(readBack(pdf({{json, true}}, missing)), json);
    QByteArray open;
    for (int i = 0; i < 20000; ++i)
        open += QByteArray::number(100000 + i) + " 0 obj\n/EF << /F " + QByteArray::number(100000 + i) +
                " 0 R >>\nstream\n";
    EXPECT_EQ(readBack(pdf({{"not a drawing"}, {json, true}}, open)), json)
        << "the streams that run on to the first endstream are tried, each once, within the budget of stored "
           "data";
}

// Each kind of picture says what it lacks; a text that is found but is no drawing says why it is none.
TEST(Embedded, FailuresSayWhy)
{
    const QByteArray other = "{\"format\": \"other\"}";
    const QByteArray bad = sample(2).toJson().replace("\"b\": 1", "\"b\": 0");
    const std::pair<QByteArray, std::string> cases[] = {
        {png(nullptr), "the PNG has no \"vorlane\" text entry"},
        {png(&other),
         "the drawing in the PNG's \"vorlane\" text entry is not a .vorl document: \"format\" is "
         "not \"vorlane\""},
        {pdf({}), "the PDF has no attachment that holds a drawing"},
        {pdf({{"not a drawing"}, {bad, true}}),
         "the drawing in the PDF's attachment is not a .vorl document: not JSON: illegal value at offset 1"},
        {svgWith("<g/>"),
         "no drawing is embedded: not a PNG or PDF, and no SVG \"vorlane\" metadata element"},
        {svgWith(metadata(bad)),
         "the drawing in the SVG metadata is not a .vorl document: bond 0 joins atom 0 to "
         "itself"},
    };
    for (const auto& [bytes, reason] : cases)
        EXPECT_EQ(Document::fromEmbedded(bytes).reason(), reason);
}

// A drawing whose one atom holds values nested in an unknown member: more than one drawing holds.
QByteArray nestedPastTheBudget()
{
    QByteArray json = "{\"format\": \"vorlane\", \"version\": 1, \"atoms\": [{\"p\": [[1]";
    for (long i = 0; i < maxDrawingRecords / 2; ++i)
        json += ",[1]";
    return json + "]}]}";
}

// A picture that holds a drawing past a budget says which budget it met, never that it holds no drawing:
// records are counted at any depth while the data inflates, and the bytes inflated or stored.
TEST(Embedded, RefusalsNameTheBudget)
{
    const QByteArray nested = nestedPastTheBudget();
    const QByteArray bomb((qsizetype(64) << 20) + 1, ' ');
    const std::string records = "past the budget of one call: more than 4000000 records";
    const std::string inflated = "past the budget of one call: more than 67108864 inflated bytes";
    const std::pair<QByteArray, std::string> cases[] = {
        {pngWith(compressedEntry(nested)), records},
        {pdf({{nested, true}}), records},
        {pdf({{nested}}), records},
        {pdf({{bomb, true}}), inflated},
        {pdf({{bomb, true}, {sample(2).toJson(), true}}), inflated},
        {pdf({{bomb}}), "past the budget of one call: more than 67108864 stored bytes"},
        {pngWith(chunk("tEXt", QByteArray("vorlane\0", 8) + bomb)),
         "past the budget of one call: more than 67108864 stored bytes"},
    };
    for (const auto& [bytes, reason] : cases)
        EXPECT_EQ(Document::fromEmbedded(bytes).reason(), reason);
    const QByteArray svg = svgWith(metadata(nested));
    EXPECT_EQ(Document::fromEmbedded(svg).reason(),
              "the drawing in the SVG metadata is not a .vorl document: past the budget of one call: " +
                  std::to_string(maxDrawingRecords + 7) + " records, at most 4000000");
}

TEST(EmbeddedPdf, StopsAtEveryTruncation)
{
    // Cut anywhere, the reader neither crashes nor reads past the end; once the drawing's stream is whole
    // again it is found.
    const QByteArray json = sample(3).toJson();
    const QByteArray whole = pdf({{"not a drawing"}, {json, true}});
    const qsizetype needed = whole.lastIndexOf("endstream") + 9;
    for (qsizetype n = 0; n <= whole.size(); ++n)
        EXPECT_EQ(readBack(whole.left(n)), n >= needed ? json : QByteArray("none")) << n;
}

} // namespace
