#include "render/clearance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

struct GridCase {
    const char* name;
    double origin;      // centre of the marks' square
    double spread;      // half the square's side
    double longestLine; // lines and boxes are from a tenth of a bond to this long, spread evenly in scale
    double largestBox;
};

void PrintTo(const GridCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClearanceGrid : public ::testing::TestWithParam<GridCase> {};

// The grids must answer as a check against every filed line and box would, wherever the marks lie and however
// long the lines or large the boxes.
TEST_P(ClearanceGrid, AnswersAsACheckOfEverything)
{
    const GridCase& c = GetParam();
    std::mt19937 random(16);
    std::uniform_real_distribution<double> place(c.origin - c.spread, c.origin + c.spread);
    std::uniform_real_distribution<double> turn(0, 6.283185307179586);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto scaled = [&](double largest) { return 0.1 * std::pow(largest / 0.1, unit(random)); };
    // Drawn in sequence, so that every compiler gives the same marks.
    const auto point = [&] {
        const double x = place(random);
        return QPointF(x, place(random));
    };
    const auto size = [&](double largest) {
        const double width = scaled(largest);
        return QSizeF(width, scaled(largest));
    };
    const double lineGap = 0.7, boxGap = 0.4;
    Clearance clearance(lineGap, boxGap);
    std::vector<std::pair<QLineF, double>> lines;
    std::vector<QRectF> boxes;
    for (int i = 0; i < 60; ++i) {
        const QPointF from = point();
        const double length = scaled(c.longestLine), angle = turn(random);
        // Every fourth line runs along an axis, where it meets the fewest cells across.
        const double snapped =
            i % 4 == 0 ? std::round(angle / 1.5707963267948966) * 1.5707963267948966 : angle;
        const QLineF line(from, from + length * QPointF(std::cos(snapped), std::sin(snapped)));
        lines.emplace_back(line, 0.3);
        clearance.addLine(line, 0.3);
        const QRectF box(point(), size(c.largestBox));
        boxes.push_back(box);
        clearance.addBox(box, i % 3);
    }
    std::uniform_real_distribution<double> aside(-2, 2);
    int taken = 0;
    for (int k = 0; k < 4000; ++k) {
        QRectF probe(point(), size(c.largestBox) / 5);
        if (k % 2) {
            // Every other probe is a speck beside a line, as near as its reach and twice as far.
            const QLineF& line = lines[size_t(k / 2) % lines.size()].first;
            const QPointF normal = QPointF(-line.dy(), line.dx()) / std::max(line.length(), 1e-9);
            probe = QRectF(line.pointAt(unit(random)) + aside(random) * normal, QSizeF(0.01, 0.01));
        }
        const int close = k % 4 - 1;
        bool free = true;
        for (const auto& [line, halfWidth] : lines)
            free = free && distanceToRect(line, probe) >= halfWidth + lineGap;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const double gap = int(i % 3) == close ? 0 : boxGap;
            free = free && !boxes[i].adjusted(-gap, -gap, gap, gap).intersects(probe);
        }
        ASSERT_EQ(clearance.isFree(probe, close), free) << "probe " << k;
        taken += free ? 0 : 1;
    }
    EXPECT_GT(taken, 500) << "enough probes meet a line or a box to tell";
}

INSTANTIATE_TEST_SUITE_P(
    Clearance, ClearanceGrid,
    ::testing::Values(GridCase{"bondSized", 0, 100, 30, 30}, GridCase{"offOrigin", -1000, 100, 30, 30},
                      GridCase{"farOut", 3.3e6, 100, 30, 30}, GridCase{"longLines", 0, 3000, 20000, 30},
                      GridCase{"largeBoxes", 0, 3000, 30, 5000}, GridCase{"everyScale", -2e5, 1e6, 2e6, 1e5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Clearance, DistanceOfASegmentToARectangle)
{
    const QRectF rect(0, 0, 10, 4);
    EXPECT_EQ(distanceToRect(QLineF(-5, 2, 15, 2), rect), 0);        // through it
    EXPECT_EQ(distanceToRect(QLineF(2, 1, 3, 2), rect), 0);          // inside it
    EXPECT_DOUBLE_EQ(distanceToRect(QLineF(-5, 7, 15, 7), rect), 3); // passes above
    EXPECT_DOUBLE_EQ(distanceToRect(QLineF(13, 8, 20, 8), rect), 5); // beyond a corner
    EXPECT_NEAR(distanceToRect(QLineF(10, 8, 14, 4), rect), std::sqrt(8.0),
                1e-12); // a corner nearest its middle
}

} // namespace
