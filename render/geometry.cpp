/*
 * Turns arrows, boxes and free texts into painter paths. arrowPath outlines box, rounded box and
 * ellipse kinds directly and otherwise follows the points of arrowPolyline, which samples a bent
 * arrow along its arc. drawArrowHead fills a head polygon in the pen's colour. textPath joins the
 * per-line paths of textLinePaths, which splits each line into spaces, tab stops, runs of text and
 * digit runs set as lowered subscripts, shaping every piece through a TextShapes store that a
 * caller may share.
 */
#include "render/geometry.h"

#include "document/document.h"
#include "render/drawing_style.h"
#include "render/text_painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <QStringList>

#include <cmath>

namespace {

constexpr double shortestArcChord = 1e-6;
constexpr double flattestArc = 1e-9;
// Wanted length of one arc segment, in drawing units.
constexpr double arcSegmentLength = 1.5;
constexpr int fewestArcSegments = 8;
constexpr double roundedBoxRadius = 5.04;
constexpr double headLength = 6;
constexpr double headHalfWidth = 2.2;
// The notch lies inside the base (4.8 behind the tip against 6), so the full head's back is cut
// in.
constexpr double headNotch = 4.8;
constexpr double shortestHeadDirection = 1e-9;
constexpr double subscriptFactor = 0.7;
constexpr double subscriptDrop = 0.35;
constexpr int spacesPerTab = 8;
// With tabs 48 wide, an x of 47.9999999 counts as on the stop at 48 and moves on to 96.
constexpr double tabStopTolerance = 1e-6;

bool isDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return u >= '0' && u <= '9';
    return c.category() == QChar::Number_DecimalDigit;
}

bool isLetter(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    return c.isLetter();
}

// A digit that follows a letter or a closing bracket starts a subscript.
bool startsSubscript(const QString& line, int i)
{
    // The first character never starts a subscript. In "CH3" and "(CH3)2" both digit runs do; in
    // "2H" nothing does.
    if (i == 0 || !isDigit(line[i]))
        return false;
    const QChar before = line[i - 1];
    return isLetter(before) || before == u')' || before == u']';
}

} // namespace

QPainterPath arrowPath(const Arrow& arrow)
{
    QPainterPath path;
    // Kinds at or after Box are shapes. Normalizing gives the same rectangle when the end lies
    // above or left of the start. Any such kind other than Box and RoundedBox is drawn as an
    // ellipse.
    if (arrow.kind >= ArrowKind::Box) {
        const QPointF size = arrow.end - arrow.start;
        const QRectF rect = QRectF(arrow.start, QSizeF(size.x(), size.y())).normalized();
        if (arrow.kind == ArrowKind::Box)
            path.addRect(rect);
        else if (arrow.kind == ArrowKind::RoundedBox)
            path.addRoundedRect(rect, roundedBoxRadius, roundedBoxRadius, Qt::AbsoluteSize);
        else
            path.addEllipse(rect);
        return path;
    }
    // arrowPolyline returns at least two points, so front() is always valid.
    const std::vector<QPointF> points = arrowPolyline(arrow);
    path.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    return path;
}

std::vector<QPointF> arrowPolyline(const Arrow& arrow)
{
    const QPointF chord = arrow.end - arrow.start;
    const double c = std::hypot(chord.x(), chord.y());
    const double bend = std::abs(arrow.bend);
    // A bend this small against its chord is far below a pixel of any picture that holds the chord.
    if (bend <= flattestArc * c || c < shortestArcChord)
        return {arrow.start, arrow.end};

    // The arc is measured from the chord: each point is its distance along the chord from the middle and its
    // height above it, both exact to the digits of the chord and the bend, however large the radius. The arc
    // spans twice the angle whose tangent is the bend over the half chord.
    const double a = c / 2;
    const QPointF u = chord / c;
    const QPointF v = (arrow.bend > 0 ? 1 : -1) * QPointF(u.y(), -u.x());
    const QPointF mid = (arrow.start + arrow.end) / 2;
    // Radius from half chord and bend: half chord 10 with bend 10 gives (100 + 100) / 20 = 10 and
    // halfAngle π/2, a semicircle.
    const double radius = (a * a + bend * bend) / (2 * bend);
    const double halfAngle = 2 * std::atan2(bend, a);

    // Arc length over segment length: the semicircle above is 31.4 long, wanted 20.9, so 20
    // segments. Never fewer than 8, never more than mostSamples.
    const double wanted = radius * 2 * halfAngle / arcSegmentLength;
    int n = fewestArcSegments;
    if (wanted > fewestArcSegments)
        n = wanted < mostSamples ? int(wanted) : mostSamples;
    std::vector<QPointF> points;
    points.reserve(n + 1);
    for (int i = 0; i <= n; ++i) {
        // phi runs from halfAngle at the start to -halfAngle at the end. The height uses 2
        // sin²(phi/2) rather than 1 - cos(phi), which would lose every digit when the radius is
        // huge.
        const double phi = halfAngle * (1 - 2.0 * i / n);
        const double s = std::sin(phi / 2);
        points.push_back(mid - radius * std::sin(phi) * u + (bend - 2 * radius * s * s) * v);
    }
    // The ends are set exactly, so rounding never moves them off the arrow's points.
    points.front() = arrow.start;
    points.back() = arrow.end;
    return points;
}

