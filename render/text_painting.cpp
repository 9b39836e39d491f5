#include "render/text_painting.h"

#include <QFontMetricsF>
#include <QPainter>

#include <optional>
#include <unordered_map>

namespace {

// Qt's raster engine fills one path in time growing faster than its number of outlines: a long text is filled
// this many outlines at a time.
constexpr int outlinesPerFill = 256;

// Texts up to this long keep their outlines, up to this many of them per thread.
constexpr qsizetype longestKeptText = 16;
constexpr size_t mostKeptTexts = 4096;

QPainterPath uncachedPath(const QString& text, const QFont& font, QPointF origin)
{
    QPainterPath path;
    path.addText(origin, font, text);
    return path;
}

// The outlines (at the origin) and the advance of a short text in a font never change, and making them loads
// and shapes the glyphs, running the font's hinting program each time: each thread keeps those it made, so
// that labels cost a copy after the first paint.
struct KeptText {
    std::optional<QPainterPath> path;
    std::optional<double> advance;
};

// A text in the label fonts, which differ only in family, pixel size, weight and slant.
struct TextKey {
    QString text;
    QString family;
    int pixelSize;
    int weight;
    bool italic;
    bool operator==(const TextKey& other) const
    {
        return pixelSize == other.pixelSize && weight == other.weight && italic == other.italic &&
               text == other.text && family == other.family;
    }
};

struct TextKeyHash {
    size_t operator()(const TextKey& key) const
    {
        return qHashMulti(0, key.text, key.family, key.pixelSize, key.weight, key.italic);
    }
};

KeptText& keptText(const QString& text, const QFont& font)
{
    thread_local std::unordered_map<TextKey, KeptText, TextKeyHash> kept;
    if (kept.size() >= mostKeptTexts)
        kept.clear();
    return kept[TextKey{text, font.family(), font.pixelSize(), font.weight(), font.italic()}];
}

} // namespace

QPainterPath glyphPath(const QString& text, const QFont& font, QPointF origin)
{
    if (text.size() > longestKeptText)
        return uncachedPath(text, font, origin);
    KeptText& kept = keptText(text, font);
    if (!kept.path)
        kept.path = uncachedPath(text, font, QPointF(0, 0));
    return kept.path->translated(origin);
}

double textAdvance(const QString& text, const QFont& font)
{
    if (text.size() > longestKeptText)
        return QFontMetricsF(font).horizontalAdvance(text);
    KeptText& kept = keptText(text, font);
    if (!kept.advance)
        kept.advance = QFontMetricsF(font).horizontalAdvance(text);
    return *kept.advance;
}

void fillOutlines(QPainter& painter, const QPainterPath& outlines, const QBrush& brush)
{
    // Pen and brush change only when they differ: every change starts a new group in an SVG picture.
    if (painter.pen().style() != Qt::NoPen)
        painter.setPen(Qt::NoPen);
    if (painter.brush() != brush)
        painter.setBrush(brush);
    // A label has too few outlines to need pieces.
    if (outlines.elementCount() <= outlinesPerFill) {
        painter.drawPath(outlines);
        return;
    }
    // A glyph's outlines (a letter and its counters) overlap one another, the next glyph's start apart from
    // them: pieces break only there, so that every glyph is filled whole.
    QPainterPath piece;
    QRectF glyph;
    int count = 0;
    for (int i = 0; i < outlines.elementCount();) {
        QPainterPath outline;
        outline.moveTo(outlines.elementAt(i));
        for (++i; i < outlines.elementCount() && !outlines.elementAt(i).isMoveTo(); ++i) {
            const QPainterPath::Element e = outlines.elementAt(i);
            if (e.isLineTo()) {
                outline.lineTo(e);
            } else if (e.isCurveTo() && i + 2 < outlines.elementCount()) {
                outline.cubicTo(e, outlines.elementAt(i + 1), outlines.elementAt(i + 2));
                i += 2;
            }
        }
        const QRectF box = outline.controlPointRect();
        const bool newGlyph = !glyph.intersects(box);
        if (newGlyph && count >= outlinesPerFill) {
            painter.drawPath(piece);
            piece = QPainterPath();
            count = 0;
        }
        glyph = newGlyph ? box : glyph.united(box);
        piece.addPath(outline);
        ++count;
    }
    painter.drawPath(piece);
}

void fillText(QPainter& painter, const QString& text, const QFont& font, double x, double y)
{
    const QPen pen = painter.pen();
    const QBrush brush = painter.brush();
    fillOutlines(painter, glyphPath(text, font, QPointF(x, y)), QBrush(pen.color()));
    painter.setPen(pen);
    painter.setBrush(brush);
}
