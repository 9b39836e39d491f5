#include "document/budget.h"
#include "document/document.h"

#include <QByteArrayView>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace {

// What the attachments of a PDF, or the text entries of a PNG, may hand to the native reader, all of them
// together: at most maxEmbeddedBytes of inflated data, as much again of data stored as it is (the spans of
// many entries may overlap), and no more records than a drawing one call reads may hold. Counted while
// inflating, before the reader builds anything.
struct AttachmentBudget {
    qsizetype inflated = maxEmbeddedBytes;
    qsizetype stored = maxEmbeddedBytes;
    long records = maxDrawingRecords;
    // The first of these budgets that a piece of data passed.
    std::optional<Failure> refusal;
};

// Takes a piece of one attachment's data, whose records so far count holds, from bytes (what names them) and
// the records of the budget; false, leaving none of what it passes, when it passes either.
bool charge(AttachmentBudget& budget, qsizetype& bytes, const char* what, RecordCount& count,
            const char* data, qsizetype size)
{
    const auto refuse = [&budget](const char* counted, long limit) {
        if (!budget.refusal)
            budget.refusal = pastBudget(counted, 0, limit);
        return false;
    };
    if (size > bytes) {
        bytes = 0;
        return refuse(what, long(maxEmbeddedBytes));
    }
    const long before = count.records();
    count.add(data, size);
    const long records = count.records() - before;
    if (records > budget.records) {
        budget.records = 0;
        return refuse("records", maxDrawingRecords);
    }
    bytes -= size;
    budget.records -= records;
    return true;
}

// Data stored as it is, taken from the budget; empty when it passes the budget.
QByteArray stored(const QByteArray& data, AttachmentBudget& budget)
{
    RecordCount count;
    return charge(budget, budget.stored, "stored bytes", count, data.constData(), data.size()) ? data
                                                                                               : QByteArray();
}

// The drawing of a native text found in a picture; a failure says where the text was.
Result<Document> embeddedDrawing(const QByteArray& json, const char* where)
{
    Result<Document> doc = Document::fromJson(json);
    if (!doc)
        return Failure{std::string("the drawing in ") + where + " is not a .vorl document: " + doc.reason()};
    return doc;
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
    RecordCount count;
    char piece[1 << 16];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(piece);
        stream.avail_out = sizeof piece;
        status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof piece - stream.avail_out);
        if (!charge(budget, budget.inflated, "inflated bytes", count, piece, produced)) {
            status = Z_BUF_ERROR;
            break;
        }
        out.append(piece, produced);
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

// The text of a PNG text chunk (tEXt, zTXt or iTXt) of that type whose keyword is key, inflated within the
// budget, as the PNG library reads it but without its limit on compressed text; empty for another chunk, or
// one that does not decode.
QString chunkText(QByteArrayView type, const QByteArray& data, QByteArrayView key, AttachmentBudget& budget)
{
    // Where the field after the one that starts at from begins, past its terminating zero.
    const auto next = [&data](qsizetype from) {
        const qsizetype end = data.indexOf('\0', from);
        return end < 0 ? data.size() + 1 : end + 1;
    };
    const auto rest = [&data](qsizetype from) {
        return QByteArray::fromRawData(data.constData() + from, data.size() - from);
    };
    const qsizetype text = next(0);
    if (text > data.size() || QByteArrayView(data).first(text - 1) != key)
        return {};
    if (type == "tEXt")
        return QString::fromLatin1(stored(rest(text), budget));
    if (type == "zTXt")
        return text < data.size() && data[text] == 0 ? QString::fromLatin1(inflated(rest(text + 1), budget))
                                                     : QString();
    if (type != "iTXt" || text + 2 > data.size())
        return {};
    // A compression flag and method, then a language tag and a translated keyword, each ended by a zero.
    const bool compressed = data[text] != 0;
    const qsizetype start = next(next(text + 2));
    if (start > data.size() || (compressed && data[text + 1] != 0))
        return {};
    return QString::fromUtf8(compressed ? inflated(rest(start), budget) : stored(rest(start), budget));
}

// The native text of a PNG's first "vorlane" text entry, read from its chunks up to IEND. A chunk whose CRC
// does not hold is damaged and passed over, as the PNG library passes over damaged ancillary chunks; the
// chunks stop at one whose stated length runs past the end of the bytes.
Result<Document> fromPng(const QByteArray& bytes)
{
    AttachmentBudget budget;
    const qsizetype longestChunk = std::numeric_limits<qint32>::max();
    qsizetype p = bytes.startsWith("\x89PNG\r\n\x1a\n") ? 8 : bytes.size();
    while (p + 12 <= bytes.size()) {
        const qsizetype length = qFromBigEndian<quint32>(bytes.constData() + p);
        if (length > longestChunk || length > bytes.size() - p - 12)
            break;
        const char* const type = bytes.constData() + p + 4;
        const quint32 crc = qFromBigEndian<quint32>(type + 4 + length);
        p += 12 + length;
        if (QByteArrayView(type, 4) == "IEND")
            break;
        if (quint32(crc32(0, reinterpret_cast<const Bytef*>(type), uInt(4 + length))) != crc)
            continue;
        const QString text =
            chunkText(QByteArrayView(type, 4), QByteArray::fromRawData(type + 4, length), "vorlane", budget);
        if (!text.isEmpty())
            return embeddedDrawing(text.toUtf8(), "the PNG's \"vorlane\" text entry");
    }
    if (budget.refusal)
        return *budget.refusal;
    return Failure{"the PNG has no \"vorlane\" text entry"};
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
        const QByteArray data = span->flate ? inflated(raw, budget) : stored(raw, budget);
        if (data.isEmpty())
            continue;
        Result<Document> doc = embeddedDrawing(data, "the PDF's attachment");
        if (doc)
            return doc;
        if (!first)
            first = doc.failure();
    }
    if (!first && budget.refusal)
        return *budget.refusal;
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
