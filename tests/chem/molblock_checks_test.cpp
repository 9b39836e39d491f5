#include "chem/formats.h"
#include "chem/molblock_checks.h"

#include "support/test_names.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/RWMol.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

const std::string header = "\n  test\n\n  0  0  0     0  0            999 V3000\n";

// A V3000 block of one carbon whose COUNTS line is the given one.
std::string withCounts(const std::string& counts, const std::string& begin = "M  V30 BEGIN CTAB\n")
{
    return header + begin + counts +
           "\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 END ATOM\nM  V30 END CTAB\nM  END\n";
}

// A V3000 block of two bonded carbons with the given collection lines.
std::string withCollection(const std::string& lines)
{
    return header +
           "M  V30 BEGIN CTAB\nM  V30 COUNTS 2 1 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 2 C 1 "
           "0 0 0\n"
           "M  V30 END ATOM\nM  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 END BOND\n" +
           lines + "\nM  V30 END CTAB\nM  END\n";
}

// Atoms of the toolkit's own reading of a block, not sanitised; -1 when it refuses it.
int toolkitAtoms(const std::string& block)
{
    try {
        const std::unique_ptr<RDKit::RWMol> mol(RDKit::MolBlockToMol(block, false, false, true));
        return mol ? int(mol->getNumAtoms()) : -1;
    } catch (...) {
        return -1;
    }
}

// A spelling of a number the toolkit's MOL parser sets aside room by, as a block holding that number.
struct Spelling {
    const char* name;
    std::function<std::string(const std::string&)> block;
    bool countRead; // the toolkit reads the number and sets aside room for it
    int atomsOfOne; // what the toolkit reads of the block with the number 1: its atoms, -1 when it refuses it
};

void PrintTo(const Spelling& s, std::ostream* os)
{
    *os << s.name;
}

class ToolkitSpellings : public ::testing::TestWithParam<Spelling> {};

// Each spelling the toolkit reads is refused before the toolkit sees it when its number passes what the block
// holds (two billion atoms would take 64 GB); the toolkit's reading of the block with the number 1 shows
// which spellings it takes, as found by trying them.
TEST_P(ToolkitSpellings, AreBoundedBeforeTheToolkitAllocates)
{
    const Spelling& s = GetParam();
    EXPECT_EQ(toolkitAtoms(s.block("1")), s.atomsOfOne);
    const std::string hostile = s.block("2000000000");
    if (s.countRead)
        EXPECT_FALSE(chem::declaredAtoms(hostile));
    else
        EXPECT_EQ(bool(chem::fromMolBlock(hostile)), bool(chem::fromMolBlock(s.block("1"))));
    EXPECT_TRUE(chem::declaredAtoms(s.block("1")) || s.atomsOfOne < 0) << "what the toolkit reads is kept";
}

const auto counts = [](const std::string& line) {
    return [line](const std::string& n) {
        std::string text = line;
        text.replace(text.find('#'), 1, n);
        return withCounts(text);
    };
};
const auto collection = [](const std::string& line) {
    return [line](const std::string& n) {
        std::string text = line;
        text.replace(text.find('#'), 1, n);
        return withCollection(text);
    };
};

