// Imports the module into a process whose Qt application already exists.
#include <QCoreApplication>

#include <Python.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    unsetenv("QT_QPA_PLATFORM");
    QCoreApplication app(argc, argv);
    Py_Initialize();
    int failed = PyRun_SimpleString("import _vorlane\n"
                                    "assert _vorlane.__version__ == '0.9.0'\n");
    Py_Finalize();
    if (failed)
        return 1;
    if (QCoreApplication::instance() != &app) {
        std::fprintf(stderr, "a second Qt application replaced the host's\n");
        return 1;
    }
    if (std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "QT_QPA_PLATFORM was set although a Qt application existed\n");
        return 1;
    }
    return 0;
}
