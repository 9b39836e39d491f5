#include "chem/elements.h"

#include <gtest/gtest.h>

TEST(Elements, NamesCoverTheTableAndNothingElse)
{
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
    for (int z = 1; z <= 118; ++z)
        EXPECT_EQ(chem::atomicNumber(chem::symbol(z)), z) << z;
    EXPECT_EQ(chem::symbol(6), "C");
    EXPECT_EQ(chem::symbol(17), "Cl");
    EXPECT_EQ(chem::atomicNumber("Cl"), 17);
}

TEST(Elements, UnknownSymbolsGiveZero)
{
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
    EXPECT_TRUE(chem::knownAtomicNumber(0));
    EXPECT_TRUE(chem::knownAtomicNumber(118));
    EXPECT_EQ(chem::symbol(0), "*");
    EXPECT_EQ(chem::symbol(118), "Og");
}
