#include "render/label_painter.h"

#include "document/document.h"
#include "render/paint_context.h"
#include "render/render_style.h"
#include "render/text_painting.h"

#include <QPainter>

namespace {

QPen atomPen(const QColor& color, double width)
{
    return solidPen(color, width, Qt::SquareCap, Qt::BevelJoin);
}

void fill(QPainter& painter, const Glyphs& glyphs)
{
    if (!glyphs.path.isEmpty())
        fillGlyphs(painter, glyphs.path);
}

} // namespace

void paintAtomLayer(QPainter& painter, const PaintContext& ctx, const RenderStyle& render)
{
    for (size_t i = 0; i < ctx.doc.atoms.size(); ++i) {
        const AtomMarks& marks = ctx.labels.atoms[i];
        const bool error = ctx.chemistry.atoms[i].valenceError;
        painter.setPen(
            atomPen(error ? render.errorColor : ownColor(ctx.doc.atoms[i].color, render.ink), ctx.lineWidth));
        for (const Glyphs& glyphs : marks.label)
            fill(painter, glyphs);
        fill(painter, marks.charge);
        if (!marks.errorRing.isNull())
            painter.drawEllipse(marks.errorRing);
    }
}

void paintElectronLayer(QPainter& painter, const PaintContext& ctx, const RenderStyle& render)
{
    for (size_t i = 0; i < ctx.doc.atoms.size(); ++i) {
        const ElectronMarks& marks = ctx.labels.electrons[i];
        if (marks.dots.empty() && marks.partial.path.isEmpty())
            continue;
        const QColor color = ownColor(ctx.doc.atoms[i].color, render.ink);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(color));
        for (const QRectF& dot : marks.dots)
            painter.drawEllipse(dot);
        painter.setBrush(Qt::NoBrush);
        if (!marks.partial.path.isEmpty()) {
            painter.setPen(atomPen(color, ctx.lineWidth));
            fill(painter, marks.partial);
        }
    }
}

void paintBracketLayer(QPainter& painter, const PaintContext& ctx, const RenderStyle& render)
{
    for (const BracketMarks& marks : ctx.labels.brackets) {
        painter.setPen(atomPen(render.ink, ctx.lineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(marks.left);
        painter.drawPath(marks.right);
        fill(painter, marks.label);
    }
}

void paintNumberLayer(QPainter& painter, const PaintContext& ctx, const RenderStyle& render)
{
    for (size_t i = 0; i < ctx.doc.atoms.size(); ++i) {
        if (ctx.labels.numbers[i].path.isEmpty())
            continue;
        painter.setPen(atomPen(ownColor(ctx.doc.atoms[i].color, render.ink), ctx.lineWidth));
        fill(painter, ctx.labels.numbers[i]);
    }
}

void paintStereoLayer(QPainter& painter, const PaintContext& ctx, const RenderStyle& render)
{
    if (ctx.labels.stereo.empty())
        return;
    painter.setPen(atomPen(render.ink, ctx.lineWidth));
    for (const Glyphs& glyphs : ctx.labels.stereo)
        fill(painter, glyphs);
}
