#pragma once

#include <QPainterPath>
#include <QString>

#include <unordered_map>

class QBrush;
class QFont;
class QPainter;

// The outlines and advances of the texts that one paint shapes, each made once: a drawing repeats its label
// texts, and shaping a text loads and outlines its glyphs. A store belongs to one paint and is gone with it.
class TextShapes {
public:
    // Glyph outlines of text in font, its baseline starting at origin.
    QPainterPath path(const QString& text, const QFont& font, QPointF origin);
    // Advance width of text in font, as QFontMetricsF gives it.
    double advance(const QString& text, const QFont& font);

private:
    // A text in the label fonts, which differ only in family, pixel size, weight and slant.
    struct Key {
        QString text;
        QString family;
        int pixelSize;
        int weight;
        bool italic;
        bool operator==(const Key& other) const;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    struct Shape {
        QPainterPath path; // at the origin
        double advance = 0;
        bool hasPath = false;
        bool hasAdvance = false;
    };
    Shape& shape(const QString& text, const QFont& font);
    std::unordered_map<Key, Shape, KeyHash> shapes_;
};

// Fills glyph outlines with brush, a long text in pieces of whole glyphs (a few of them on a raster); leaves
// the painter with no pen and that brush, so that fills in a row change the painter's state once.
void fillOutlines(QPainter& painter, const QPainterPath& outlines, const QBrush& brush);
// Fills the glyph outlines of text, baseline starting at (x, y), in the colour of the painter's pen; leaves
// the pen and brush as they were.
void fillText(QPainter& painter, const QString& text, const QFont& font, double x, double y);
