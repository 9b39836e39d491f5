/*
 * Lets tests see what the renderer draws: a QPaintDevice whose engine does not draw but appends
 * each primitive it receives to the device's public items vector, together with the painter's pen,
 * brush, transform and antialiasing at that moment. recordPaint paints a document onto a fresh
 * device and returns that log, and ofKind and samePath filter and compare it. The engine writes
 * through a reference into items, so the painter must be ended before the device goes away.
 */
#include "recording_device.h"

#include "render/painter.h"

#include <QPainter>

#include <cmath>

namespace {

class RecordingEngine : public QPaintEngine {
public:
    explicit RecordingEngine(std::vector<Recorded>& log) : QPaintEngine(QPaintEngine::AllFeatures), log(log)
    {
    }

    // Accepting begin and end lets a QPainter open on the device; state changes need no handling
    // because record reads the state from painter() at each draw.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }

    // Each line becomes its own Line item, so three lines in one call give three entries.
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            record(Recorded::Kind::Line).line = lines[i];
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        // Only PolylineMode counts as an open polyline; the fill rule is winding for WindingMode
        // and odd-even for every other mode.
        Recorded& item = record(mode == PolylineMode ? Recorded::Kind::Polyline : Recorded::Kind::Polygon);
        item.polygon = QPolygonF(QList<QPointF>(points, points + count));
        item.fillRule = mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill;
    }
    void drawPath(const QPainterPath& path) override { record(Recorded::Kind::Path).path = path; }
    void drawEllipse(const QRectF& rect) override { record(Recorded::Kind::Ellipse).rect = rect; }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            record(Recorded::Kind::Rect).rect = rects[i];
    }
    void drawTextItem(const QPointF&, const QTextItem&) override { record(Recorded::Kind::Text); }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { record(Recorded::Kind::Other); }

private:
    // The returned reference points into log and holds only until the next push_back, so each
    // caller sets its field at once.
    Recorded& record(Recorded::Kind kind)
    {
        Recorded item;
        item.kind = kind;
        item.pen = painter()->pen();
        item.brush = painter()->brush();
        item.transform = painter()->transform();
        item.antialiased = painter()->testRenderHint(QPainter::Antialiasing);
        log.push_back(item);
        return log.back();
    }

    std::vector<Recorded>& log;
};

} // namespace

// items is declared before engine, so the vector exists when the engine binds to it and is
// destroyed after the engine.
RecordingDevice::RecordingDevice() : engine(std::make_unique<RecordingEngine>(items)) {}

RecordingDevice::~RecordingDevice() = default;

QPaintEngine* RecordingDevice::paintEngine() const
{
    return engine.get();
}

int RecordingDevice::metric(PaintDeviceMetric metric) const
{
    // A 1000 by 1000 device at 72 dpi: 1000 / 72 * 25.4 = 352.8, hence 353 mm.
    switch (metric) {
    case PdmWidth:
    case PdmHeight:
        return 1000;
    case PdmWidthMM:
    case PdmHeightMM:
        return 353;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 72;
    case PdmDepth:
        return 32;
    case PdmNumColors:
        return 0;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    return 0;
}

std::vector<Recorded> recordPaint(const Document& doc, const RenderStyle& style)
{
    RecordingDevice device;
    QPainter painter(&device);
    paintDocument(painter, doc, style);
    // Ending here runs the engine's end while the device still lives; items is then copied out
    // because the device dies with this function.
    painter.end();
    return device.items;
}

std::vector<Recorded> recordPaint(const Document& doc)
{
    return recordPaint(doc, RenderStyle());
}

std::vector<Recorded> ofKind(const std::vector<Recorded>& items, Recorded::Kind kind)
{
    std::vector<Recorded> result;
    for (const Recorded& item : items) {
        if (item.kind == kind)
            result.push_back(item);
    }
    return result;
}

bool samePath(const QPainterPath& a, const QPainterPath& b, double tol)
{
    if (a.elementCount() != b.elementCount())
        return false;
    for (int i = 0; i < a.elementCount(); ++i) {
        const QPainterPath::Element ea = a.elementAt(i);
        const QPainterPath::Element eb = b.elementAt(i);
        // The tolerance is absolute per coordinate and inclusive: with tol 0.02 a difference of
        // 0.015 passes and 0.025 fails, while element types must match exactly.
        if (ea.type != eb.type || std::abs(ea.x - eb.x) > tol || std::abs(ea.y - eb.y) > tol)
            return false;
    }
    return true;
}
