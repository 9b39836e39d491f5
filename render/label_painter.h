#pragma once

class QPainter;
struct PaintContext;
struct RenderStyle;

// Each layer fills with the brush of its colour and leaves it set, so that fills of one colour in a row,
// layer after layer, change the painter's state once; whatever strokes after a layer sets its own brush.

// Atom labels with hydrogens and charges, charges of unlabelled atoms and valence-error rings.
void paintAtomLayer(QPainter& painter, const PaintContext& ctx, const RenderStyle& render);
// Radicals, lone pairs and partial charges.
void paintElectronLayer(QPainter& painter, const PaintContext& ctx, const RenderStyle& render);
// Round or square brackets around groups of atoms, with their labels.
void paintBracketLayer(QPainter& painter, const PaintContext& ctx, const RenderStyle& render);
// Atom numbers and map numbers.
void paintNumberLayer(QPainter& painter, const PaintContext& ctx, const RenderStyle& render);
// CIP labels of stereo atoms and double bonds, when the drawing shows them.
void paintStereoLayer(QPainter& painter, const PaintContext& ctx, const RenderStyle& render);
