#include "module/bindings.h"
#include "module/checks.h"

#include <QGuiApplication>

#include <Python.h>

#include <stdexcept>

namespace py = pybind11;

namespace {

// Qt keeps references to these for the application's lifetime.
int qtArgc = 1;
char qtProgram[] = "vorlane";
char* qtArgv[] = {qtProgram, nullptr};

// Uses the process's Qt application or starts one. Fonts and painting need a GUI application: with a plain
// QCoreApplication the first text measured would abort the process, so the import fails instead.
void startQt()
{
    if (QCoreApplication* existing = QCoreApplication::instance()) {
        if (!qobject_cast<QGuiApplication*>(existing))
            throw std::runtime_error(
                "_vorlane draws with Qt and needs a QGuiApplication (or QApplication), or "
                "no Qt application at all, in the process; this one runs a "
                "QCoreApplication");
        return;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(qtArgc, qtArgv);
}

void populate(py::module_& m)
{
    startQt();
    registerReadableErrors();
    m.attr("__doc__") = "Vorlane: 2D chemical structures, drawn by the same engine as the app.";
    m.attr("__version__") = "0.9.0";
    registerClasses(m);
    registerFunctions(m);
}

// Raises ImportError chained to the pending Python error.
void raiseImportErrorFrom(py::error_already_set& e)
{
    e.restore();
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (traceback)
        PyException_SetTraceback(value, traceback);
    PyErr_SetString(PyExc_ImportError, "Encountered an error while initializing the extension.");
    PyObject *importType, *importValue, *importTraceback;
    PyErr_Fetch(&importType, &importValue, &importTraceback);
    PyErr_NormalizeException(&importType, &importValue, &importTraceback);
    Py_INCREF(value);
    PyException_SetCause(importValue, value);
    PyException_SetContext(importValue, value);
    PyErr_Restore(importType, importValue, importTraceback);
    Py_XDECREF(type);
    Py_XDECREF(traceback);
}

int execModule(PyObject* module)
{
    // Python 3.11 has no slot to refuse sub-interpreters; refuse them here.
    if (PyInterpreterState_Get() != PyInterpreterState_Main()) {
        PyErr_SetString(PyExc_ImportError, "module _vorlane does not support loading in subinterpreters");
        return -1;
    }
    try {
        auto& internals = py::detail::get_internals();
        *static_cast<void**>(PyModule_GetState(module)) = &internals;
    } catch (py::error_already_set& e) {
        e.restore();
        return -1;
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_ImportError, e.what());
        return -1;
    }
    try {
        auto m = py::reinterpret_borrow<py::module_>(module);
        populate(m);
    } catch (py::error_already_set& e) {
        raiseImportErrorFrom(e);
        return -1;
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_ImportError, e.what());
        return -1;
    }
    return 0;
}

// The binding library's state is shared by the process; the module only drops its reference.
void freeModule(void* module)
{
    if (void* state = PyModule_GetState(static_cast<PyObject*>(module)))
        *static_cast<void**>(state) = nullptr;
}

PyModuleDef* moduleDefinition()
{
    static PyModuleDef_Slot slots[] = {{Py_mod_exec, reinterpret_cast<void*>(execModule)}, {0, nullptr}};
    static PyModuleDef definition = {
        PyModuleDef_HEAD_INIT,
        "_vorlane",
        nullptr,
        sizeof(void*),
        nullptr,
        slots,
        nullptr,
        nullptr,
        freeModule,
    };
    return &definition;
}

} // namespace

extern "C" PYBIND11_EXPORT PyObject* PyInit__vorlane()
{
    return PyModuleDef_Init(moduleDefinition());
}
