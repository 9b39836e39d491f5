#pragma once

#include "render/drawing_style.h"

#include <QLineF>
#include <QRectF>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// Space that a placed mark keeps from a bond line beyond the line's half width.
constexpr double lineClearance = 0.05 * internalBondLength;

// Items filed under the grid cells they cover: one entry per cell and item, chained per hash bucket in flat
// arrays, so that filing allocates only when the arrays grow.
class CellFile {
public:
    void add(std::uint64_t cell, int item);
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

// The bond lines and placed marks that a new mark must keep clear of, filed on a square grid so that a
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
    void file(const QRectF& reach, int index, CellFile& grid, std::vector<int>& wide);
    template <typename Test>
    bool anyNear(const QRectF& reach, const CellFile& grid, const std::vector<int>& wide, Test test) const;

    double lineGap;
    double boxGap;
    std::vector<Line> lines;
    std::vector<QRectF> boxes;
    std::vector<int> owners;
    CellFile lineCells;
    CellFile boxCells;
    std::vector<int> wideLines;
    std::vector<int> wideBoxes;
};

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

// The parameter range, within 0..1, of the part of a line segment inside a rectangle, edges included; nullopt
// when the segment misses it.
std::optional<std::pair<double, double>> segmentInside(const QLineF& line, const QRectF& rect);
// Distance from a line segment to a rectangle; 0 when they meet.
double distanceToRect(const QLineF& line, const QRectF& rect);