INSTANTIATE_TEST_SUITE_P(
    Table, ToolkitSpellings,
    ::testing::Values(
        Spelling{"Capitals", counts("M  V30 COUNTS # 0 0 0 0"), true, 1},
        Spelling{"LowerCase", counts("M  V30 counts # 0 0 0 0"), true, 1},
        Spelling{"MixedCase", counts("M  V30 COuNTS # 0 0 0 0"), true, 1},
        Spelling{"TwoSpacesAfterTheKeyword", counts("M  V30 COUNTS  # 0 0 0 0"), true, 1},
        Spelling{"TabsBetweenNumbers", counts("M  V30 COUNTS #\t0\t0 0 0"), true, 1},
        Spelling{"LeadingZeros", counts("M  V30 COUNTS 000# 0 0 0 0"), true, 1},
        Spelling{"AtomsAndBondsOnly", counts("M  V30 COUNTS # 0"), true, 1},
        Spelling{"TrailingSpaces", counts("M  V30 COUNTS # 0 0 0 0   "), true, 1},
        Spelling{"CarriageReturn", counts("M  V30 COUNTS # 0 0 0 0\r"), true, 1},
        Spelling{"KeywordContinued", counts("M  V30 COUN-\nM  V30 TS # 0 0 0 0"), true, 1},
        Spelling{"NumberContinued", counts("M  V30 COUNTS 0-\nM  V30 # 0 0 0 0"), true, 1},
        Spelling{"BeginCtabInLowerCase",
                 [](const std::string& n) {
                     return withCounts("M  V30 COUNTS " + n + " 0 0 0 0", "M  V30 begin ctab\n");
                 },
                 true, 1},
        // The toolkit reads "+n" as 0 and refuses the others before it sets aside anything.
        Spelling{"PlusSign", counts("M  V30 COUNTS +# 0 0 0 0"), false, 0},
        Spelling{"MinusSign", counts("M  V30 COUNTS -# 0 0 0 0"), false, -1},
        Spelling{"TabAfterTheKeyword", counts("M  V30 COUNTS\t# 0 0 0 0"), false, -1},
        Spelling{"NoSpaceAfterTheKeyword", counts("M  V30 COUNTS# 0 0 0 0"), false, -1},
        Spelling{"SpaceBeforeTheKeyword", counts("M  V30  COUNTS # 0 0 0 0"), false, -1},
        Spelling{"AtomsOnly", counts("M  V30 COUNTS #"), false, -1},
        Spelling{"LowerCasePrefix", counts("M  v30 COUNTS # 0 0 0 0"), false, -1},
        // Stereo collections set aside room for the atoms they list.
        Spelling{
            "AbsoluteStereoCollection",
            collection("M  V30 BEGIN COLLECTION\nM  V30 MDLV30/STEABS ATOMS=(# 1)\nM  V30 END COLLECTION"),
            true, 2},
        Spelling{
            "RacemicCollection",
            collection("M  V30 BEGIN COLLECTION\nM  V30 MDLV30/STERAC1 ATOMS=(# 1)\nM  V30 END COLLECTION"),
            true, 2},
        Spelling{
            "RelativeCollectionWithLeadingZeros",
            collection("M  V30 BEGIN COLLECTION\nM  V30 MDLV30/STEREL1 ATOMS=(0# 1)\nM  V30 END COLLECTION"),
            true, 2},
        // Read, and the room set aside, before the toolkit refuses the lower-case keywords.
        Spelling{
            "CollectionInLowerCase",
            collection("M  V30 begin collection\nM  V30 mdlv30/steabs atoms=(# 1)\nM  V30 end collection"),
            true, -1},
        Spelling{
            "CollectionCountAfterASpace",
            collection("M  V30 BEGIN COLLECTION\nM  V30 MDLV30/STEABS ATOMS=( # 1)\nM  V30 END COLLECTION"),
            false, 2}),
    NamedCase());

struct ArrayLine {
    const char* name;
    std::string arrays;
    std::string reason; // "" where the block is kept
};

void PrintTo(const ArrayLine& a, std::ostream* os)
{
    *os << a.name;
}

class ArrayEntries : public ::testing::TestWithParam<ArrayLine> {};

