#include "render/export.h"

#include "chem/elements.h"
#include "chem/formats.h"
#include "document/budget.h"
#include "document/document.h"
#include "render/bounds.h"
#include "render/drawing_style.h"
#include "render/paint_context.h"
#include "render/paint_cost.h"
#include "render/painter.h"
#include "render/png_writer.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

constexpr double pointsPerInch = 72;
constexpr double metresPerInch = 0.0254;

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

std::string number(double v)
{
    return QString::number(v, 'g', 15).toStdString();
}

// Why no picture is made of the drawing with these options; empty when one is. A drawing beyond the
// paintable limits gives none rather than sizes past int or an infinite frame; only raster pictures have a
// resolution.
std::string pictureFault(const Document& doc, const ExportOptions& options, bool raster)
{
    const std::string unpaintable = doc.unpaintableReason();
    if (!unpaintable.empty())
        return unpaintable;
    const auto positive = [](double v) { return std::isfinite(v) && v > 0; };
    if (raster && !positive(options.dpi))
        return "dpi " + number(options.dpi) + " is not a positive finite number";
    if (!positive(options.scale))
        return "scale " + number(options.scale) + " is not a positive finite number";
    if (!std::isfinite(options.margin))
        return "margin " + number(options.margin) + " is not a finite number";
    return {};
}

std::string pictureOf(const QSizeF& pixels)
{
    return "picture of " + number(pixels.width()) + " x " + number(pixels.height()) + " pixels";
}

// Why the drawing is not painted onto a device of that size, in units of deviceFactor picture points: more
// pairs of bonds near each other or crossings than the search for crossings meets, more outline points than
// any picture takes or, on a raster, more painted pixels. Counted by a paint that draws nothing, before the
// picture is allocated.
std::optional<Failure> paintCostFault(const PaintContext& ctx, const ExportFrame& frame,
                                      const ExportOptions& options, double deviceFactor, const QSizeF& device,
                                      bool raster)
{
    if (!ctx.crossings)
        return ctx.crossings.failure();
    PaintCostDevice counter(device);
    QPainter painter(&counter);
    paintFramed(painter, ctx, frame, options, deviceFactor);
    painter.end();
    const PaintCost cost = counter.cost();
    if (cost.outlinePoints > maxPictureOutlinePoints)
        return pastBudget("outline points", cost.outlinePoints, maxPictureOutlinePoints);
    if (raster && cost.pixels > maxPaintedPixels)
        return Failure{pictureOf(device) + " paints " + number(std::round(cost.pixels)) +
                       " pixels, counted again where its items overlap, more than the limit of " +
                       number(maxPaintedPixels)};
    return std::nullopt;
}

