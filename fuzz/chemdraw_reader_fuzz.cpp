// ChemDraw reader: CDXML text and, through the CDX codec, binary CDX.
#include "chem/cdxml_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto doc = chem::fromChemDraw(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (doc)
        (void)doc->toJson();
    return 0;
}
