// InChI text reader and key, and the InChI writer on every drawing the reader gives.
#include "fuzz/fuzz_targets.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::readInchi(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
