// InChI text reader and key, and the InChI writer on every molecule the reader gives.
#include "chem/inchi_bridge.h"

#include <GraphMol/RWMol.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The InChI library leaks a few kilobytes on some texts it refuses; that is its own, bounded per call.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libinchi.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)chem::inchiToInchiKey(text);
    if (const auto mol = chem::inchiToMol(text))
        (void)chem::molToInchi(*mol);
    return 0;
}
