#pragma once

#include <QHash>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <utility>
#include <vector>

struct Document;
struct PaintContext;

// Glyph outlines placed in drawing coordinates, with their bounding rectangle.
struct Glyphs {
    QPainterPath path;
    QRectF box;
};

// What the atom layer draws for one atom.
struct AtomMarks {
    std::vector<Glyphs> label; // element symbol, hydrogen, hydrogen count; or the custom label
    Glyphs charge;             // empty when none is drawn
    QRectF errorRing;          // valence-error ring of an atom without a label; null when none
};

// Radicals and lone pairs (one rectangle per dot) and the partial charge of one atom.
struct ElectronMarks {
    std::vector<QRectF> dots;
    Glyphs partial;
};

// The two halves of a bracket pair and its label.
struct BracketMarks {
    QPainterPath left;
    QPainterPath right;
    Glyphs label;
};

// Where everything attached to atoms goes, worked out once per paint; painting and bounds both read it.
struct LabelLayout {
    std::vector<AtomMarks> atoms;                      // one per atom
    std::vector<ElectronMarks> electrons;              // one per atom
    std::vector<BracketMarks> brackets;                // one per bracket
    std::vector<Glyphs> numbers;                       // one per atom; empty when the atom shows no number
    std::vector<Glyphs> stereo;                        // one per stereo label drawn
    std::vector<std::vector<QPainterPath>> texts;      // one per free text: the outlines of each of its lines
    std::vector<std::pair<QPointF, QPointF>> bondEnds; // one per bond: where its lines start and end
};

// Where an atom's neighbours lie: decides the side of its label text and hydrogens.
struct NeighbourSides {
    bool right = false;
    bool left = false;
    bool above = false;
    bool flanked = false;
    bool reversed = false;
};

// Labels as typed mapped to the text shown when the label is reversed.
const QHash<QString, QString>& labelReversals();
// The sides of an atom's neighbours, read from the bond table.
NeighbourSides neighbourSides(const Document& doc, const std::vector<std::vector<int>>& bondTable, int atom);
// Text of a formal charge: "+" or a minus sign, after the magnitude when it is 2 or more; "" for 0.
QString chargeText(int charge);

// Lays out labels, charges, electrons, brackets, numbers and stereo labels, each clear of the bonds and of
// what was placed before it where the drawing leaves room.
LabelLayout layoutLabels(const PaintContext& ctx);
// The rectangle that everything of the layout fits into, strokes of lineWidth included; null when it is
// empty.
QRectF layoutBounds(const LabelLayout& layout, double lineWidth);
