#pragma once

#include "render/render_style.h"

class QPainter;
struct Document;
struct PaintContext;

// Paints the whole drawing in drawing coordinates; the caller sets any transform beforehand.
void paintDocument(QPainter& painter, const Document& doc, const RenderStyle& style);
// Paints a drawing prepared by preparePaint, as paintDocument does once it has prepared it.
void paintPrepared(QPainter& painter, const PaintContext& ctx, const RenderStyle& style);
