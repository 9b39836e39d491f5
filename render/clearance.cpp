#include "render/clearance.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A grid cell is one bond long: a mark looks at the few cells around it.
constexpr double cellSize = internalBondLength;
// Lines and boxes that would cover more cells than this are checked against every look-up instead.
constexpr double mostCells = 64;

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

double distanceFromRect(const QRectF& rect, QPointF p)
{
    const double dx = std::max({rect.left() - p.x(), 0.0, p.x() - rect.right()});
    const double dy = std::max({rect.top() - p.y(), 0.0, p.y() - rect.bottom()});
    return std::hypot(dx, dy);
}

} // namespace

std::optional<CellRange> cellRange(const QRectF& rect, double cellSize)
{
    const double limit = double(std::numeric_limits<std::int32_t>::max());
    const double x0 = std::floor(rect.left() / cellSize), x1 = std::floor(rect.right() / cellSize);
    const double y0 = std::floor(rect.top() / cellSize), y1 = std::floor(rect.bottom() / cellSize);
    if (!(std::abs(x0) < limit && std::abs(x1) < limit && std::abs(y0) < limit && std::abs(y1) < limit))
        return std::nullopt;
    return CellRange{std::int64_t(x0), std::int64_t(y0), std::int64_t(x1), std::int64_t(y1)};
}

std::uint64_t cellKey(std::int64_t x, std::int64_t y)
{
    // Shifted as unsigned: a left shift of a negative signed value is undefined.
    return (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(y);
}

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

double distanceToRect(const QLineF& line, const QRectF& rect)
{
    if (segmentInside(line, rect))
        return 0;
    double best = std::min(distanceFromRect(rect, line.p1()), distanceFromRect(rect, line.p2()));
    for (QPointF corner : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()})
        best = std::min(best, distanceToPoint(line, corner));
    return best;
}

size_t CellFile::bucket(std::uint64_t cell) const
{
    // Fibonacci hashing: neighbouring cells land far apart.
    return size_t((cell * 0x9E3779B97F4A7C15ull) >> shift_);
}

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

Clearance::Clearance(double lineGap, double boxGap) : lineGap(lineGap), boxGap(boxGap) {}

namespace {

// The cells of a rectangle on the grid; none when it covers too many of them or is not finite.
std::optional<CellRange> filedCells(const QRectF& rect)
{
    const std::optional<CellRange> range = cellRange(rect, cellSize);
    if (!range || range->count() > mostCells)
        return std::nullopt;
    return range;
}

} // namespace

void Clearance::file(const QRectF& reach, int index, CellFile& grid, std::vector<int>& wide)
{
    const std::optional<CellRange> range = filedCells(reach);
    if (!range) {
        wide.push_back(index);
        return;
    }
    for (std::int64_t x = range->x0; x <= range->x1; ++x)
        for (std::int64_t y = range->y0; y <= range->y1; ++y)
            grid.add(cellKey(x, y), index);
}

template <typename Test>
bool Clearance::anyNear(const QRectF& reach, const CellFile& grid, const std::vector<int>& wide,
                        Test test) const
{
    if (std::any_of(wide.begin(), wide.end(), test))
        return true;
    const std::optional<CellRange> range = filedCells(reach);
    // A mark too large for the grid is checked against everything.
    if (!range)
        return grid.anyAtAll(test);
    for (std::int64_t x = range->x0; x <= range->x1; ++x)
        for (std::int64_t y = range->y0; y <= range->y1; ++y)
            if (grid.anyIn(cellKey(x, y), test))
                return true;
    return false;
}

void Clearance::addLine(const QLineF& line, double halfWidth)
{
    lines.push_back({line, halfWidth});
    const double reach = halfWidth + lineGap;
    file(QRectF(line.p1(), line.p2()).normalized().adjusted(-reach, -reach, reach, reach),
         int(lines.size()) - 1, lineCells, wideLines);
}

void Clearance::addBox(const QRectF& box, int owner)
{
    boxes.push_back(box);
    owners.push_back(owner);
    file(box.adjusted(-boxGap, -boxGap, boxGap, boxGap), int(boxes.size()) - 1, boxCells, wideBoxes);
}

bool Clearance::isFree(const QRectF& box, int closeOwner) const
{
    const auto hitsLine = [&](int i) {
        return distanceToRect(lines[i].line, box) < lines[i].halfWidth + lineGap;
    };
    const auto hitsBox = [&](int i) {
        const double gap = closeOwner >= 0 && owners[i] == closeOwner ? 0 : boxGap;
        return boxes[i].adjusted(-gap, -gap, gap, gap).intersects(box);
    };
    return !anyNear(box, lineCells, wideLines, hitsLine) && !anyNear(box, boxCells, wideBoxes, hitsBox);
}
