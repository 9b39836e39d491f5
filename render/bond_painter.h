#pragma once

#include "document/result.h"

#include <QPen>
#include <QPointF>

#include <utility>
#include <vector>

class QPainter;
struct AtomMarks;
struct Bond;
struct Document;
struct DrawingStyle;
struct PaintContext;

// What strokeBondLine needs to draw one line of a bond.
struct BondLineContext {
    QPen pen;
    const Bond& bond;
    const DrawingStyle& style;
    QPainter& painter;
    const std::vector<QPointF>& crossings;
    // Gaps that would leave the line's pieces shorter than this together leave it whole.
    double leastLength = 0;
};

// One line or band that a bond draws parallel to its axis: its offset along the bond's right-hand normal and
// its half width, stroke included, at atom a and at atom b (they differ for wedges only).
struct BondBand {
    double offset;
    double halfWidthA;
    double halfWidthB;
};

// What one search for crossings may meet: pairs of bonds filed near each other, a fifth of a second's work
// and a hundred times what 1000 drugs, near the picture budget's items, need; and crossings, each a gap that
// splits a line (a million make an SVG of 85 MB).
struct CrossingBudget {
    long pairs = 20000000;
    long crossings = 500000;
};
// For each bond, the points where bonds of higher index cross it; refused once the search has met more
// pairs or crossings than the budget, as many long bonds lying close together, or crossing each other, make
// it.
Result<std::vector<std::vector<QPointF>>> bondCrossingsWithin(const Document& doc,
                                                              CrossingBudget budget = {});
// The bands a bond draws with strokes of lineWidth; side is its double-bond side (used for order 2 only).
std::vector<BondBand> bondBands(const Bond& bond, int side, const DrawingStyle& style, double lineWidth);
// The bands of a bond as the paint draws it, on its double-bond side in the drawing.
std::vector<BondBand> paintedBands(const PaintContext& ctx, const Bond& bond);
// The least part of its length, between atom centres, that every bond inks along its axis, however closely
// labels crowd it: a fifth of a bond reads as a bond at print size.
constexpr double leastInkedFraction = 0.2;

// Where a bond's lines start and end: at an atom that shows a label, the style's label margin from its
// centre, or farther where the bands would otherwise come near the atom's glyphs in marks. Between two labels
// that leave too little room the ends give up the margin, then the glyph gap, then overlap the glyphs, so
// that the line is never shorter than leastInkedFraction of the bond.
std::pair<QPointF, QPointF> bondEnds(const PaintContext& ctx, const std::vector<AtomMarks>& marks,
                                     const Bond& bond, const std::vector<BondBand>& bands);
// Draws one bond by its stereo kind and order with the painter's pen, which must be the bond pen, between
// ends, its bondEnds.
void paintBond(QPainter& painter, const PaintContext& ctx, const Bond& bond,
               const std::vector<QPointF>& crossings, const std::pair<QPointF, QPointF>& ends);
// Strokes one straight line of a bond with its bold or dashed variant and gaps at its crossings.
void strokeBondLine(const BondLineContext& line, bool main, QPointF start, QPointF end);