// Each "=(n" holds the words up to the next ")", arrays opened inside it among them: counted in one pass over
// the line, however many arrays it opens.
TEST_P(ArrayEntries, AreCountedUpToTheNextClosingParenthesis)
{
    const ArrayLine& a = GetParam();
    const std::string block = withCollection("M  V30 BEGIN COLLECTION\nM  V30 MDLV30/STEABS " + a.arrays +
                                             "\nM  V30 END COLLECTION");
    EXPECT_EQ(chem::declaredAtoms(block).reason(), a.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArrayEntries,
    ::testing::Values(ArrayLine{"Whole", "ATOMS=(2 1 2)", ""},
                      ArrayLine{"Short", "ATOMS=(3 1 2)", "an array declares 3 entries and holds 2"},
                      // Past the array check; the toolkit breaks on the entry "=(1".
                      ArrayLine{"NestedArraysAreEntries", "ATOMS=(3 1 =(1 2)",
                                "the connection table breaks the toolkit's invariants"},
                      ArrayLine{"ArraysWithoutAClosingParenthesis", "ATOMS=(1 =(1 =(1 =(1 ",
                                "an array declares 1 entries and holds 0"},
                      ArrayLine{"CountRunningIntoTheNextArray", "ATOMS=(1=(2 1)",
                                "an array declares 2 entries and holds 1"},
                      ArrayLine{"SecondArrayShort", "ATOMS=(1 1) ATOMS=(2 1)",
                                "an array declares 2 entries and holds 1"}),
    NamedCase());

// A V3000 block of two carbons with the given atom ids, section keywords and bond line.
std::string twoCarbons(const std::string& bond, const std::string& first = "1",
                       const std::string& atomSection = "BEGIN ATOM",
                       const std::string& bondSection = "BEGIN BOND")
{
    return header + "M  V30 BEGIN CTAB\nM  V30 COUNTS 2 1 0 0 0\nM  V30 " + atomSection + "\nM  V30 " +
           first + " C 0 0 0 0\nM  V30 2 C 1 0 0 0\nM  V30 END ATOM\nM  V30 " + bondSection + "\nM  V30 " +
           bond + "\nM  V30 END BOND\nM  V30 END CTAB\nM  END\n";
}

// A V2000 block of two carbons and one bond line.
std::string twoCarbonsV2000(const std::string& bond)
{
    const std::string atom = "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n";
    return "\n  test\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n" + atom + atom + bond + "\nM  END\n";
}

struct BondTable {
    const char* name;
    std::string block;
    int atoms; // the toolkit's atoms; -1 where it refuses the table (and breaks its invariants or leaks)
};

void PrintTo(const BondTable& t, std::ostream* os)
{
    *os << t.name;
}

class ToolkitBondTables : public ::testing::TestWithParam<BondTable> {};

// Bond ends and atom ids are read as the toolkit reads them, so a table it would break on is refused first
// and one it reads is kept.
TEST_P(ToolkitBondTables, AreReadAsTheToolkitReadsThem)
{
    const BondTable& t = GetParam();
    EXPECT_EQ(toolkitAtoms(t.block), t.atoms);
    EXPECT_EQ(bool(chem::declaredAtoms(t.block)), t.atoms >= 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToolkitBondTables,
    ::testing::Values(BondTable{"V3000", twoCarbons("1 1 1 2"), 2},
                      BondTable{"V3000TabsAndSpaces", twoCarbons(" 1 1\t1 00002  "), 2},
                      BondTable{"V3000PlusSignedEnd", twoCarbons("1 1 +1 2"), -1},
                      BondTable{"V3000PlusSignedId", twoCarbons("1 1 1 2", "+1"), -1},
                      BondTable{"V3000IdPast32Bits", twoCarbons("1 1 1 2", "4294967297"), -1},
                      BondTable{"V3000EndPast32Bits", twoCarbons("1 1 1 4294967298"), -1},
                      BondTable{"V3000AtomsSectionMissingAtom", twoCarbons("1 1 1 3", "1", "BEGIN ATOMS"),
                                -1},
                      BondTable{"V3000BondsSectionMissingAtom",
                                twoCarbons("1 1 1 3", "1", "BEGIN ATOM", "BEGIN BONDS"), -1},
                      BondTable{"V3000SelfBond", twoCarbons("1 1 2 2"), -1},
                      BondTable{"V2000", twoCarbonsV2000("  1  2  1  0"), 2},
                      BondTable{"V2000LeftAligned", twoCarbonsV2000("1    2  1  0"), 2},
                      BondTable{"V2000PlusSignedEnd", twoCarbonsV2000(" +1  2  1  0"), -1},
                      BondTable{"V2000AtomZero", twoCarbonsV2000("  0  2  1  0"), -1}),
    NamedCase());

} // namespace
