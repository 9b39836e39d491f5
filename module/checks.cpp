/*
 * Turns what the engine takes and gives back into Python terms. Index checks raise IndexError, and
 * text bound for Python is decoded with backslash escapes so that bytes that are not UTF-8
 * survive. Notes become one UserWarning, and a registered translator rewrites exception words that
 * would not decode. readableText is the shared step: warnOfNotes and the translator both pass
 * their words through it before the interpreter sees them.
 */
#include "module/checks.h"

#include "document/document.h"

#include <Python.h>

#include <algorithm>
#include <exception>

namespace py = pybind11;

void requireAtomIndex(const Document& doc, int atom)
{
    if (atom < 0 || atom >= int(doc.atoms.size()))
        throw py::index_error("no such atom: " + std::to_string(atom));
}

std::string readableText(const std::string& bytes)
{
    // reinterpret_steal takes ownership of the new reference; a null result means the decoder left
    // a Python error pending, rethrown as error_already_set.
    const auto text = py::reinterpret_steal<py::object>(
        PyUnicode_DecodeUTF8(bytes.data(), Py_ssize_t(bytes.size()), "backslashreplace"));
    if (!text)
        throw py::error_already_set();
    return py::cast<std::string>(text);
}

void warnOfNotes(const std::string& prefix, const std::vector<std::string>& notes)
{
    if (notes.empty())
        return;
    constexpr std::size_t shown = 10;
    std::string message = prefix;
    for (std::size_t i = 0; i < std::min(notes.size(), shown); ++i)
        message += (i == 0 ? "" : "; ") + notes[i];
    if (notes.size() > shown)
        message += "; ...";
    if (PyErr_WarnEx(PyExc_UserWarning, readableText(message).c_str(), 1) != 0)
        throw py::error_already_set();
}

void registerReadableErrors()
{
    py::register_local_exception_translator([](std::exception_ptr thrown) {
        try {
            std::rethrow_exception(thrown);
        } catch (const py::error_already_set&) {
            throw;
        } catch (const std::exception& e) {
            const std::string words = e.what();
            const std::string readable = readableText(words);
            // Words that decode unchanged need no rewriting, so the exception goes back to the
            // binding library's own translation.
            if (readable == words)
                throw;
            // The library picks the type; the words it gives it would not decode.
            py::detail::translate_exception(thrown);
            PyObject *type = nullptr, *value = nullptr, *trace = nullptr;
            PyErr_Fetch(&type, &value, &trace);
            Py_XDECREF(value);
            Py_XDECREF(trace);
            PyErr_SetString(type, readable.c_str());
            Py_DECREF(type);
        }
    });
}
