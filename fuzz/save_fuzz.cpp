// A native drawing saved in every format that save and export write and opened again.
#include "fuzz/fuzz_targets.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startPainting();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::saveAndReopen(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