// The raster picture of the drawing, refused as pictureFault says, over the pixel budget and, for a PNG, over
// the PNG side limit, before anything is painted.
Result<QImage> rasterImage(const Document& doc, const ExportOptions& options, bool png)
{
    const std::string fault = pictureFault(doc, options, true);
    if (!fault.empty())
        return Failure{fault};
    const PaintContext ctx = prepareExport(doc);
    const ExportFrame frame = frameOf(ctx, options);
    const QSizeF pixels = rasterSize(frame, options.dpi);
    if (!withinPixelBudget(pixels))
        return Failure{pictureOf(pixels) + " is larger than the limit of " + number(maxRasterPixels) +
                       " pixels"};
    if (png && std::max(pixels.width(), pixels.height()) > maxPngSide)
        return Failure{pictureOf(pixels) + " has a side longer than the " + number(maxPngSide) +
                       " pixels a PNG holds"};
    const QByteArray json = ctx.doc.toJson();
    const QString text = QString::fromUtf8(json);
    if (std::optional<Failure> refusal = embeddedPastBudget(json, textEntryBytes(text)))
        return *refusal;
    const double deviceFactor = options.dpi / pointsPerInch;
    if (const std::optional<Failure> costly = paintCostFault(ctx, frame, options, deviceFactor, pixels, true))
        return *costly;
    QImage image(int(pixels.width()), int(pixels.height()), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw PictureAllocationError("cannot allocate a " + pictureOf(pixels));
    const int dotsPerMetre = int(std::clamp(options.dpi / metresPerInch, double(INT_MIN), double(INT_MAX)));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintFramed(painter, ctx, frame, options, deviceFactor);
    painter.end();
    image.setText("vorlane", text);
    return image;
}

// Writes the base64 form of bytes, as QByteArray::toBase64 gives it, from out on; returns its end.
char* writeBase64(const QByteArray& bytes, char* out)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 2 < n; i += 3) {
        const unsigned v = unsigned(in[i]) << 16 | unsigned(in[i + 1]) << 8 | in[i + 2];
        *out++ = digits[v >> 18];
        *out++ = digits[(v >> 12) & 63];
        *out++ = digits[(v >> 6) & 63];
        *out++ = digits[v & 63];
    }
    if (i < n) {
        const unsigned v = unsigned(in[i]) << 16 | (i + 1 < n ? unsigned(in[i + 1]) << 8 : 0);
        *out++ = digits[v >> 18];
        *out++ = digits[(v >> 12) & 63];
        *out++ = i + 1 < n ? digits[(v >> 6) & 63] : '=';
        *out++ = '=';
    }
    return out;
}

