// CDX <-> CDXML conversions per second over the ChemDraw peer files of the shared folder:
//     vorlane_cdx_bench [repeats] [shared folder]
#include "chem/cdx_codec.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Reads the bytes of each file that matches patterns under the two reference folders of shared,
// subdirectories included. A file that cannot be opened is skipped without notice, so the result
// can be empty.
std::vector<QByteArray> peerFiles(const QString& shared, const QStringList& patterns)
{
    std::vector<QByteArray> files;
    for (const char* folder : {"/ref/chemdraw-samples", "/ref/chemdraw-more"}) {
        QDirIterator it(shared + folder, patterns, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                files.push_back(file.readAll());
        }
    }
    return files;
}

// Calls work on every input, repeats times over, and prints the rates. Every call counts toward
// files/s whether it succeeds or not, but only inputs whose result tests true add their size to
// the bytes. For example, 10 inputs at 20 repeats give a count of 200 even if some of them fail.
void rate(const char* label, const std::vector<QByteArray>& inputs, int repeats,
          const std::function<Result<QByteArray>(const QByteArray&)>& work)
{
    qint64 bytes = 0;
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < repeats; ++r)
        for (const QByteArray& input : inputs)
            bytes += work(input) ? input.size() : 0;
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double count = double(inputs.size()) * repeats;
    std::printf("%-22s %9.1f files/s %8.1f MB/s  (%.0f in %.2f s)\n", label, count / seconds,
                bytes / seconds / 1e6, count, seconds);
}

} // namespace

int main(int argc, char** argv)
{
    // A non-numeric or zero argument makes atoi return 0, which max raises to 1.
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const QString shared = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString(VORLANE_SHARED_DIR);
    const std::vector<QByteArray> cdx = peerFiles(shared, {"*.cdx", "*.CDX"});
    const std::vector<QByteArray> cdxml = peerFiles(shared, {"*.cdxml"});
    // The run needs at least one file of each kind; otherwise it exits with 1 before any timing.
    if (cdx.empty() || cdxml.empty()) {
        std::fprintf(stderr, "no ChemDraw peer files under %s/ref\n", qPrintable(shared));
        return 1;
    }
    // The CDXML that the CDX files convert to is produced once, outside the timing. A failed
    // conversion leaves an empty array here, and that array is still timed as an input.
    std::vector<QByteArray> converted;
    for (const QByteArray& file : cdx)
        converted.push_back(chem::cdxToCdxml(file).value_or(QByteArray()));
    std::printf("%zu CDX files, %zu CDXML files, %d repeats\n", cdx.size(), cdxml.size(), repeats);
    rate("CDX -> CDXML", cdx, repeats, chem::cdxToCdxml);
    rate("CDXML -> CDX", converted, repeats, chem::cdxmlToCdx);
    // If the first step fails, the second step is fed an empty array, so failures still count as
    // files.
    rate("CDX -> CDXML -> CDX", cdx, repeats,
         [](const QByteArray& b) { return chem::cdxmlToCdx(chem::cdxToCdxml(b).value_or(QByteArray())); });
    rate("peer CDXML -> CDX", cdxml, repeats, chem::cdxmlToCdx);
    return 0;
}
