#include "document/budget.h"
#include "document/document.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace {

// What a PDF's attachments may hand to the native reader, all of them together: at most 64 MiB of inflated
// data, some forty times the native text of a 20000-atom drawing, as much again of data stored as it is (the
// spans of many entries may overlap), and no more objects (each record of a native drawing is one) than a
// drawing one call reads may hold. Counted while inflating, before the reader builds anything.
struct AttachmentBudget {
    qsizetype inflated = qsizetype(64) << 20;
    qsizetype stored = qsizetype(64) << 20;
    long objects = maxDrawingRecords + 2; // and the document's and its page's
};

// Takes a piece of attachment data from bytes and the objects of the budget; false, leaving none of what it
// passes, when it passes either.
bool charge(AttachmentBudget& budget, qsizetype& bytes, const char* data, qsizetype size)
{
    if (size > bytes) {
        bytes = 0;
        return false;
    }
    const long objects = long(std::count(data, data + size, '{'));
    if (objects > budget.objects) {
        budget.objects = 0;
        return false;
    }
    bytes -= size;
    budget.objects -= objects;
    return true;
}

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
QByteArray inflated(const QByteArray& data, AttachmentBudget& budget)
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
        if (!charge(budget, budget.inflated, piece, produced)) {
            status = Z_BUF_ERROR;
            break;
        }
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

// Where a PDF's object headers and stream keywords lie, found in one pass over its bytes, so that each
// embedded-file entry is resolved without searching the file again.
class PdfIndex {
public:
    explicit PdfIndex(const QByteArray& bytes)
        : streams_(positions(bytes, "stream")), ends_(positions(bytes, "endstream")),
          flates_(positions(bytes, "/FlateDecode"))
    {
        // The header of object n is the first line feed, n and " 0 obj"; n is the whole run of digits
        // between the line feed and " 0 obj".
        for (qsizetype obj : positions(bytes, " 0 obj")) {
            qsizetype digits = obj;
            while (digits > 0 && bytes[digits - 1] >= '0' && bytes[digits - 1] <= '9')
                --digits;
            if (digits < obj && digits > 0 && bytes[digits - 1] == '\n')
                headers_.try_emplace(bytes.mid(digits, obj - digits), digits - 1);
        }
    }

    // The first line feed, number and " 0 obj", or -1.
    qsizetype header(const QByteArray& number) const
    {
        const auto found = headers_.find(number);
        return found == headers_.end() ? -1 : found->second;
    }
    // The first "stream" at or after from (also the end of an "endstream"), or -1.
    qsizetype stream(qsizetype from) const { return firstFrom(streams_, from); }
    qsizetype endstream(qsizetype from) const { return firstFrom(ends_, from); }
    // Whether "/FlateDecode" lies wholly within [from, to).
    bool flateWithin(qsizetype from, qsizetype to) const
    {
        const qsizetype at = firstFrom(flates_, from);
        return at >= 0 && at + qsizetype(sizeof "/FlateDecode" - 1) <= to;
    }

private:
    static std::vector<qsizetype> positions(const QByteArray& bytes, const char* word)
    {
        std::vector<qsizetype> found;
        for (qsizetype p = bytes.indexOf(word); p >= 0; p = bytes.indexOf(word, p + 1))
            found.push_back(p);
        return found;
    }
    static qsizetype firstFrom(const std::vector<qsizetype>& sorted, qsizetype from)
    {
        const auto at = std::lower_bound(sorted.begin(), sorted.end(), from);
        return at == sorted.end() ? -1 : *at;
    }

    std::vector<qsizetype> streams_, ends_, flates_;
    std::map<QByteArray, qsizetype> headers_;
};

std::optional<StreamSpan> attachmentAt(const QByteArray& bytes, const PdfIndex& index, qsizetype p)
{
    static const QRegularExpression reference(QStringLiteral("^/EF\\s*<<\\s*/F\\s+(\\d+)\\s+0\\s+R"));
    const QRegularExpressionMatch match = reference.match(QString::fromLatin1(bytes.mid(p, 40)));
    if (!match.hasMatch())
        return std::nullopt;
    const qsizetype header = index.header(match.captured(1).toLatin1());
    if (header < 0)
        return std::nullopt;
    const qsizetype keyword = index.stream(header);
    if (keyword < 0)
        return std::nullopt;
    qsizetype start = keyword + 6;
    if (bytes.mid(start, 2) == "\r\n")
        start += 2;
    else if (bytes.mid(start, 1) == "\n")
        start += 1;
    const qsizetype end = index.endstream(start);
    if (end < 0)
        return std::nullopt;
    return StreamSpan{start, end, index.flateWithin(header, keyword)};
}

// The first attachment of a PDF whose content reads as a native document. Each stream is read once, however
// many entries name it, and all of them together stay within one AttachmentBudget.
Result<Document> fromPdf(const QByteArray& bytes)
{
    std::optional<Failure> first;
    AttachmentBudget budget;
    QSet<qsizetype> tried;
    const PdfIndex index(bytes);
    for (qsizetype p = bytes.indexOf("/EF"); p >= 0; p = bytes.indexOf("/EF", p + 3)) {
        const std::optional<StreamSpan> span = attachmentAt(bytes, index, p);
        if (!span || tried.contains(span->start))
            continue;
        tried.insert(span->start);
        const QByteArray raw =
            QByteArray::fromRawData(bytes.constData() + span->start, span->end - span->start);
        const QByteArray data = span->flate ? inflated(raw, budget)
                                : charge(budget, budget.stored, raw.constData(), raw.size()) ? raw
                                                                                             : QByteArray();
        if (data.isEmpty())
            continue;
        Result<Document> doc = embeddedDrawing(data, "the PDF's attachment");
        if (doc)
            return doc;
        if (!first)
            first = doc.failure();
    }
    if (!first && budget.objects == 0)
        return pastBudget("records", 0, maxDrawingRecords);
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
