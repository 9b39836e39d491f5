#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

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

// The drawing's page, or its bounds grown by the margin, and the picture scale.
ExportFrame exportFrame(const Document& doc, const ExportOptions& options);
// Width and height in pixels of the raster picture of a frame at dpi, each at least 1; not limited to int.
QSizeF rasterSize(const ExportFrame& frame, double dpi);
// Whether a raster picture of that many pixels is made: a finite size of at most maxRasterPixels.
bool withinPixelBudget(const QSizeF& pixels);
// Paints the drawing framed for a picture whose device units are deviceFactor times picture points.
void paintForExport(QPainter& painter, const Document& doc, const ExportOptions& options,
                    double deviceFactor);
// Raster picture carrying the drawing as its "vorlane" text entry; null when it is over the pixel budget or
// cannot be allocated.
QImage renderImage(const Document& doc, const ExportOptions& options);
// SVG document carrying the drawing in its metadata.
QByteArray renderSvg(const Document& doc, const ExportOptions& options);
// Single-page PDF document carrying the drawing and its MOL file as attachments.
QByteArray renderPdf(const Document& doc, const ExportOptions& options);
// PNG bytes of a raster picture, quickly compressed; empty when the image is null or cannot be encoded.
QByteArray encodePng(const QImage& image);
// Writes a png, svg or pdf picture chosen by the path's suffix; false when nothing was written.
bool exportDocument(const Document& doc, const QString& path, const ExportOptions& options);
// Writes bytes to path through a temporary file that replaces the target only once complete; false when
// nothing was written, and then an existing file is left as it was.
bool writeWholeFile(const QString& path, const QByteArray& bytes);
