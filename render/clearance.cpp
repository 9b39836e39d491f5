/*
 * Answers whether a box keeps clear of the lines and boxes already placed, without testing each
 * one. LevelledGrid files every item on the finest of a series of grids whose cells double in size
 * from one bond, the first where it covers at most mostCells cells, under keys from cellKey in a
 * CellFile hash chain. Items too large for any level go to everywhere_. Clearance keeps the lines
 * with their half widths and the boxes with their owners, and isFree asks each grid for candidates
 * near a box and then tests them exactly with distanceToRect or a grown intersection.
 */
#include "render/clearance.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Items are filed on the finest grid where they cover at most this many cells.
constexpr double mostCells = 64;
// Grids up to cells of 2^63 bonds: any coordinate a picture holds fits the coarsest.
constexpr int levelCount = 64;

// Projects p onto the segment with t clamped to [0, 1], so the ends count; a zero-length line
// keeps t = 0 and measures to p1. For (0,0)-(2,0) and p = (3,1), t = 6/4 is clamped to 1 and the
// distance is hypot(1, 1) ≈ 1.41.
double distanceToPoint(const QLineF& line, QPointF p)
{
    const QPointF d = line.p2() - line.p1();
    const double len2 = d.x() * d.x() + d.y() * d.y();
    double t = 0;
    if (len2 > 0)
        t = std::clamp(((p.x() - line.x1()) * d.x() + (p.y() - line.y1()) * d.y()) / len2, 0.0, 1.0);
    const QPointF nearest = line.p1() + t * d;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

// Each axis takes how far p lies outside the rect's span, zero inside it. For the rect 0..2 by
// 0..2 and p = (3,4): dx = 1, dy = 2, distance √5.
double distanceFromRect(const QRectF& rect, QPointF p)
{
    const double dx = std::max({rect.left() - p.x(), 0.0, p.x() - rect.right()});
    const double dy = std::max({rect.top() - p.y(), 0.0, p.y() - rect.bottom()});
    return std::hypot(dx, dy);
}

} // namespace

// Inclusive cell indices of the rect's edges. With cellSize 10, left -5 and right 25 give x0 = -1
// and x1 = 2. Indices outside the int32 range, or NaN, which fails every comparison, are refused,
// because cellKey keeps only 32 bits of each.
std::optional<CellRange> cellRange(const QRectF& rect, double cellSize)
{
    const double limit = double(std::numeric_limits<std::int32_t>::max());
    const double x0 = std::floor(rect.left() / cellSize), x1 = std::floor(rect.right() / cellSize);
    const double y0 = std::floor(rect.top() / cellSize), y1 = std::floor(rect.bottom() / cellSize);
    if (!(std::abs(x0) < limit && std::abs(x1) < limit && std::abs(y0) < limit && std::abs(y1) < limit))
        return std::nullopt;
    return CellRange{std::int64_t(x0), std::int64_t(y0), std::int64_t(x1), std::int64_t(y1)};
}

// x fills the high 32 bits and y the low ones; a negative index wraps, so -1 becomes 0xFFFFFFFF.
std::uint64_t cellKey(std::int64_t x, std::int64_t y)
{
    // Shifted as unsigned: a left shift of a negative signed value is undefined.
    return (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(y);
}

// Returns the part of the segment inside rect as a range of its parameter. For (-1,0)-(1,0) and
// the rect 0..2 by -1..1, the x slab gives 0.5..1.5, which is clipped to 0.5..1. The y slab is
// skipped as the line is flat and y = 0 lies within it.
std::optional<std::pair<double, double>> segmentInside(const QLineF& line, const QRectF& rect)
{
    // The parameter range clipped to each slab in turn.
    double t0 = 0, t1 = 1;
    const double origin[2] = {line.x1(), line.y1()};
    const double delta[2] = {line.dx(), line.dy()};
    const double low[2] = {rect.left(), rect.top()};
    const double high[2] = {rect.right(), rect.bottom()};
    for (int axis = 0; axis < 2; ++axis) {
        if (delta[axis] == 0) {
            if (origin[axis] < low[axis] || origin[axis] > high[axis])
                return std::nullopt;
            continue;
        }
        double a = (low[axis] - origin[axis]) / delta[axis];
        double b = (high[axis] - origin[axis]) / delta[axis];
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1)
            return std::nullopt;
    }
    return std::pair(t0, t1);
}

// A segment that misses the rect comes nearest it at one of its own ends or at one of the rect's
// corners, so these six distances suffice.
double distanceToRect(const QLineF& line, const QRectF& rect)
{
    if (segmentInside(line, rect))
        return 0;
    double best = std::min(distanceFromRect(rect, line.p1()), distanceFromRect(rect, line.p2()));
    for (QPointF corner : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()})
        best = std::min(best, distanceToPoint(line, corner));
    return best;
}

// shift_ keeps the top 64 - shift_ bits of the product, one bucket index for each of the 2^(64 -
// shift_) buckets.
size_t CellFile::bucket(std::uint64_t cell) const
{
    // Fibonacci hashing: neighbouring cells land far apart.
    return size_t((cell * 0x9E3779B97F4A7C15ull) >> shift_);
}

