#pragma once

#include <pybind11/pybind11.h>

// Registers the classes Atom, Bond and Document with all their members.
void registerClasses(pybind11::module_& m);
// Registers the module functions.
void registerFunctions(pybind11::module_& m);
