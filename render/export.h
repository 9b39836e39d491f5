#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "document/result.h"

#include <new>
#include <string>
#include <utility>

class QPainter;
struct Document;

// Resolution, background, zoom and margin (picture points) of an exported picture.
struct ExportOptions {
    double dpi = 300;
    QColor background = Qt::transparent;
    double scale = 1;
    double margin = 0;
};

// The part of the drawing that becomes the picture and the picture points per drawing unit.
struct ExportFrame {
    QRectF source;
    double scale = 1;
};

// Most pixels a raster picture may have: an A4 page at 1000 dots per inch (96.7 million) fits, and the image
// then takes 400 MB. A larger picture is refused before anything is allocated.
constexpr double maxRasterPixels = 100e6;
// Most pixels along either side of a PNG: the limit of the PNG library, which refuses to encode a wider or
// taller picture.
constexpr double maxPngSide = 1e6;

// Thrown when the pixels of a raster picture within the budget cannot be allocated; what() says how many.
class PictureAllocationError : public std::bad_alloc {
public:
    explicit PictureAllocationError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// The drawing's page, or its bounds grown by the margin, and the picture scale.
ExportFrame exportFrame(const Document& doc, const ExportOptions& options);
// Width and height in pixels of the raster picture of a frame at dpi, each at least 1; not limited to int.
QSizeF rasterSize(const ExportFrame& frame, double dpi);
// Whether a raster picture of that many pixels is made: a finite size of at most maxRasterPixels.
bool withinPixelBudget(const QSizeF& pixels);
// Paints the drawing framed for a picture whose device units are deviceFactor times picture points.
void paintForExport(QPainter& painter, const Document& doc, const ExportOptions& options,
                    double deviceFactor);
// Raster picture carrying the drawing as its "vorlane" text entry, or why none is made: a dpi, scale or
// margin that is not a positive finite number (a finite one for the margin), a picture over the pixel
// budget, or one whose paint would pass maxPictureOutlinePoints or maxPaintedPixels (render/paint_cost.h).
// Throws PictureAllocationError when its pixels cannot be allocated.
Result<QImage> renderImage(const Document& doc, const ExportOptions& options);
// PNG bytes of the raster picture, refused as renderImage refuses and, before any work, when a side is longer
// than maxPngSide.
Result<QByteArray> renderPng(const Document& doc, const ExportOptions& options);
// SVG document carrying the drawing in its metadata; refused when the scale or the margin is not usable, or
// when its paint would pass maxPictureOutlinePoints.
Result<QByteArray> renderSvg(const Document& doc, const ExportOptions& options);
// Single-page PDF document carrying the drawing and its MOL file as attachments; refused as renderSvg.
Result<QByteArray> renderPdf(const Document& doc, const ExportOptions& options);
// Writes a png, svg or pdf picture chosen by the path's suffix, or says why nothing was written.
Result<Done> exportDocument(const Document& doc, const QString& path, const ExportOptions& options);
// Writes bytes to path through a temporary file that replaces the target only once complete, or says why
// nothing was written; an existing file is then left as it was.
Result<Done> writeWholeFile(const QString& path, const QByteArray& bytes);
