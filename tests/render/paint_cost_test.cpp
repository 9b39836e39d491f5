#include "render/paint_cost.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

namespace {

// The cost of one paint onto a device of 100 x 100.
template <typename Paint> PaintCost costOf(Paint paint)
{
    PaintCostDevice device(QSizeF(100, 100));
    QPainter painter(&device);
    paint(painter);
    painter.end();
    return device.cost();
}

TEST(PaintCost, FillIsItsBoxOnTheDeviceWeighedByItsPoints)
{
    // A rectangle of 5 points (its corners and the closing point), half of it off the device.
    const PaintCost cost = costOf([](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRect(QRectF(50, 20, 100, 10));
    });
    EXPECT_EQ(cost.outlinePoints, 5);
    EXPECT_DOUBLE_EQ(cost.pixels, 50 * 10 * (1 + 5 / 25.0));
}

TEST(PaintCost, TranslucentFillsOfManyRowsCostAFixedShareMore)
{
    // Rectangles of 4 x 40 and 40 x 4: only the translucent one of 40 rows costs the 20,000 more.
    const auto cost = [](QColor colour, QRectF square) {
        return costOf([&](QPainter& painter) {
                   painter.setPen(Qt::NoPen);
                   painter.setBrush(colour);
                   painter.drawRect(square);
               })
            .pixels;
    };
    const double plain = 160 * (1 + 5 / 25.0);
    EXPECT_DOUBLE_EQ(cost(QColor(0, 0, 0, 255), QRectF(0, 0, 4, 40)), plain);
    EXPECT_DOUBLE_EQ(cost(QColor(0, 0, 0, 128), QRectF(0, 0, 40, 4)), plain);
    EXPECT_DOUBLE_EQ(cost(QColor(0, 0, 0, 128), QRectF(0, 0, 4, 40)), plain + 20000);
}

TEST(PaintCost, EachOutlineOfAPathIsWeighedByItsOwnBox)
{
    // Two squares of 10 far apart: two small boxes, not the one box around both.
    QPainterPath path;
    path.addRect(0, 0, 10, 10);
    path.addRect(80, 80, 10, 10);
    const PaintCost cost = costOf([&](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawPath(path);
    });
    EXPECT_EQ(cost.outlinePoints, 10);
    EXPECT_DOUBLE_EQ(cost.pixels, 2 * 100 * (1 + 5 / 25.0));
}

TEST(PaintCost, FillsCrossingEachRowManyTimesCostTheSquareOfTheirCrossings)
{
    // A zigzag of 60 points from the top of the device to its bottom and back: 60 edges across each of its
    // 100 rows, 44 more than a glyph's few.
    QPolygonF zigzag;
    for (int i = 0; i < 60; ++i)
        zigzag << QPointF(i * 100 / 59.0, i % 2 ? 100 : 0);
    const PaintCost cost = costOf([&](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawPolygon(zigzag);
    });
    EXPECT_DOUBLE_EQ(cost.pixels, 100 * 100 * (1 + 60 / 25.0) + 0.4 * 100 * 44 * 44);
}

TEST(PaintCost, StrokeIsItsLengthOnTheDeviceTimesItsWidthAndAPixel)
{
    // A line of 60 points, scaled twice: 120 pixels long, 6 wide; a second one off the device costs nothing.
    const PaintCost cost = costOf([](QPainter& painter) {
        painter.scale(2, 2);
        painter.setPen(QPen(Qt::black, 3));
        painter.drawLine(QLineF(10, 10, 70, 10));
        painter.drawLine(QLineF(200, 200, 260, 200));
    });
    EXPECT_EQ(cost.outlinePoints, 4);
    EXPECT_DOUBLE_EQ(cost.pixels, 120 * 7);
}

TEST(PaintCost, PolylinesAreStrokedOnly)
{
    const QPointF points[] = {{0, 0}, {30, 40}, {60, 0}};
    const PaintCost cost = costOf([&](QPainter& painter) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::black);
        painter.drawPolyline(points, 3);
    });
    EXPECT_EQ(cost.outlinePoints, 3);
    EXPECT_DOUBLE_EQ(cost.pixels, 100 * 2);
}

} // namespace
