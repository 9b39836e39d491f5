/*
 * Tests element lookups and the refusal of atomic numbers outside the table. Numbers 1 to 118 map
 * to names and symbols in both directions, and 0 is the dummy atom with symbol "*" but no name.
 * Numbers that are neither give an empty name and the symbol "?". Every chemistry output, whether
 * a writer returning a Result or an analysis that throws, must refuse such an atom with one
 * message naming its index.
 */
#include "chem/elements.h"

#include "chem/analysis.h"
#include "chem/cleanup.h"
#include "chem/formats.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

TEST(Elements, NamesCoverTheTableAndNothingElse)
{
    // Checks both ends of the table and the elements with variant spellings; the three following
    // lines show that 0, 119 and negatives all give an empty name.
    EXPECT_EQ(chem::elementName(1), "Hydrogen");
    EXPECT_EQ(chem::elementName(13), "Aluminium");
    EXPECT_EQ(chem::elementName(16), "Sulfur");
    EXPECT_EQ(chem::elementName(55), "Caesium");
    EXPECT_EQ(chem::elementName(118), "Oganesson");
    EXPECT_EQ(chem::elementName(0), "");
    EXPECT_EQ(chem::elementName(119), "");
    EXPECT_EQ(chem::elementName(-1), "");
}

TEST(Elements, SymbolsAndAtomicNumbersAgree)
{
    // Round trip over every entry: a duplicate or shifted symbol would map back to another number,
    // and streaming z names the failing entry.
    for (int z = 1; z <= 118; ++z)
        EXPECT_EQ(chem::atomicNumber(chem::symbol(z)), z) << z;
    EXPECT_EQ(chem::symbol(6), "C");
    EXPECT_EQ(chem::symbol(17), "Cl");
    EXPECT_EQ(chem::atomicNumber("Cl"), 17);
}

TEST(Elements, UnknownSymbolsGiveZero)
{
    // Lookup is exact and case-sensitive, so "cl", "CL", a leading space or a trailing digit all
    // give 0, the same as an unknown symbol.
    for (const char* text : {"", "Xx", "cl", "CL", "OMe", "C1", " C"})
        EXPECT_EQ(chem::atomicNumber(text), 0) << '"' << text << '"';
}

TEST(Elements, NumbersOutsideTheTableAreNoElement)
{
    // The toolkit keeps eight bits: 262 would read as carbon, 300 as ruthenium, 119 to 255 would throw.
    for (int z : {-250, -1, 119, 200, 255, 256, 262, 300, 1000000}) {
        EXPECT_FALSE(chem::knownAtomicNumber(z)) << z;
        EXPECT_EQ(chem::symbol(z), "?") << z;
    }
    // 0 counts as known here even though it has no name, and its symbol is "*" rather than "?".
    EXPECT_TRUE(chem::knownAtomicNumber(0));
    EXPECT_TRUE(chem::knownAtomicNumber(118));
    EXPECT_EQ(chem::symbol(0), "*");
    EXPECT_EQ(chem::symbol(118), "Og");
}

// What an output says of a drawing it refuses: a writer's failure, or the exception of an analysis.
using Output = std::function<std::string(const Document&)>;

// Adapts an analysis that refuses by throwing std::invalid_argument into an Output that returns
// e.what(); if nothing is thrown it returns "took it", which never matches the expected message,
// so an accepting analysis fails the test.
template <class Call> Output thrown(Call call)
{
    return [call](const Document& d) -> std::string {
        try {
            call(d);
        } catch (const std::invalid_argument& e) {
            return e.what();
        }
        return "took it";
    };
}

TEST(Elements, ChemistryOutputsRefuseNumbersOutsideTheTable)
{
    const std::vector<std::pair<const char*, Output>> outputs = {
        {"smiles", [](const Document& d) { return chem::toSmiles(d).reason(); }},
        {"molblock", [](const Document& d) { return chem::toMolBlock(d, false).reason(); }},
        {"inchi", [](const Document& d) { return chem::toInchi(d).reason(); }},
        {"properties", thrown([](const Document& d) { chem::properties(d); })},
        {"clean", thrown([](const Document& d) { chem::clean2D(d, {}); })},
    };
    for (int z : {-1, 119, 255, 262, 300}) {
        // Ethane whose second carbon carries the number, so the message names atom 1.
        Document doc;
        doc.addAtom({0, 0}, 6);
        // Only atom 1 carries the bad number; atom 0 stays carbon.
        doc.addAtom({14.4, 0}, z);
        doc.bonds.push_back({0, 1, 1, BondStereo::None, BondPosition::Auto, QColor()});
        // The message quotes the raw int, for example "atom 1 has atomic number 262", not a value
        // narrowed to eight bits.
        const std::string message =
            "atom 1 has atomic number " + std::to_string(z) + ", which names no element";
        for (const auto& [name, output] : outputs)
            EXPECT_EQ(output(doc), message) << name;
    }
}
