#pragma once

#include "render/drawing_style.h"

#include <QLineF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// Space that a placed mark keeps from a bond line beyond the line's half width.
constexpr double lineClearance = 0.05 * internalBondLength;

// The square cells, cellSize wide, that a rectangle covers: columns x0..x1 and rows y0..y1.
struct CellRange {
    std::int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    // Number of cells covered.
    double count() const { return double(x1 - x0 + 1) * double(y1 - y0 + 1); }
};

// The cells of rect; nullopt when a corner is not finite or lies beyond 32-bit cell numbers.
std::optional<CellRange> cellRange(const QRectF& rect, double cellSize);
// A key for a cell, distinct for every pair of 32-bit column and row numbers.
std::uint64_t cellKey(std::int64_t x, std::int64_t y);

// Items filed under the grid cells they cover: one entry per cell and item, chained per hash bucket in flat
// arrays, so that filing allocates only when the arrays grow.
class CellFile {
public:
    void add(std::uint64_t cell, int item);
    bool empty() const { return entries_.empty(); }
    // Entries filed: one per cell and item.
    size_t size() const { return entries_.size(); }
    // Whether test passes for an item filed under cell.
    template <typename Test> bool anyIn(std::uint64_t cell, Test test) const
    {
        if (buckets_.empty())
            return false;
        for (int e = buckets_[bucket(cell)]; e >= 0; e = entries_[e].next) {
            if (entries_[e].cell == cell && test(entries_[e].item))
                return true;
        }
        return false;
    }
    // Whether test passes for any filed item.
    template <typename Test> bool anyAtAll(Test test) const
    {
        for (const Entry& entry : entries_) {
            if (test(entry.item))
                return true;
        }
        return false;
    }

private:
    struct Entry {
        std::uint64_t cell;
        int item;
        int next; // the bucket's next entry, -1 for none
    };
    size_t bucket(std::uint64_t cell) const;
    std::vector<Entry> entries_;
    std::vector<int> buckets_; // first entry of each bucket, -1 for none; a power of two of them
    int shift_ = 64;           // the bucket is the top 64 - shift_ bits of the hashed cell
};

// Items filed on square grids whose cells are one bond long and every power of two longer, each item on the
// finest grid where it covers at most a few dozen cells, so that a look-up meets only what lies near it,
// however long or large the items. An item whose cells no grid can number (a coordinate that is not finite)
// is met by every look-up.
class LevelledGrid {
public:
    // Files item under the cells that rect covers.
    void addBox(const QRectF& rect, int item);
    // Files item under the cells that come within reach of the segment.
    void addLine(const QLineF& line, double reach, int item);
    // The grid that item is filed on, finest first; -1 for an item met by every look-up, or one never filed.
    int level(int item) const { return item < int(levels_.size()) ? levels_[size_t(item)] : -1; }
    // Whether test passes for an item filed under a cell that rect covers, or met by every look-up; an item
    // may be tested more than once.
    template <typename Test> bool anyIn(const QRectF& rect, Test test) const
    {
        if (std::any_of(everywhere_.begin(), everywhere_.end(), test))
            return true;
        for (size_t k = 0; k < grids_.size(); ++k) {
            const CellFile& grid = grids_[k];
            if (grid.empty())
                continue;
            const std::optional<CellRange> range = cellRange(rect, cellSizeAt(int(k)));
            // Where the look-up covers more cells than the grid has entries, the entries are fewer to test.
            if (!range || range->count() > double(grid.size())) {
                if (grid.anyAtAll(test))
                    return true;
                continue;
            }
            for (std::int64_t x = range->x0; x <= range->x1; ++x)
                for (std::int64_t y = range->y0; y <= range->y1; ++y)
                    if (grid.anyIn(cellKey(x, y), test))
                        return true;
        }
        return false;
    }
    // Calls visit for every item filed on grid fromLevel or a coarser one under a cell that comes within
    // reach of the segment, as a segment filed on grid fromLevel covers few cells there and fewer on the
    // coarser ones; an item may be visited more than once.
    template <typename Visit>
    void eachAlong(const QLineF& line, double reach, int fromLevel, Visit visit) const
    {
        for (size_t k = size_t(std::max(fromLevel, 0)); k < grids_.size(); ++k) {
            const CellFile& grid = grids_[k];
            if (grid.empty())
                continue;
            cellsAlong(line, reach, cellSizeAt(int(k)), [&](std::uint64_t cell) {
                grid.anyIn(cell, [&](int item) {
                    visit(item);
                    return false; // on to every item filed there
                });
            });
        }
    }

private:
    static double cellSizeAt(int level);
    // The reach grown by a margin far wider than the rounding of a sweep, so that no cell the segment meets
    // is left out.
    static double sweepReach(double reach, double cellSize) { return reach + 1e-6 * cellSize; }
    // At least the number of cells that cellsAlong gives; infinite where it gives none.
    static double alongBound(const QLineF& line, double reach, double cellSize);
    // Calls f with the key of every cell, cellSize wide, that comes within reach of the segment, and perhaps
    // of a few cells more; calls nothing when their numbers pass 32 bits or a coordinate is not finite.
    template <typename F> static void cellsAlong(const QLineF& line, double reach, double cellSize, F f);
    CellFile& gridAt(int level, int item);

