// Native .vorl JSON reader.
#include "document/document.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto doc = Document::fromJson(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    // Writing back what the reader accepted also exercises the JSON writer on every parsed
    // document.
    if (doc)
        (void)doc->toJson();
    return 0;
}
