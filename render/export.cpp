#include "render/export.h"

#include "chem/elements.h"
#include "chem/formats.h"
#include "document/document.h"
#include "render/bounds.h"
#include "render/drawing_style.h"
#include "render/paint_context.h"
#include "render/painter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double pointsPerInch = 72;
constexpr double metresPerInch = 0.0254;
// Qt's PNG quality for the fastest zlib compression that still compresses: pictures of drawings are mostly
// blank, so the files stay small while encoding takes a fraction of the default's time.
constexpr int pngQuality = 85;

bool isEmptyDrawing(const Document& doc)
{
    return doc.atoms.empty() && doc.arrows.empty() && doc.texts.empty();
}

// Pixels along one frame side: at least 1, halves rounded away from zero.
double pixelDimension(double units, double scale, double dpi)
{
    const double pixels = units * scale * dpi / pointsPerInch;
    return pixels < 1 ? 1 : std::round(pixels);
}

// An SVG size in whole points, held within int.
int svgDimension(double points)
{
    return points < double(INT_MAX) ? qRound(points) : INT_MAX;
}

// A drawing beyond the paintable limits gives no picture rather than sizes past int or an infinite frame.
bool paintable(const Document& doc)
{
    return doc.unpaintableReason().empty();
}

// Every export paints with the drawing style's line width.
PaintContext prepareExport(const Document& doc)
{
    return preparePaint(doc, drawingStyle(doc.style).lineWidth);
}

ExportFrame frameOf(const PaintContext& ctx, const ExportOptions& options)
{
    const double s = exportScale(ctx.doc) * options.scale;
    const QRectF page = pageRect(ctx.doc);
    if (page.width() > 0 && page.height() > 0)
        return {page, s};
    const QRectF b = preparedBounds(ctx);
    const double m = options.margin / s;
    return {QRectF(b.x() - m, b.y() - m, b.width() + 2 * m, b.height() + 2 * m), s};
}

void paintFramed(QPainter& painter, const PaintContext& ctx, const ExportFrame& frame,
                 const ExportOptions& options, double deviceFactor)
{
    painter.scale(frame.scale * deviceFactor, frame.scale * deviceFactor);
    painter.translate(-frame.source.x(), -frame.source.y());
    if (options.background.alpha() != 0)
        painter.fillRect(frame.source, options.background);
    const RenderStyle exportStyle{Qt::black, QColor(220, 40, 40), 0};
    paintPrepared(painter, ctx, exportStyle);
}


} // namespace

ExportFrame exportFrame(const Document& doc, const ExportOptions& options)
{
    return frameOf(prepareExport(doc), options);
}

QSizeF rasterSize(const ExportFrame& frame, double dpi)
{
    return QSizeF(pixelDimension(frame.source.width(), frame.scale, dpi),
                  pixelDimension(frame.source.height(), frame.scale, dpi));
}

QByteArray encodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG", pngQuality))
        return {};
    return bytes;
}

bool withinPixelBudget(const QSizeF& pixels)
{
    return pixels.width() * pixels.height() <= maxRasterPixels;
}

void paintForExport(QPainter& painter, const Document& doc, const ExportOptions& options, double deviceFactor)
{
    const PaintContext ctx = prepareExport(doc);
    paintFramed(painter, ctx, frameOf(ctx, options), options, deviceFactor);
}

QImage renderImage(const Document& doc, const ExportOptions& options)
{
    if (!paintable(doc))
        return QImage();
    const PaintContext ctx = prepareExport(doc);
    const ExportFrame frame = frameOf(ctx, options);
    const QSizeF pixels = rasterSize(frame, options.dpi);
    if (!withinPixelBudget(pixels))
        return QImage();
    QImage image(int(pixels.width()), int(pixels.height()), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    const int dotsPerMetre = int(std::clamp(options.dpi / metresPerInch, double(INT_MIN), double(INT_MAX)));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintFramed(painter, ctx, frame, options, options.dpi / pointsPerInch);
    painter.end();
    image.setText("vorlane", QString::fromUtf8(doc.toJson()));
    return image;
}

QByteArray renderSvg(const Document& doc, const ExportOptions& options)
{
    if (!paintable(doc))
        return {};
    const PaintContext ctx = prepareExport(doc);
    const ExportFrame frame = frameOf(ctx, options);
    const double width = frame.source.width() * frame.scale;
    const double height = frame.source.height() * frame.scale;
    QBuffer buffer;
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(svgDimension(width), svgDimension(height)));
    generator.setViewBox(QRectF(0, 0, width, height));
    generator.setResolution(int(pointsPerInch));
    generator.setTitle(QStringLiteral("Vorlane"));
    QPainter painter(&generator);
    paintFramed(painter, ctx, frame, options, 1);
    painter.end();

    QByteArray svg = buffer.data();
    const qsizetype root = svg.indexOf("<svg");
    const qsizetype close = root < 0 ? -1 : svg.indexOf('>', root);
    if (close >= 0)
        svg.insert(close + 1, "\n<metadata id=\"vorlane\">" + doc.toJson().toBase64() + "</metadata>");
    return svg;
}

QByteArray renderPdf(const Document& doc, const ExportOptions& options)
{
    if (!paintable(doc))
        return {};
    const PaintContext ctx = prepareExport(doc);
    const ExportFrame frame = frameOf(ctx, options);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(int(pointsPerInch));
        writer.setPageSize(
            QPageSize(QSizeF(frame.source.width() * frame.scale, frame.source.height() * frame.scale),
                      QPageSize::Point, QString(), QPageSize::FuzzyMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        writer.setCreator(QStringLiteral("Vorlane"));
        writer.addFileAttachment(QStringLiteral("drawing.vorl"), doc.toJson(),
                                 QStringLiteral("application/x-vorlane"));
        // An atom that names no element has no MOL form; the picture still carries the drawing.
        const bool chemical = std::all_of(doc.atoms.begin(), doc.atoms.end(),
                                          [](const Atom& atom) { return chem::knownAtomicNumber(atom.z); });
        if (!doc.atoms.empty() && chemical) {
            const std::string mol = chem::toMolBlock(doc, false);
            if (!mol.empty())
                writer.addFileAttachment(QStringLiteral("structure.mol"), QByteArray::fromStdString(mol),
                                         QStringLiteral("chemical/x-mdl-molfile"));
        }
        QPainter painter(&writer);
        paintFramed(painter, ctx, frame, options, 1);
        painter.end();
    }
    return bytes;
}

bool exportDocument(const Document& doc, const QString& path, const ExportOptions& options)
{
    if (isEmptyDrawing(doc))
        return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray bytes;
    if (suffix == u"png")
        bytes = encodePng(renderImage(doc, options));
    else if (suffix == u"svg")
        bytes = renderSvg(doc, options);
    else if (suffix == u"pdf")
        bytes = renderPdf(doc, options);
    else
        return false;
    return writeWholeFile(path, bytes);
}

bool writeWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly))
        return false;
    // A short write (a full disk) shows in write or in the flush; only a complete file replaces the target.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
