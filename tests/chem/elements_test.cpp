#include "chem/elements.h"

#include <gtest/gtest.h>

#include <stdexcept>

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

TEST(Elements, SymbolOfAnUnknownNumberThrows)
{
    EXPECT_ANY_THROW(chem::symbol(200));
}
