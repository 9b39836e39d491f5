#pragma once

// Round-trip properties of the CDX codec, checked by its fuzz drivers and by the test that replays their
// findings.

#include "chem/cdx_codec.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <algorithm>

namespace cdxcheck {

// Object nesting the codec accepts, the document included.
constexpr int maxDepth = 128;

inline bool wellFormed(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// The bytes the codec writes back for CDX it reads: the current header (ten zero bytes) with the document's
// tag and id, the items up to the document's end with each length in its shortest form, and a closing end
// marker. Empty when the bytes hold no whole document; `depth` receives the deepest object nesting.
inline QByteArray canonicalCdx(const QByteArray& cdx, int& depth)
{
    depth = 1;
    if (cdx.size() < 28 || !cdx.startsWith("VjCD0100") || cdx.mid(8, 4) != QByteArray("\x04\x03\x02\x01", 4))
        return {};
    const auto get16 = [&](qsizetype at) { return quint32(uchar(cdx[at]) | uchar(cdx[at + 1]) << 8); };
    const auto put = [](QByteArray& out, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char(v >> (8 * i) & 0xFF));
    };
    QByteArray out = cdx.left(12) + QByteArray(10, '\0');
    out += cdx.mid(22, 2) == QByteArray("\x00\x80", 2) ? cdx.mid(22, 6) : QByteArray("\x00\x80\0\0\0\0", 6);
    qsizetype at = 28;
    for (int open = 1; open > 0;) {
        if (at + 2 > cdx.size())
            return {};
        const quint32 tag = get16(at);
        if (tag == 0 || tag & 0x8000) {
            const int size = tag ? 6 : 2;
            if (at + size > cdx.size())
                return {};
            out += cdx.mid(at, size);
            at += size;
            open += tag ? 1 : -1;
            depth = std::max(depth, open);
            continue;
        }
        if (at + 4 > cdx.size())
            return {};
        qint64 length = get16(at + 2);
        qsizetype data = at + 4;
        if (length == 0xFFFF) {
            if (at + 8 > cdx.size())
                return {};
            length = get16(at + 4) | qint64(get16(at + 6)) << 16;
            data = at + 8;
        }
        if (length > cdx.size() - data)
            return {};
        put(out, tag, 2);
        if (length < 0xFFFF) {
            put(out, quint32(length), 2);
        } else {
            put(out, 0xFFFF, 2);
            put(out, quint32(length), 4);
        }
        out += cdx.mid(data, length);
        at = data + length;
    }
    return out + QByteArray(2, '\0');
}

// CDX that holds a whole document within the nesting limit converts to well-formed CDXML that converts back
// to the same document; anything else converts to nothing.
inline bool cdxRoundTripHolds(const QByteArray& cdx)
{
    int depth = 0;
    const QByteArray canonical = canonicalCdx(cdx, depth);
    const QByteArray xml = chem::cdxToCdxml(cdx).value_or(QByteArray());
    if (canonical.isEmpty() || depth > maxDepth)
        return xml.isEmpty();
    return !xml.isEmpty() && wellFormed(xml) && chem::cdxmlToCdx(xml) == canonical;
}

// CDXML that converts to CDX converts back to well-formed CDXML that gives the same CDX again.
inline bool cdxmlRoundTripHolds(const QByteArray& cdxml)
{
    const QByteArray cdx = chem::cdxmlToCdx(cdxml).value_or(QByteArray());
    if (cdx.isEmpty())
        return true;
    const QByteArray xml = chem::cdxToCdxml(cdx).value_or(QByteArray());
    return !xml.isEmpty() && wellFormed(xml) && chem::cdxmlToCdx(xml) == cdx;
}

} // namespace cdxcheck
