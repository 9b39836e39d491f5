#include "render/png_writer.h"

#include <QImage>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <string>

namespace {

// Texts shorter than this are stored uncompressed.
constexpr qsizetype shortestCompressedText = 40;
// PNG keywords are at most 79 Latin-1 characters.
constexpr qsizetype longestKeyword = 79;
// The longest chunk data a PNG holds: its length is a 31-bit number.
constexpr qsizetype longestChunk = std::numeric_limits<qint32>::max();
// Pixels are converted to RGBA in strips of about this many bytes, each filtered and deflated in turn: 64 Ki
// pixels, which Qt converts on the calling thread.
constexpr qsizetype stripBytes = qsizetype(1) << 18;

void appendUint32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// Starts a chunk whose data follows; returns where it starts, for endChunk.
qsizetype beginChunk(QByteArray& out, const char* type)
{
    const qsizetype start = out.size();
    appendUint32(out, 0);
    out.append(type, 4);
    return start;
}

// Writes the length and the CRC of the chunk begun at start, whose data is what follows its type; false when
// the data is longer than a chunk holds.
bool endChunk(QByteArray& out, qsizetype start)
{
    const qsizetype length = out.size() - start - 8;
    if (length > longestChunk)
        return false;
    qToBigEndian(quint32(length), out.data() + start);
    uLong crc = crc32(0, nullptr, 0);
    for (qsizetype at = start + 4; at < out.size();) {
        const uInt piece = uInt(std::min<qsizetype>(out.size() - at, std::numeric_limits<uInt>::max()));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(out.constData() + at), piece);
        at += piece;
    }
    appendUint32(out, quint32(crc));
    return true;
}

void appendChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    const qsizetype start = beginChunk(out, type);
    out.append(data);
    endChunk(out, start);
}

