/*
 * Replays every kept fuzz input through its driver. Each driver's name is also a folder in the
 * test data, whose files are read in name order and passed whole to the driver function. A case
 * passes when every call returns, and an empty or missing folder fails at once.
 */
#include "fuzz/fuzz_targets.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <string>

namespace {

struct Driver {
    const char* name;
    std::function<void(const QByteArray&)> run;
};

// Lets googletest print a parameter by its name instead of its bytes.
void PrintTo(const Driver& driver, std::ostream* os)
{
    *os << driver.name;
}

class KeptFuzzInputs : public testing::TestWithParam<Driver> {};

// Every seed and every input that once failed, through the calls its driver makes.
TEST_P(KeptFuzzInputs, RunThroughTheirReader)
{
    const QDir folder(QStringLiteral(VORLANE_TEST_DATA "/fuzz/") + GetParam().name);
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty()) << "no inputs in " << folder.path().toStdString();
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        SCOPED_TRACE(name.toStdString());
        GetParam().run(file.readAll());
    }
}

// Test names come from the driver names, which are also the folders read.
INSTANTIATE_TEST_SUITE_P(
    Drivers, KeptFuzzInputs,
    testing::Values(Driver{"fuzz_native_json", fuzz::readNativeJson},
                    Driver{"fuzz_embedded", fuzz::readEmbedded}, Driver{"fuzz_smiles", fuzz::readSmiles},
                    Driver{"fuzz_molblock", fuzz::readMolBlock}, Driver{"fuzz_sdf", fuzz::readSdRecords},
                    Driver{"fuzz_chemdraw_reader", fuzz::readChemDraw}, Driver{"fuzz_inchi", fuzz::readInchi},
                    Driver{"fuzz_rxn", fuzz::readReactions}, Driver{"fuzz_read_file", fuzz::readAnyFile},
                    Driver{"fuzz_paint", fuzz::paintDrawing}, Driver{"fuzz_save", fuzz::saveAndReopen}),
    [](const testing::TestParamInfo<Driver>& info) { return std::string(info.param.name); });

} // namespace
