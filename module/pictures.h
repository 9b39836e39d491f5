#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

struct Document;

// The exported SVG picture as text.
std::string documentSvg(const Document& doc);
// The exported PNG picture at dpi.
pybind11::bytes documentPng(const Document& doc, double dpi);
// Writes .vorl, .cdxml or .cdx for those suffixes, else MOL; raises ValueError when the file cannot be
// written, the drawing does not convert, or the path holds something other than a regular file of its own (a
// device, a FIFO, a directory, a file with another hard link), leaving an existing file as it was.
void saveDocument(const Document& doc, const std::string& path);
// Writes the picture the suffix names; raises ValueError when nothing was written or the path holds something
// save would not replace either.
void exportPicture(const Document& doc, const std::string& path);
// Name of the drawing's style.
std::string styleName(const Document& doc);
// Sets the drawing's style by its exact name; raises ValueError for an unknown name.
void setStyleName(Document& doc, const std::string& name);
// Names of the built-in drawing styles.
std::vector<std::string> drawingStyleNames();
