#include "module/pictures.h"

#include "chem/components.h"
#include "chem/files.h"
#include "document/document.h"
#include "module/checks.h"
#include "render/drawing_style.h"
#include "render/export.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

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

// Raises MemoryError with words, ": " and the engine's message (the message alone without words).
[[noreturn]] void raiseMemoryError(const PictureAllocationError& error, const std::string& words)
{
    PyErr_SetString(PyExc_MemoryError, (words.empty() ? error.what() : words + ": " + error.what()).c_str());
    throw py::error_already_set();
}

// Whether a file written at path may take the place of what is there: nothing yet, or a regular file with no
// other hard link, named directly or through symbolic links (the file they lead to is then replaced). A
// device, a FIFO or a directory is never replaced, nor is a file that another name shares.
Result<Done> replaceable(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return Done{};
        return Failure{std::strerror(errno)};
    }
    if (::stat(path.c_str(), &info) != 0)
        return Failure{std::strerror(errno)};
    if (S_ISDIR(info.st_mode))
        return Failure{"it is a directory"};
    if (!S_ISREG(info.st_mode))
        return Failure{"it is not a regular file"};
    if (info.st_nlink != 1)
        return Failure{"the file has another hard link, which would keep the old content"};
    return Done{};
}

// Writes bytes to path unless what is there may not be replaced.
Result<Done> writeReplacing(const std::string& path, const QByteArray& bytes)
{
    Result<Done> allowed = replaceable(path);
    if (!allowed)
        return allowed;
    return writeWholeFile(QString::fromStdString(path), bytes);
}

} // namespace

std::string documentSvg(const Document& doc)
{
    required(chem::withinPictureBudget(doc));
    return required(renderSvg(doc, exportOptions(300.0))).toStdString();
}

py::bytes documentPng(const Document& doc, double dpi)
{
    required(chem::withinPictureBudget(doc));
    try {
        const QByteArray bytes = required(renderPng(doc, exportOptions(dpi)));
        return py::bytes(bytes.constData(), size_t(bytes.size()));
    } catch (const PictureAllocationError& error) {
        raiseMemoryError(error, "");
    }
}

void saveDocument(const Document& doc, const std::string& path)
{
    const std::string words = "cannot write " + path;
    std::vector<std::string> notes;
    const QByteArray bytes = required(chem::savedBytes(doc, QString::fromStdString(path), &notes), words);
    // Before the file is written: a warning that the filter makes an error leaves the file as it was.
    warnOfNotes(path + ": ", notes);
    required(writeReplacing(path, bytes), words);
}

void exportPicture(const Document& doc, const std::string& path)
{
    const std::string words = "cannot export " + path;
    required(chem::withinPictureBudget(doc), words);
    required(replaceable(path), words);
    try {
        required(exportDocument(doc, QString::fromStdString(path), exportOptions(300.0)), words);
    } catch (const PictureAllocationError& error) {
        raiseMemoryError(error, words);
    }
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