    std::vector<CellFile> grids_;     // one per level, finest first
    std::vector<int> everywhere_;     // items met by every look-up
    std::vector<signed char> levels_; // the level of each item
};

template <typename F> void LevelledGrid::cellsAlong(const QLineF& line, double reach, double cellSize, F f)
{
    if (!std::isfinite(alongBound(line, reach, cellSize)))
        return;
    // Swept along its longer axis, the segment meets a few cells across each column of that axis.
    const bool steep = std::abs(line.dy()) > std::abs(line.dx());
    QPointF a = steep ? QPointF(line.y1(), line.x1()) : line.p1();
    QPointF b = steep ? QPointF(line.y2(), line.x2()) : line.p2();
    if (a.x() > b.x())
        std::swap(a, b);
    const double r = sweepReach(reach, cellSize);
    const double slope = b.x() > a.x() ? (b.y() - a.y()) / (b.x() - a.x()) : 0;
    const auto at = [&](double x) { return a.y() + slope * (std::clamp(x, a.x(), b.x()) - a.x()); };
    const std::int64_t last = std::int64_t(std::floor((b.x() + r) / cellSize));
    for (std::int64_t column = std::int64_t(std::floor((a.x() - r) / cellSize)); column <= last; ++column) {
        const double y0 = at(double(column) * cellSize - r);
        const double y1 = at(double(column + 1) * cellSize + r);
        const std::int64_t top = std::int64_t(std::floor((std::max(y0, y1) + r) / cellSize));
        for (std::int64_t row = std::int64_t(std::floor((std::min(y0, y1) - r) / cellSize)); row <= top;
             ++row)
            f(steep ? cellKey(row, column) : cellKey(column, row));
    }
}

// The bond lines and placed marks that a new mark must keep clear of, filed on levelled grids so that a
// look-up only meets what lies near it.
class Clearance {
public:
    // lineGap: least distance from a mark to a line, beyond the line's half width; boxGap: between two marks.
    Clearance(double lineGap, double boxGap);

    void addLine(const QLineF& line, double halfWidth);
    // Files a mark; owner is the atom it belongs to, or -1.
    void addBox(const QRectF& box, int owner = -1);
    // Whether box keeps its gaps to every line and box filed so far; the boxes of closeOwner it need only not
    // overlap, for marks laid out against them.
    bool isFree(const QRectF& box, int closeOwner = -1) const;

private:
    struct Line {
        QLineF line;
        double halfWidth;
    };

    double lineGap;
    double boxGap;
    std::vector<Line> lines;
    std::vector<QRectF> boxes;
    std::vector<int> owners;
    LevelledGrid lineCells;
    LevelledGrid boxCells;
};

// The parameter range, within 0..1, of the part of a line segment inside a rectangle, edges included; nullopt
// when the segment misses it.
std::optional<std::pair<double, double>> segmentInside(const QLineF& line, const QRectF& rect);
// Distance from a line segment to a rectangle; 0 when they meet.
double distanceToRect(const QLineF& line, const QRectF& rect);
