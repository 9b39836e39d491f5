// A native drawing painted into every picture and written into every format that save writes.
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
    fuzz::paintDrawing(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
