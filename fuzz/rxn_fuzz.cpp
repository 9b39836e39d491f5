// Reaction SMILES and MDL RXN readers.
#include "fuzz/fuzz_targets.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::readReactions(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
