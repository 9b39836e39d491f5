#include "render/paint_cost.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <climits>
#include <cmath>

class PaintCostEngine : public QPaintEngine {
public:
    explicit PaintCostEngine(QSizeF size)
        : QPaintEngine(QPaintEngine::AllFeatures), device_(QPointF(0, 0), size)
    {
    }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawPath(const QPainterPath& path) override
    {
        const QTransform t = painter()->combinedTransform();
        const int n = path.elementCount();
        double length = 0;
        double fill = 0;
        QPolygonF outline;
        for (int i = 0; i <= n; ++i) {
            if (i == n || path.elementAt(i).isMoveTo()) {
                fill += outlineFill(outline);
                outline.clear();
            }
            if (i == n)
                break;
            const QPointF p = t.map(QPointF(path.elementAt(i)));
            if (!outline.isEmpty())
                length += distance(outline.back(), p);
            outline << p;
        }
        add(n, length, t.mapRect(path.controlPointRect()), fill);
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        const QTransform t = painter()->combinedTransform();
        const QPolygonF polygon = t.map(QPolygonF(QList<QPointF>(points, points + count)));
        double length = 0;
        for (int i = 1; i < count; ++i)
            length += distance(polygon[i - 1], polygon[i]);
        add(count, length, polygon.boundingRect(), mode != PolylineMode ? outlineFill(polygon) : 0);
    }
    void drawLines(const QLineF* lines, int count) override
    {
        const QTransform t = painter()->combinedTransform();
        for (int i = 0; i < count; ++i) {
            const QLineF line = t.map(lines[i]);
            add(2, line.length(), QRectF(line.p1(), line.p2()).normalized(), 0);
        }
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            QPainterPath path;
            path.addRect(rects[i]);
            drawPath(path);
        }
    }
    void drawEllipse(const QRectF& rect) override
    {
        QPainterPath path;
        path.addEllipse(rect);
        drawPath(path);
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override { drawRects(&r, 1); }

    PaintCost cost;

private:
    static double distance(QPointF a, QPointF b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); }

    // The cost of filling one outline (device points, curves by their control points): the pixels of its box
    // on the device, weighed by its points, since an antialiased fill works along every edge of every row;
    // and for every row the square of the edges across it beyond a few, which the raster engine files in one
    // sorted list.
    double outlineFill(const QPolygonF& outline) const
    {
        constexpr double pointsPerPixelCost = 25;
        constexpr double crossingCost = 0.4;
        constexpr double fewCrossings = 16; // as a glyph has, within the cost of its pixels
        const QRectF inside = outline.boundingRect().intersected(device_);
        if (inside.isEmpty())
            return 0;
        double crossings = 0;
        for (qsizetype i = 0; i < outline.size(); ++i) {
            const double a = std::clamp(outline[i].y(), inside.top(), inside.bottom());
            const double b = std::clamp(outline[(i + 1) % outline.size()].y(), inside.top(), inside.bottom());
            crossings += std::abs(b - a);
        }
        const double rows = std::max(inside.height(), 1.0);
        const double beyondFew = std::max(std::min(crossings / rows, inside.width() + 1) - fewCrossings, 0.0);
        return inside.width() * inside.height() * (1 + outline.size() / pointsPerPixelCost) +
               crossingCost * rows * beyondFew * beyondFew;
    }

    // One primitive of that many points: its stroke of that length within that box, and its fill's cost when
    // the brush fills it.
    void add(long points, double length, const QRectF& box, double fill)
    {
        cost.outlinePoints += points;
        const QPen& pen = painter()->pen();
        if (pen.style() != Qt::NoPen) {
            const QTransform t = painter()->combinedTransform();
            const double scale = std::sqrt(std::abs(t.determinant()));
            const double width = pen.isCosmetic() ? std::max(pen.widthF(), 1.0) : pen.widthF() * scale;
            // A stroke that misses the device costs nothing to fill.
            if (box.adjusted(-width, -width, width, width).intersects(device_))
                cost.pixels += length * (width + 1);
        }
        const QBrush& brush = painter()->brush();
        if (brush.style() == Qt::NoBrush)
            return;
        cost.pixels += fill;
        // Qt shares a translucent fill of many rows out among threads, which costs as much as filling this
        // many pixels, however few it covers.
        constexpr double sharedRows = 16;
        constexpr double sharedFillCost = 20000;
        const bool translucent = brush.color().alpha() < 255 || painter()->opacity() < 1;
        if (translucent && box.intersected(device_).height() >= sharedRows)
            cost.pixels += sharedFillCost;
    }

    QRectF device_;
};

PaintCostDevice::PaintCostDevice(QSizeF size) : size_(size), engine_(std::make_unique<PaintCostEngine>(size))
{
}

PaintCostDevice::~PaintCostDevice() = default;

QPaintEngine* PaintCostDevice::paintEngine() const
{
    return engine_.get();
}

PaintCost PaintCostDevice::cost() const
{
    return engine_->cost;
}

int PaintCostDevice::metric(PaintDeviceMetric metric) const
{
    const auto held = [](double v) { return int(std::clamp(std::ceil(v), 1.0, double(INT_MAX))); };
    switch (metric) {
    case PdmWidth:
        return held(size_.width());
    case PdmHeight:
        return held(size_.height());
    case PdmWidthMM:
        return held(size_.width() * 25.4 / 72);
    case PdmHeightMM:
        return held(size_.height() * 25.4 / 72);
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 72;
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    default:
        return 0;
    }
}
