#include "document/document.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <zlib.h>

#include <limits>

namespace {

// The most that a PDF's attachments may inflate to, all together: 64 MiB, some forty times the native text of
// a 20000-atom drawing.
constexpr qsizetype inflateLimit = qsizetype(64) << 20;

// The PNG up to the first chunk whose stated length runs past the end of the bytes: the PNG library would
// allocate that length, up to 2 GiB, before it found the data missing.
QByteArray wholeChunks(const QByteArray& png)
{
    qsizetype p = 8; // past the signature
    while (p + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + p);
        if (length > quint64(png.size() - p - 12))
            break;
        p += 12 + qsizetype(length); // length, type, data and CRC
    }
    return png.left(p);
}

// The drawing of a native text found in a picture; a failure says where the text was.
Result<Document> embeddedDrawing(const QByteArray& json, const char* where)
{
    Result<Document> doc = Document::fromJson(json);
    if (!doc)
        return Failure{std::string("the drawing in ") + where + " is not a .vorl document: " + doc.reason()};
    return doc;
}

// The native text of a PNG's "vorlane" text entry.
Result<Document> fromPng(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(wholeChunks(bytes));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Text entries come before the pixels, so a picture too large to decode still gives its text, though with
    // its runs of white space collapsed; a picture that decodes gives the text exactly.
    const QString header = reader.text("vorlane");
    const QImage image = reader.read();
    const QString text = image.isNull() ? header : image.text("vorlane");
    if (text.isEmpty())
        return Failure{"the PNG has no \"vorlane\" text entry"};
    return embeddedDrawing(text.toUtf8(), "the PNG's \"vorlane\" text entry");
}

// The zlib stream inflated, or empty when it does not decode or would inflate past the budget; what it
// inflated is taken from the budget either way.
QByteArray inflated(const QByteArray& data, qsizetype& budget)
{
    if (data.size() > qsizetype(std::numeric_limits<uInt>::max()))
        return {};
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    QByteArray out;
    char piece[1 << 16];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(piece);
        stream.avail_out = sizeof piece;
        status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof piece - stream.avail_out);
        if (produced > budget) {
            budget = 0;
            status = Z_BUF_ERROR;
            break;
        }
        budget -= produced;
        out.append(piece, produced);
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

// Where the data of the stream object that an embedded-file entry at p refers to lies.
struct StreamSpan {
    qsizetype start = 0;
    qsizetype end = 0;
    bool flate = false;
};

std::optional<StreamSpan> attachmentAt(const QByteArray& bytes, qsizetype p)
{
    static const QRegularExpression reference(QStringLiteral("^/EF\\s*<<\\s*/F\\s+(\\d+)\\s+0\\s+R"));
    const QRegularExpressionMatch match = reference.match(QString::fromLatin1(bytes.mid(p, 40)));
    if (!match.hasMatch())
        return std::nullopt;
    const qsizetype header = bytes.indexOf("\n" + match.captured(1).toLatin1() + " 0 obj");
    if (header < 0)
        return std::nullopt;
    const qsizetype keyword = bytes.indexOf("stream", header);
    if (keyword < 0)
        return std::nullopt;
    qsizetype start = keyword + 6;
    if (bytes.mid(start, 2) == "\r\n")
        start += 2;
    else if (bytes.mid(start, 1) == "\n")
        start += 1;
    const qsizetype end = bytes.indexOf("endstream", start);
    if (end < 0)
        return std::nullopt;
    return StreamSpan{start, end, bytes.mid(header, keyword - header).contains("/FlateDecode")};
}

// The first attachment of a PDF whose content reads as a native document. Each stream is read once, however
// many entries name it, and all of them together inflate to at most inflateLimit bytes.
Result<Document> fromPdf(const QByteArray& bytes)
{
    std::optional<Failure> first;
    qsizetype budget = inflateLimit;
    QSet<qsizetype> tried;
    for (qsizetype p = bytes.indexOf("/EF"); p >= 0; p = bytes.indexOf("/EF", p + 3)) {
        const std::optional<StreamSpan> span = attachmentAt(bytes, p);
        if (!span || tried.contains(span->start))
            continue;
        tried.insert(span->start);
        const QByteArray raw = bytes.mid(span->start, span->end - span->start);
        const QByteArray data = span->flate ? inflated(raw, budget) : raw;
        if (data.isEmpty())
            continue;
        Result<Document> doc = embeddedDrawing(data, "the PDF's attachment");
        if (doc)
            return doc;
        if (!first)
            first = doc.failure();
    }
    return first.value_or(Failure{"the PDF has no attachment that holds a drawing"});
}

// The Base64 native text of the first vorlane metadata element.
Result<Document> fromSvg(const QByteArray& bytes)
{
    static const QRegularExpression metadata(
        QStringLiteral("<metadata id=\"vorlane\">([A-Za-z0-9+/=]*)</metadata>"));
    const QRegularExpressionMatch match = metadata.match(QString::fromUtf8(bytes));
    if (!match.hasMatch())
        return Failure{"no drawing is embedded: not a PNG or PDF, and no SVG \"vorlane\" metadata element"};
    return embeddedDrawing(QByteArray::fromBase64(match.captured(1).toLatin1()), "the SVG metadata");
}

} // namespace

Result<Document> Document::fromEmbedded(const QByteArray& data)
{
    if (data.startsWith("\x89PNG"))
        return fromPng(data);
    if (data.startsWith("%PDF"))
        return fromPdf(data);
    return fromSvg(data);
}
