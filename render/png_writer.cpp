#include "render/png_writer.h"

#include <QImage>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace {

// Texts shorter than this are stored uncompressed.
constexpr qsizetype shortestCompressedText = 40;
// PNG keywords are at most 79 Latin-1 characters.
constexpr qsizetype longestKeyword = 79;

void appendUint32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    appendUint32(out, quint32(data.size()));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    appendUint32(out, quint32(crc32(0, reinterpret_cast<const Bytef*>(out.constData() + start),
                                    uInt(out.size() - start))));
}

// The zlib stream of data at the given level and strategy; empty when it cannot be made.
QByteArray deflated(const char* data, qsizetype size, int level, int strategy = Z_DEFAULT_STRATEGY)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, 15, 8, strategy) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&stream, uLong(size))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = uInt(size);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

QByteArray deflated(const QByteArray& data)
{
    return deflated(data.constData(), data.size(), Z_BEST_SPEED);
}

bool isLatin1(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

QByteArray textChunk(const QString& key, const QString& text, const char*& type)
{
    QByteArray data = key.left(longestKeyword).toLatin1();
    data.append('\0');
    if (!isLatin1(text)) {
        // International text: compressed, no language tag, no translated keyword.
        type = "iTXt";
        data.append('\1').append('\0').append('\0').append('\0');
        data.append(deflated(text.toUtf8()));
    } else if (text.size() < shortestCompressedText) {
        type = "tEXt";
        data.append(text.toLatin1());
    } else {
        type = "zTXt";
        data.append('\0');
        data.append(deflated(text.toLatin1()));
    }
    return data;
}

} // namespace

QByteArray encodePng(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const qsizetype rowBytes = qsizetype(rgba.width()) * 4;
    if (rgba.isNull() || (rowBytes + 1) * qsizetype(rgba.height()) > std::numeric_limits<int>::max())
        return {};

    // Runs of blank pixels dominate: run-length matching deflates them as well as a full search, much faster.
    QByteArray rows((rowBytes + 1) * rgba.height(), Qt::Uninitialized);
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* line = rgba.constScanLine(y);
        char* row = rows.data() + y * (rowBytes + 1);
        row[0] = '\1'; // each byte less the byte of the pixel to its left
        for (qsizetype i = 0; i < rowBytes; ++i)
            row[1 + i] = char(i < 4 ? line[i] : line[i] - line[i - 4]);
    }
    const QByteArray pixels = deflated(rows.constData(), rows.size(), Z_BEST_SPEED, Z_RLE);
    if (pixels.isEmpty())
        return {};

    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendUint32(header, quint32(rgba.width()));
    appendUint32(header, quint32(rgba.height()));
    header.append('\x08').append('\x06').append('\0').append('\0').append('\0'); // 8-bit RGBA, not interlaced
    appendChunk(out, "IHDR", header);
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        QByteArray resolution;
        appendUint32(resolution, quint32(image.dotsPerMeterX()));
        appendUint32(resolution, quint32(image.dotsPerMeterY()));
        resolution.append('\1'); // per metre
        appendChunk(out, "pHYs", resolution);
    }
    for (const QString& key : image.textKeys()) {
        const char* type = nullptr;
        const QByteArray data = textChunk(key, image.text(key), type);
        appendChunk(out, type, data);
    }
    appendChunk(out, "IDAT", pixels);
    appendChunk(out, "IEND", {});
    return out;
}
