// Reaction SMILES and MDL RXN readers; what they read goes through the reaction split and both writers.
#include "chem/reaction_layout.h"
#include "chem/reactions.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& doc : {chem::fromReactionSmiles(text), chem::fromRxn(text)}) {
        if (!doc)
            continue;
        const auto reaction = chem::reactionOf(*doc);
        if (!reaction)
            __builtin_trap(); // a laid-out reaction always has its arrow
        (void)chem::toReactionSmiles(*reaction);
        (void)chem::toRxn(*reaction);
    }
    return 0;
}
