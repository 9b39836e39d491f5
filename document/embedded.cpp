#include "document/document.h"

#include <QImage>
#include <QRegularExpression>

namespace {

// The native text of a PNG's "vorlane" text entry.
std::optional<Document> fromPng(const QByteArray& bytes)
{
    const QImage image = QImage::fromData(bytes, "PNG");
    return Document::fromJson(image.text("vorlane").toUtf8());
}

// Stream data of the object that an embedded-file entry at p refers to; empty when there is none.
QByteArray attachmentAt(const QByteArray& bytes, qsizetype p)
{
    static const QRegularExpression reference(QStringLiteral("^/EF\\s*<<\\s*/F\\s+(\\d+)\\s+0\\s+R"));
    const QRegularExpressionMatch match = reference.match(QString::fromLatin1(bytes.mid(p, 40)));
    if (!match.hasMatch())
        return {};
    const qsizetype header = bytes.indexOf("\n" + match.captured(1).toLatin1() + " 0 obj");
    if (header < 0)
        return {};
    const qsizetype keyword = bytes.indexOf("stream", header);
    if (keyword < 0)
        return {};
    qsizetype start = keyword + 6;
    if (bytes.mid(start, 2) == "\r\n")
        start += 2;
    else if (bytes.mid(start, 1) == "\n")
        start += 1;
    const qsizetype end = bytes.indexOf("endstream", start);
    if (end < 0)
        return {};
    const QByteArray data = bytes.mid(start, end - start);
    if (!bytes.mid(header, keyword - header).contains("/FlateDecode"))
        return data;
    // qUncompress reads a big-endian size hint from its first four bytes.
    const quint32 hint = quint32(quint64(data.size()) * 16);
    QByteArray framed(4, '\0');
    framed[0] = char(hint >> 24);
    framed[1] = char(hint >> 16);
    framed[2] = char(hint >> 8);
    framed[3] = char(hint);
    return qUncompress(framed + data);
}

// The first attachment of a PDF whose content reads as a native document.
std::optional<Document> fromPdf(const QByteArray& bytes)
{
    for (qsizetype p = bytes.indexOf("/EF"); p >= 0; p = bytes.indexOf("/EF", p + 3)) {
        const QByteArray data = attachmentAt(bytes, p);
        if (data.isEmpty())
            continue;
        if (std::optional<Document> doc = Document::fromJson(data))
            return doc;
    }
    return std::nullopt;
}

// The Base64 native text of the first vorlane metadata element.
std::optional<Document> fromSvg(const QByteArray& bytes)
{
    static const QRegularExpression metadata(
        QStringLiteral("<metadata id=\"vorlane\">([A-Za-z0-9+/=]*)</metadata>"));
    const QRegularExpressionMatch match = metadata.match(QString::fromUtf8(bytes));
    if (!match.hasMatch())
        return std::nullopt;
    return Document::fromJson(QByteArray::fromBase64(match.captured(1).toLatin1()));
}

} // namespace

std::optional<Document> Document::fromEmbedded(const QByteArray& data)
{
    if (data.startsWith("\x89PNG"))
        return fromPng(data);
    if (data.startsWith("%PDF"))
        return fromPdf(data);
    return fromSvg(data);
}
