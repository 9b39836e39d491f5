/*
 * Paints the marks that layoutLabels placed, one layer per kind, reading positions from ctx.labels
 * and colours from each atom record or the render style. The per-atom layers index ctx.labels by
 * atom index, so those vectors need one entry per document atom. Glyphs are filled through fill,
 * while strokes set their own pen and clear the brush first.
 */
#include "render/label_painter.h"

#include "document/document.h"
#include "render/paint_context.h"
#include "render/render_style.h"
#include "render/text_painting.h"

#include <QPainter>

namespace {

// Square caps and bevel joins at the paint's line width, shared by error rings and bracket halves.
QPen atomPen(const QColor& color, double width)
{
    return solidPen(color, width, Qt::SquareCap, Qt::BevelJoin);
}

// Fills glyphs in a colour; the painter keeps no pen and that colour's brush for the next fill.
void fill(QPainter& painter, const Glyphs& glyphs, const QColor& color)
{
    // An empty outline leaves the painter untouched, as for an atom that draws no charge.
    if (!glyphs.path.isEmpty())
        fillOutlines(painter, glyphs.path, QBrush(color));
}

} // namespace

void paintAtomLayer(QPainter& painter, const PaintContext& ctx, const RenderStyle& render)
{
    for (size_t i = 0; i < ctx.doc.atoms.size(); ++i) {
        const AtomMarks& marks = ctx.labels.atoms[i];
        const bool error = ctx.chemistry.atoms[i].valenceError;
        // A valence error overrides the atom's own colour for its label, charge and ring.
        const QColor color = error ? render.errorColor : ownColor(ctx.doc.atoms[i].color, render.ink);
        for (const Glyphs& glyphs : marks.label)
            fill(painter, glyphs, color);
        fill(painter, marks.charge, color);
        if (!marks.errorRing.isNull()) {
            painter.setPen(atomPen(color, ctx.lineWidth));
            // Clears the brush left by the label fills, so the ring is only stroked.
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(marks.errorRing);
        }
    }
}

void paintElectronLayer(QPainter& painter, const PaintContext& ctx, const RenderStyle& render)
{
    for (size_t i = 0; i < ctx.doc.atoms.size(); ++i) {
        const ElectronMarks& marks = ctx.labels.electrons[i];
        // Skipping here leaves the painter state alone for atoms without electron marks.
        if (marks.dots.empty() && marks.partial.path.isEmpty())
            continue;
        const QColor color = ownColor(ctx.doc.atoms[i].color, render.ink);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(color));
        for (const QRectF& dot : marks.dots)
            painter.drawEllipse(dot);
        fill(painter, marks.partial, color);
    }
}

void paintBracketLayer(QPainter& painter, const PaintContext& ctx, const RenderStyle& render)
{
    for (const BracketMarks& marks : ctx.labels.brackets) {
        // Set again on each pass because the previous label's fill leaves no pen.
        painter.setPen(atomPen(render.ink, ctx.lineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(marks.left);
        painter.drawPath(marks.right);
        fill(painter, marks.label, render.ink);
    }
}

void paintNumberLayer(QPainter& painter, const PaintContext& ctx, const RenderStyle& render)
{
    for (size_t i = 0; i < ctx.doc.atoms.size(); ++i)
        fill(painter, ctx.labels.numbers[i], ownColor(ctx.doc.atoms[i].color, render.ink));
}

void paintStereoLayer(QPainter& painter, const PaintContext& ctx, const RenderStyle& render)
{
    for (const Glyphs& glyphs : ctx.labels.stereo)
        fill(painter, glyphs, render.ink);
}
