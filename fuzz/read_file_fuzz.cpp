// Any bytes opened as a file of any suffix, the suffix given by the input's first line.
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
    fuzz::readAnyFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
