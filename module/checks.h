#pragma once

// Where the module's calls check what they are given and what the engine gives back: the index and size
// checks of the arguments, and the engine's refusals raised as Python exceptions.

#include "document/result.h"

#include <pybind11/pybind11.h>

#include <string>
#include <utility>
#include <vector>

struct Document;

// The value of an engine call, or ValueError with words, ": " and the cause (the cause alone without words).
template <class T> T required(Result<T>&& result, const std::string& words = {})
{
    if (!result)
        throw pybind11::value_error(words.empty() ? result.reason() : words + ": " + result.reason());
    return std::move(*result);
}

// Raises IndexError "no such atom: " and the index unless it names an atom of the drawing.
void requireAtomIndex(const Document& doc, int atom);

// Text as UTF-8 that Python decodes: bytes that are not UTF-8 (causes quote the input) escaped as "\xff";
// text that is UTF-8 unchanged.
std::string readableText(const std::string& bytes);

// One UserWarning of the first few notes, after prefix and joined by "; "; none without notes. Raises the
// warning when the warnings filter makes it an error.
void warnOfNotes(const std::string& prefix, const std::vector<std::string>& notes);

// Raises each C++ exception of the module's calls as the binding library does, its words made readable
// first: the library's decoding of words that are not UTF-8 fails, and the exception comes without them.
void registerReadableErrors();
