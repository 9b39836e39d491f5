#include "module/pictures.h"

#include "chem/cdxml_writer.h"
#include "document/document.h"
#include "module/text_outputs.h"
#include "render/drawing_style.h"
#include "render/export.h"

#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>

namespace py = pybind11;

namespace {

ExportOptions exportOptions(double dpi)
{
    ExportOptions options;
    options.dpi = dpi;
    options.background = QColor(Qt::transparent);
    options.scale = 1.0;
    options.margin = 0.0;
    return options;
}

// Why no raster picture was made: over the pixel budget (ValueError) or out of memory (MemoryError); prefix
// leads the message.
[[noreturn]] void raiseRasterFailure(const Document& doc, const ExportOptions& options,
                                     const std::string& prefix)
{
    const QSizeF pixels = rasterSize(exportFrame(doc, options), options.dpi);
    const std::string size = QString::number(pixels.width(), 'g', 15).toStdString() + " x " +
                             QString::number(pixels.height(), 'g', 15).toStdString() + " pixels";
    if (!withinPixelBudget(pixels))
        throw py::value_error(prefix + "picture of " + size + " is larger than the limit of " +
                              QString::number(maxRasterPixels, 'g', 15).toStdString() + " pixels");
    PyErr_SetString(PyExc_MemoryError, (prefix + "cannot allocate a picture of " + size).c_str());
    throw py::error_already_set();
}

// The bytes save writes for the path's suffix.
QByteArray savedBytes(const Document& doc, const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"vorl")
        return doc.toJson();
    if (suffix == u"cdxml")
        return chem::toCdxml(doc).value_or(QByteArray());
    if (suffix == u"cdx")
        return chem::toCdx(doc).value_or(QByteArray());
    return QByteArray::fromStdString(documentMolBlock(doc));
}

// Whether a file written at path may take the place of what is there: nothing yet, or a regular file with no
// other hard link, named directly or through symbolic links (the file they lead to is then replaced). A
// device, a FIFO or a directory is never replaced, nor is a file that another name shares.
bool replaceable(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
}

} // namespace

std::string documentSvg(const Document& doc)
{
    return renderSvg(doc, exportOptions(300.0)).toStdString();
}

py::bytes documentPng(const Document& doc, double dpi)
{
    const ExportOptions options = exportOptions(dpi);
    const QImage image = renderImage(doc, options);
    if (image.isNull())
        raiseRasterFailure(doc, options, "");
    const QByteArray bytes = encodePng(image);
    return py::bytes(bytes.constData(), size_t(bytes.size()));
}

void saveDocument(const Document& doc, const std::string& path)
{
    const QString target = QString::fromStdString(path);
    const QByteArray bytes = savedBytes(doc, target);
    if (!replaceable(path) || !writeWholeFile(target, bytes))
        throw py::value_error("cannot write " + path);
}

void exportPicture(const Document& doc, const std::string& path)
{
    const QString target = QString::fromStdString(path);
    const ExportOptions options = exportOptions(300.0);
    if (replaceable(path) && exportDocument(doc, target, options))
        return;
    if (QFileInfo(target).suffix().toLower() == u"png" &&
        !withinPixelBudget(rasterSize(exportFrame(doc, options), options.dpi)))
        raiseRasterFailure(doc, options, "cannot export " + path + ": ");
    throw py::value_error("cannot export " + path);
}

std::string styleName(const Document& doc)
{
    return drawingStyle(doc.style).name.toStdString();
}

void setStyleName(Document& doc, const std::string& name)
{
    const QString wanted = QString::fromStdString(name);
    const DrawingStyle& style = drawingStyle(wanted);
    if (style.name != wanted)
        throw py::value_error("unknown drawing style: " + name);
    doc.style = style.name == drawingStyles().front().name ? QString() : style.name;
}

std::vector<std::string> drawingStyleNames()
{
    std::vector<std::string> names;
    for (const DrawingStyle& style : drawingStyles())
        names.push_back(style.name.toStdString());
    return names;
}
