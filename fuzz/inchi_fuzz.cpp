// InChI text reader and key, and the InChI writer on every molecule the reader gives.
#include "chem/inchi_bridge.h"

#include <GraphMol/RWMol.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)chem::inchiToInchiKey(text);
    if (const auto mol = chem::inchiToMol(text))
        (void)chem::molToInchi(*mol);
    return 0;
}