void drawArrowHead(QPainter& painter, int side, QPointF tip, QPointF direction)
{
    const double length = std::hypot(direction.x(), direction.y());
    // A direction too short to normalize falls back to +x.
    const QPointF u = length > shortestHeadDirection ? direction / length : QPointF(1, 0);
    const QPointF q(-u.y(), u.x());
    const QPointF base = tip - headLength * u;
    const QPointF notch = tip - headNotch * u;

    QPolygonF polygon;
    if (side == 0)
        polygon << tip << base + headHalfWidth * q << notch << base - headHalfWidth * q;
    else if (side > 0)
        polygon << tip << base + headHalfWidth * q << notch;
    else
        polygon << tip << notch << base - headHalfWidth * q;

    // The brush is reset afterwards so that later shapes on this painter are not filled.
    painter.setBrush(QBrush(painter.pen().color()));
    painter.drawPolygon(polygon, Qt::OddEvenFill);
    painter.setBrush(Qt::NoBrush);
}

QPainterPath textPath(const Text& text, const DrawingStyle& style, TextShapes& shapes)
{
    QPainterPath path;
    for (const QPainterPath& line : textLinePaths(text, style, shapes))
        path.addPath(line);
    return path;
}

QPainterPath textPath(const Text& text, const DrawingStyle& style)
{
    // A store made for this call alone.
    TextShapes shapes;
    return textPath(text, style, shapes);
}

std::vector<QPainterPath> textLinePaths(const Text& text, const DrawingStyle& style, TextShapes& shapes)
{
    const QFont mainFont = labelFont(style, text.scale);
    const QFont subFont = labelFont(style, text.scale * subscriptFactor);
    const QFontMetricsF mainMetrics(mainFont);
    const double spaceWidth = mainMetrics.horizontalAdvance(QChar(u' '));
    const double tabWidth = spacesPerTab * spaceWidth;
    const double drop = subscriptDrop * mainMetrics.capHeight();

    // Empty lines keep their row, so the lines below them keep their baselines and paths[row]
    // matches lines[row].
    const QStringList lines = text.text.split(u'\n', Qt::KeepEmptyParts);
    std::vector<QPainterPath> paths(lines.size());
    for (int row = 0; row < lines.size(); ++row) {
        QPainterPath& path = paths[row];
        const QString& line = lines[row];
        const double baseline = text.pos.y() + row * mainMetrics.lineSpacing();
        const int n = line.size();
        double x = 0;
        int i = 0;
        while (i < n) {
            const QChar c = line[i];
            if (c == u' ') {
                x += spaceWidth;
                ++i;
                continue;
            }
            if (c == u'\t') {
                // When a space has no advance, a tab moves nothing.
                if (tabWidth > 0)
                    x = tabWidth * (std::floor(x / tabWidth + tabStopTolerance) + 1);
                ++i;
                continue;
            }
            const bool subscript = startsSubscript(line, i);
            int end = i + 1;
            if (subscript) {
                while (end < n && isDigit(line[end]))
                    ++end;
            } else {
                // A run stops before a space, a tab or a subscript start, so "CH3" is set as "CH"
                // and then "3".
                while (end < n && line[end] != u' ' && line[end] != u'\t' && !startsSubscript(line, end))
                    ++end;
            }
            const QString piece = line.mid(i, end - i);
            if (subscript) {
                // A subscript uses the 0.7 font, dropped by 0.35 of the main font's cap height.
                path.addPath(shapes.path(piece, subFont, QPointF(text.pos.x() + x, baseline + drop)));
                x += shapes.advance(piece, subFont);
            } else {
                path.addPath(shapes.path(piece, mainFont, QPointF(text.pos.x() + x, baseline)));
                x += shapes.advance(piece, mainFont);
            }
            i = end;
        }
    }
    return paths;
}
