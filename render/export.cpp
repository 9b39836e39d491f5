#include "render/export.h"

#include "chem/formats.h"
#include "document/document.h"
#include "render/bounds.h"
#include "render/drawing_style.h"
#include "render/painter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <climits>
#include <cmath>

namespace {

constexpr double pointsPerInch = 72;
constexpr double metresPerInch = 0.0254;

bool isEmptyDrawing(const Document& doc)
{
    return doc.atoms.empty() && doc.arrows.empty() && doc.texts.empty();
}

// Pixels along one frame side: at least 1, or -1 when the size is not a usable int.
int pixelDimension(double units, double scale, double dpi)
{
    const double pixels = units * scale * dpi / pointsPerInch;
    if (pixels < 1)
        return 1;
    if (!(pixels < double(INT_MAX)))
        return -1;
    return qRound(pixels);
}

// PNG bytes of an image; empty when it cannot be encoded.
QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace

ExportFrame exportFrame(const Document& doc, const ExportOptions& options)
{
    const double s = exportScale(doc) * options.scale;
    const QRectF page = pageRect(doc);
    if (page.width() > 0 && page.height() > 0)
        return {page, s};
    const QRectF b = documentBounds(doc);
    const double m = options.margin / s;
    return {QRectF(b.x() - m, b.y() - m, b.width() + 2 * m, b.height() + 2 * m), s};
}

void paintForExport(QPainter& painter, const Document& doc, const ExportOptions& options, double deviceFactor)
{
    const ExportFrame frame = exportFrame(doc, options);
    painter.scale(frame.scale * deviceFactor, frame.scale * deviceFactor);
    painter.translate(-frame.source.x(), -frame.source.y());
    if (options.background.alpha() != 0)
        painter.fillRect(frame.source, options.background);
    const RenderStyle exportStyle{Qt::black, QColor(220, 40, 40), 0};
    paintDocument(painter, doc, exportStyle);
}

QImage renderImage(const Document& doc, const ExportOptions& options)
{
    const ExportFrame frame = exportFrame(doc, options);
    const int width = pixelDimension(frame.source.width(), frame.scale, options.dpi);
    const int height = pixelDimension(frame.source.height(), frame.scale, options.dpi);
    const double dotsPerMetre = options.dpi / metresPerInch;
    if (width < 0 || height < 0 || !(std::abs(dotsPerMetre) < double(INT_MAX)))
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDotsPerMeterX(int(dotsPerMetre));
    image.setDotsPerMeterY(int(dotsPerMetre));
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintForExport(painter, doc, options, options.dpi / pointsPerInch);
    painter.end();
    image.setText("vorlane", QString::fromUtf8(doc.toJson()));
    return image;
}

QByteArray renderSvg(const Document& doc, const ExportOptions& options)
{
    const ExportFrame frame = exportFrame(doc, options);
    const double width = frame.source.width() * frame.scale;
    const double height = frame.source.height() * frame.scale;
    QBuffer buffer;
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(qRound(width), qRound(height)));
    generator.setViewBox(QRectF(0, 0, width, height));
    generator.setResolution(int(pointsPerInch));
    generator.setTitle(QStringLiteral("Vorlane"));
    QPainter painter(&generator);
    paintForExport(painter, doc, options, 1);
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
    const ExportFrame frame = exportFrame(doc, options);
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
        if (!doc.atoms.empty()) {
            const std::string mol = chem::toMolBlock(doc, false);
            if (!mol.empty())
                writer.addFileAttachment(QStringLiteral("structure.mol"), QByteArray::fromStdString(mol),
                                         QStringLiteral("chemical/x-mdl-molfile"));
        }
        QPainter painter(&writer);
        paintForExport(painter, doc, options, 1);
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
        bytes = pngBytes(renderImage(doc, options));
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