// The SVG picture with the drawing's native text, in base64, in a metadata element right after the root's
// start tag; put together in one buffer of the final size.
QByteArray withMetadata(const QByteArray& svg, const QByteArray& json)
{
    const qsizetype root = svg.indexOf("<svg");
    const qsizetype close = root < 0 ? -1 : svg.indexOf('>', root);
    if (close < 0)
        return svg;
    static constexpr char open[] = "\n<metadata id=\"vorlane\">";
    static constexpr char end[] = "</metadata>";
    const qsizetype head = close + 1;
    QByteArray out(head + qsizetype(sizeof open - 1) + 4 * ((json.size() + 2) / 3) +
                       qsizetype(sizeof end - 1) + (svg.size() - head),
                   Qt::Uninitialized);
    char* at = std::copy_n(svg.constData(), head, out.data());
    at = std::copy_n(open, sizeof open - 1, at);
    at = writeBase64(json, at);
    at = std::copy_n(end, sizeof end - 1, at);
    std::copy(svg.constData() + head, svg.constData() + svg.size(), at);
    return out;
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

bool withinPixelBudget(const QSizeF& pixels)
{
    return pixels.width() * pixels.height() <= maxRasterPixels;
}

void paintForExport(QPainter& painter, const Document& doc, const ExportOptions& options, double deviceFactor)
{
    const PaintContext ctx = prepareExport(doc);
    paintFramed(painter, ctx, frameOf(ctx, options), options, deviceFactor);
}

Result<QImage> renderImage(const Document& doc, const ExportOptions& options)
{
    return rasterImage(doc, options, false);
}

Result<QByteArray> renderPng(const Document& doc, const ExportOptions& options)
{
    const Result<QImage> image = rasterImage(doc, options, true);
    if (!image)
        return image.failure();
    Result<QByteArray> bytes = encodePng(*image);
    if (!bytes)
        return Failure{"the PNG encoder refused the " + pictureOf(image->size()) + ": " + bytes.reason()};
    return bytes;
}

Result<QByteArray> renderSvg(const Document& doc, const ExportOptions& options)
{
    const std::string fault = pictureFault(doc, options, false);
    if (!fault.empty())
        return Failure{fault};
    const QByteArray json = doc.toJson();
    if (std::optional<Failure> refusal = embeddedPastBudget(json, 0))
        return *refusal;
    const PaintContext ctx = prepareExport(doc);
    const ExportFrame frame = frameOf(ctx, options);
    const double width = frame.source.width() * frame.scale;
    const double height = frame.source.height() * frame.scale;
    if (const std::optional<Failure> costly =
            paintCostFault(ctx, frame, options, 1, QSizeF(width, height), false))
        return *costly;
    QBuffer buffer;
    {
        // The generator holds the whole picture as text until it is gone.
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(QSize(svgDimension(width), svgDimension(height)));
        generator.setViewBox(QRectF(0, 0, width, height));
        generator.setResolution(int(pointsPerInch));
        generator.setTitle(QStringLiteral("Vorlane"));
        QPainter painter(&generator);
        paintFramed(painter, ctx, frame, options, 1);
        painter.end();
    }
    return withMetadata(buffer.data(), json);
}

Result<QByteArray> renderPdf(const Document& doc, const ExportOptions& options)
{
    const std::string fault = pictureFault(doc, options, false);
    if (!fault.empty())
        return Failure{fault};
    const QByteArray json = doc.toJson();
    if (std::optional<Failure> refusal = embeddedPastBudget(json, json.size()))
        return *refusal;
    const PaintContext ctx = prepareExport(doc);
    const ExportFrame frame = frameOf(ctx, options);
    const QSizeF page(frame.source.width() * frame.scale, frame.source.height() * frame.scale);
    if (const std::optional<Failure> costly = paintCostFault(ctx, frame, options, 1, page, false))
        return *costly;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(int(pointsPerInch));
        writer.setPageSize(QPageSize(page, QPageSize::Point, QString(), QPageSize::FuzzyMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        writer.setCreator(QStringLiteral("Vorlane"));
        writer.addFileAttachment(QStringLiteral("drawing.vorl"), json,
                                 QStringLiteral("application/x-vorlane"));
        // An atom that names no element has no MOL form; the picture still carries the drawing.
        const bool chemical = std::all_of(doc.atoms.begin(), doc.atoms.end(),
                                          [](const Atom& atom) { return chem::knownAtomicNumber(atom.z); });
        if (!doc.atoms.empty() && chemical) {
            const Result<std::string> mol = chem::toMolBlock(ctx.expansion, false);
            if (mol)
                writer.addFileAttachment(QStringLiteral("structure.mol"), QByteArray::fromStdString(*mol),
                                         QStringLiteral("chemical/x-mdl-molfile"));
        }
        QPainter painter(&writer);
        paintFramed(painter, ctx, frame, options, 1);
        painter.end();
    }
    return bytes;
}

Result<Done> exportDocument(const Document& doc, const QString& path, const ExportOptions& options)
{
    if (isEmptyDrawing(doc))
        return Failure{"nothing to draw: the drawing has no atoms, arrows or texts"};
    const QString suffix = QFileInfo(path).suffix().toLower();
    Result<QByteArray> bytes = Failure{};
    if (suffix == u"png")
        bytes = renderPng(doc, options);
    else if (suffix == u"svg")
        bytes = renderSvg(doc, options);
    else if (suffix == u"pdf")
        bytes = renderPdf(doc, options);
    else
        return Failure{"the suffix \"" + suffix.toStdString() + "\" names no picture format (png, svg, pdf)"};
    if (!bytes)
        return bytes.failure();
    return writeWholeFile(path, *bytes);
}

namespace {

// Why an operation on the file failed: the system's word for it, which Qt's own text leaves out for a failed
// flush ("Unknown error" for a full disk), else Qt's.
Failure fileFailure(const QSaveFile& file, int error)
{
    return Failure{error != 0 ? std::strerror(error) : file.errorString().toStdString()};
}

} // namespace

Result<Done> writeWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return fileFailure(file, errno);
    // A short write (a full disk) shows in write or in the flush; only a complete file replaces the target.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const Failure failure = fileFailure(file, errno);
        file.cancelWriting();
        return failure;
    }
    errno = 0;
    if (!file.commit())
        return fileFailure(file, errno);
    return Done{};
}
