// Imports the module into a process whose Qt application already exists: a QGuiApplication ("gui"), which
// the module uses, or a plain QCoreApplication ("core"), under which the import fails with ImportError and
// the process goes on.
#include <QCoreApplication>
#include <QGuiApplication>

#include <Python.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// What the interpreter runs: the import must succeed under a GUI application and raise ImportError, saying
// why, under a plain one; a later import fails the same way, and drawing is never reached.
const char* const underGui = "import _vorlane\n"
                             "assert _vorlane.__version__ == '0.9.0'\n"
                             "assert _vorlane.from_smiles('CCO').to_svg().startswith('<?xml')\n";
const char* const underCore =
    "for attempt in range(2):\n"
    "    try:\n"
    "        import _vorlane\n"
    "    except ImportError as error:\n"
    "        assert str(error) == ('_vorlane draws with Qt and needs a '\n"
    "            'QGuiApplication (or QApplication), or no Qt application at all, in '\n"
    "            'the process; this one runs a QCoreApplication'), error\n"
    "    else:\n"
    "        raise AssertionError('imported under a QCoreApplication')\n";

} // namespace

int main(int argc, char** argv)
{
    const bool gui = argc > 1 && std::strcmp(argv[1], "gui") == 0;
    unsetenv("QT_QPA_PLATFORM");
    if (gui)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::unique_ptr<QCoreApplication> app(gui ? new QGuiApplication(argc, argv)
                                              : new QCoreApplication(argc, argv));
    if (gui)
        unsetenv("QT_QPA_PLATFORM");
    Py_Initialize();
    const int failed = PyRun_SimpleString(gui ? underGui : underCore);
    Py_Finalize();
    if (failed)
        return 1;
    if (QCoreApplication::instance() != app.get()) {
        std::fprintf(stderr, "a second Qt application replaced the host's\n");
        return 1;
    }
    if (std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "QT_QPA_PLATFORM was set although a Qt application existed\n");
        return 1;
    }
    return 0;
}