// One zlib stream appended to out, its data given in pieces of any size; error() says why it failed.
class Deflater {
public:
    Deflater(QByteArray& out, int level, int strategy) : out_(out)
    {
        status_ = deflateInit2(&stream_, level, Z_DEFLATED, 15, 8, strategy);
        initialised_ = status_ == Z_OK;
    }
    ~Deflater()
    {
        if (initialised_)
            deflateEnd(&stream_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool add(const char* data, qsizetype size) { return run(data, size, Z_NO_FLUSH); }
    // Ends the stream once every piece is given.
    bool finish() { return run(nullptr, 0, Z_FINISH); }
    // zlib's words for the failure.
    std::string error() const
    {
        const std::string words = stream_.msg ? stream_.msg : zError(status_);
        return words.empty() ? "zlib error " + std::to_string(status_) : words;
    }

private:
    bool run(const char* data, qsizetype size, int flush)
    {
        if (status_ != Z_OK)
            return false;
        char piece[1 << 16];
        do {
            const uInt in = uInt(std::min<qsizetype>(size, std::numeric_limits<uInt>::max()));
            stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
            stream_.avail_in = in;
            do {
                stream_.next_out = reinterpret_cast<Bytef*>(piece);
                stream_.avail_out = sizeof piece;
                const int status = deflate(&stream_, size > qsizetype(in) ? Z_NO_FLUSH : flush);
                // Z_BUF_ERROR only says that no progress was possible, which the loops rule out.
                if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                    status_ = status;
                    return false;
                }
                out_.append(piece, qsizetype(sizeof piece - stream_.avail_out));
                if (status == Z_STREAM_END)
                    return true;
            } while (stream_.avail_out == 0);
            data += in;
            size -= in;
        } while (size > 0);
        return true;
    }

    QByteArray& out_;
    z_stream stream_{};
    int status_ = Z_OK;
    bool initialised_ = false;
};

bool isLatin1(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// Appends the text entry as a chunk: tEXt, zTXt or, beyond Latin-1, iTXt. Returns why it cannot, or nothing.
std::string appendText(QByteArray& out, const QString& key, const QString& text)
{
    const bool latin1 = isLatin1(text);
    const bool compressed = !latin1 || text.size() >= shortestCompressedText;
    const qsizetype start = beginChunk(out, !latin1 ? "iTXt" : compressed ? "zTXt" : "tEXt");
    out.append(key.left(longestKeyword).toLatin1());
    out.append('\0');
    if (!latin1) {
        // International text: compressed, no language tag, no translated keyword.
        out.append('\1').append('\0').append('\0').append('\0');
    } else if (compressed) {
        out.append('\0');
    }
    std::string fault;
    if (compressed) {
        const QByteArray bytes = latin1 ? text.toLatin1() : text.toUtf8();
        Deflater deflater(out, Z_BEST_SPEED, Z_DEFAULT_STRATEGY);
        if (!deflater.add(bytes.constData(), bytes.size()) || !deflater.finish())
            fault = deflater.error();
    } else {
        out.append(text.toLatin1());
    }
    if (fault.empty() && !endChunk(out, start))
        fault = "it is longer than the 2 GiB a PNG chunk holds";
    return fault.empty() ? fault : "cannot write the text entry \"" + key.toStdString() + "\": " + fault;
}

// Appends the pixels as one IDAT chunk: 8-bit RGBA rows, each filtered by its left neighbour. Returns why it
// cannot, or nothing.
std::string appendPixels(QByteArray& out, const QImage& image)
{
    const qsizetype rowBytes = qsizetype(image.width()) * 4;
    const int stripRows = int(std::clamp<qsizetype>(stripBytes / rowBytes, 1, image.height()));
    const qsizetype start = beginChunk(out, "IDAT");
    // Runs of blank pixels dominate: run-length matching deflates them as well as a full search, much faster.
    Deflater deflater(out, Z_BEST_SPEED, Z_RLE);
    QByteArray row(rowBytes + 1, Qt::Uninitialized);
    row[0] = '\1'; // each byte less the byte of the pixel to its left
    for (int top = 0; top < image.height(); top += stripRows) {
        // A strip of the image's rows converted as the whole image would be: the image is not copied.
        const int rows = std::min(stripRows, image.height() - top);
        QImage strip(image.constScanLine(top), image.width(), rows, image.bytesPerLine(), image.format());
        if (image.colorCount() > 0)
            strip.setColorTable(image.colorTable());
        const QImage rgba = strip.convertToFormat(QImage::Format_RGBA8888);
        if (rgba.isNull())
            return "cannot allocate a strip of " + std::to_string(rows) + " rows of pixels";
        for (int y = 0; y < rows; ++y) {
            const uchar* line = rgba.constScanLine(y);
            char* filtered = row.data() + 1;
            std::copy_n(line, 4, filtered);
            for (qsizetype i = 4; i < rowBytes; ++i)
                filtered[i] = char(line[i] - line[i - 4]);
            if (!deflater.add(row.constData(), row.size()))
                return "cannot compress the pixels: " + deflater.error();
        }
    }
    if (!deflater.finish())
        return "cannot compress the pixels: " + deflater.error();
    if (!endChunk(out, start))
        return "the compressed pixels are longer than the 2 GiB a PNG chunk holds";
    return {};
}

} // namespace

Result<QByteArray> encodePng(const QImage& image)
{
    if (image.isNull())
        return Failure{"there is no image to encode"};
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendUint32(header, quint32(image.width()));
    appendUint32(header, quint32(image.height()));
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
        if (const std::string fault = appendText(out, key, image.text(key)); !fault.empty())
            return Failure{fault};
    }
    if (const std::string fault = appendPixels(out, image); !fault.empty())
        return Failure{fault};
    appendChunk(out, "IEND", {});
    return out;
}

qsizetype textEntryBytes(const QString& text)
{
    return isLatin1(text) ? text.size() : text.toUtf8().size();
}
