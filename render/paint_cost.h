#pragma once

#include <QPaintDevice>
#include <QSizeF>

#include <memory>

// What painting a picture costs, whatever the format: the points of every outline, stroke and fill drawn,
// which the bytes of an SVG or PDF picture and the work of filling grow with.
inline constexpr long maxPictureOutlinePoints = 4000000;
// What painting a raster picture costs on top: the pixels that strokes, fills and glyphs cover, counted again
// wherever they overlap, a fill's pixels weighed by the points of its outline (PaintCost). Three times the
// largest picture, about 3 seconds of filling: every pixel of it filled three times over with plain shapes.
inline constexpr double maxPaintedPixels = 300e6;

// The cost of one paint as PaintCostDevice counts it.
struct PaintCost {
    long outlinePoints = 0;
    // The box of each filled outline within the device times one and a 25th of its points, 20,000 more for
    // each translucent fill 16 rows high or more, and the length of each stroke times its width and a pixel.
    double pixels = 0;
};

class PaintCostEngine;

// A paint device that draws nothing and counts what a paint onto a device of that size would cost.
class PaintCostDevice : public QPaintDevice {
public:
    explicit PaintCostDevice(QSizeF size);
    ~PaintCostDevice() override;
    QPaintEngine* paintEngine() const override;
    PaintCost cost() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSizeF size_;
    std::unique_ptr<PaintCostEngine> engine_;
};
