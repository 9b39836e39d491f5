#pragma once

#include <QBrush>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

#include <memory>
#include <vector>

struct Document;
struct RenderStyle;

// One primitive that reached the paint engine, with the painter state it was drawn in.
struct Recorded {
    enum class Kind { Line, Polygon, Polyline, Path, Ellipse, Rect, Text, Other };
    Kind kind = Kind::Other;
    QLineF line;
    QPolygonF polygon;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    QPainterPath path;
    QRectF rect; // ellipse or rectangle
    QPen pen;
    QBrush brush;
    QTransform transform;
    bool antialiased = false;
};

// A paint device whose engine logs every primitive instead of drawing it.
class RecordingDevice : public QPaintDevice {
public:
    RecordingDevice();
    ~RecordingDevice() override;
    QPaintEngine* paintEngine() const override;
    std::vector<Recorded> items;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<QPaintEngine> engine;
};

// Paints doc onto a fresh recording device and returns what was drawn.
std::vector<Recorded> recordPaint(const Document& doc, const RenderStyle& style);
// Paints doc with the default render style.
std::vector<Recorded> recordPaint(const Document& doc);
// The items of one kind, in drawing order.
std::vector<Recorded> ofKind(const std::vector<Recorded>& items, Recorded::Kind kind);
// Whether two paths have the same elements within tol; glyph outlines sit on a 1/64 grid, hence the default.
bool samePath(const QPainterPath& a, const QPainterPath& b, double tol = 0.02);