// Each bucket holds the index of its newest entry, -1 when empty, and each entry links to the one
// before it. On an empty file 0 >= 0 holds, so the first add builds the buckets.
void CellFile::add(std::uint64_t cell, int item)
{
    if (entries_.size() >= buckets_.size()) {
        // At most one entry per bucket on average: double the buckets and chain every entry afresh.
        --shift_;
        buckets_.assign(size_t(1) << (64 - shift_), -1);
        for (size_t e = 0; e < entries_.size(); ++e) {
            int& head = buckets_[bucket(entries_[e].cell)];
            entries_[e].next = head;
            head = int(e);
        }
    }
    int& head = buckets_[bucket(cell)];
    entries_.push_back({cell, item, head});
    head = int(entries_.size()) - 1;
}

double LevelledGrid::cellSizeAt(int level)
{
    // A cell of the finest grid is one bond long: a mark looks at the few cells around it.
    return std::ldexp(internalBondLength, level);
}

double LevelledGrid::alongBound(const QLineF& line, double reach, double cellSize)
{
    const double r = sweepReach(reach, cellSize);
    const double farthest =
        std::max({std::abs(line.x1()), std::abs(line.y1()), std::abs(line.x2()), std::abs(line.y2())}) + r +
        cellSize;
    if (!(farthest < cellSize * double(std::numeric_limits<std::int32_t>::max())))
        return std::numeric_limits<double>::infinity();
    // Columns along the longer axis, and the rows that the segment crosses within one of them, its slope at
    // most 1.
    const double along = std::max(std::abs(line.dx()), std::abs(line.dy()));
    // Sweep length in cells times sweep width in cells, each padded by 2 for partly covered cells
    // at both edges.
    return ((along + 2 * r) / cellSize + 2) * ((cellSize + 4 * r) / cellSize + 2);
}

CellFile& LevelledGrid::gridAt(int level, int item)
{
    if (levels_.size() <= size_t(item))
        levels_.resize(size_t(item) + 1, -1);
    // Records the level the item is filed on; items never filed keep -1.
    levels_[size_t(item)] = static_cast<signed char>(level);
    if (grids_.size() <= size_t(level))
        grids_.resize(size_t(level) + 1);
    return grids_[size_t(level)];
}

void LevelledGrid::addBox(const QRectF& rect, int item)
{
    // Coarser levels cover fewer cells: a box 20 bonds square spans 21 by 21 one-bond cells but
    // only about 6 by 6 four-bond cells, so it is filed on level 2.
    for (int k = 0; k < levelCount; ++k) {
        const std::optional<CellRange> range = cellRange(rect, cellSizeAt(k));
        if (!range || range->count() > mostCells)
            continue;
        CellFile& grid = gridAt(k, item);
        for (std::int64_t x = range->x0; x <= range->x1; ++x)
            for (std::int64_t y = range->y0; y <= range->y1; ++y)
                grid.add(cellKey(x, y), item);
        return;
    }
    everywhere_.push_back(item);
}

void LevelledGrid::addLine(const QLineF& line, double reach, int item)
{
    for (int k = 0; k < levelCount; ++k) {
        if (!(alongBound(line, reach, cellSizeAt(k)) <= mostCells))
            continue;
        CellFile& grid = gridAt(k, item);
        cellsAlong(line, reach, cellSizeAt(k), [&](std::uint64_t cell) { grid.add(cell, item); });
        return;
    }
    everywhere_.push_back(item);
}

Clearance::Clearance(double lineGap, double boxGap) : lineGap(lineGap), boxGap(boxGap) {}

void Clearance::addLine(const QLineF& line, double halfWidth)
{
    lines.push_back({line, halfWidth});
    // The reach is the same margin that isFree's line test allows, halfWidth + lineGap.
    lineCells.addLine(line, halfWidth + lineGap, int(lines.size()) - 1);
}

void Clearance::addBox(const QRectF& box, int owner)
{
    boxes.push_back(box);
    owners.push_back(owner);
    // Filed grown by boxGap, the largest margin hitsBox applies. The owner is kept at the same
    // index in owners.
    boxCells.addBox(box.adjusted(-boxGap, -boxGap, boxGap, boxGap), int(boxes.size()) - 1);
}

bool Clearance::isFree(const QRectF& box, int closeOwner) const
{
    const auto hitsLine = [&](int i) {
        return distanceToRect(lines[i].line, box) < lines[i].halfWidth + lineGap;
    };
    const auto hitsBox = [&](int i) {
        // A box of closeOwner may touch the query box; a negative closeOwner applies the gap to
        // every box.
        const double gap = closeOwner >= 0 && owners[i] == closeOwner ? 0 : boxGap;
        return boxes[i].adjusted(-gap, -gap, gap, gap).intersects(box);
    };
    // The line test is strict, so a box exactly halfWidth + lineGap from a line still counts as
    // free.
    return !lineCells.anyIn(box, hitsLine) && !boxCells.anyIn(box, hitsBox);
}
