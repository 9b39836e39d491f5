#pragma once

#include <QHash>
#include <QString>

#include <vector>

class QPainter;
struct Document;
struct PaintContext;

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

// Atom labels with hydrogens and charges, charges of unlabelled atoms and valence-error rings.
void paintAtomLayer(QPainter& painter, const PaintContext& ctx);
// Radicals, lone pairs and partial charges, placed in the free angles around each atom.
void paintElectronLayer(QPainter& painter, const PaintContext& ctx);
// Round or square brackets around groups of atoms, with their labels.
void paintBracketLayer(QPainter& painter, const PaintContext& ctx);
// Atom numbers and map numbers, placed away from the drawing's centroid.
void paintNumberLayer(QPainter& painter, const PaintContext& ctx);
// CIP labels of stereo atoms and double bonds, when the drawing shows them.
void paintStereoLayer(QPainter& painter, const PaintContext& ctx);
