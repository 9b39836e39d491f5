#include "render/clearance.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The grid must answer as a check against every filed line and box would, wherever the marks lie.
TEST(Clearance, GridAnswersAsACheckOfEverything)
{
    std::mt19937 random(16);
    for (double origin : {0.0, -1000.0, 3.3e6}) {
        std::uniform_real_distribution<double> place(origin - 100, origin + 100);
        std::uniform_real_distribution<double> size(0.1, 30);
        const double lineGap = 0.7, boxGap = 0.4;
        Clearance clearance(lineGap, boxGap);
        std::vector<std::pair<QLineF, double>> lines;
        std::vector<QRectF> boxes;
        for (int i = 0; i < 60; ++i) {
            const QLineF line(place(random), place(random), place(random), place(random));
            lines.emplace_back(line, 0.3);
            clearance.addLine(line, 0.3);
            const QRectF box(place(random), place(random), size(random), size(random));
            boxes.push_back(box);
            clearance.addBox(box, i % 3);
        }
        for (int k = 0; k < 2000; ++k) {
            const QRectF probe(place(random), place(random), size(random) / 5, size(random) / 5);
            const int close = k % 4 - 1;
            bool free = true;
            for (const auto& [line, halfWidth] : lines)
                free = free && distanceToRect(line, probe) >= halfWidth + lineGap;
            for (size_t i = 0; i < boxes.size(); ++i) {
                const double gap = int(i % 3) == close ? 0 : boxGap;
                free = free && !boxes[i].adjusted(-gap, -gap, gap, gap).intersects(probe);
            }
            ASSERT_EQ(clearance.isFree(probe, close), free) << origin << " probe " << k;
        }
    }
}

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
