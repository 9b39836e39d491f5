// ChemDraw reader: CDXML text and, through the CDX codec, binary CDX.
#include "fuzz/fuzz_targets.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::readChemDraw(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
