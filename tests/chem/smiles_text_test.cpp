#include "chem/conversion.h"
#include "chem/formats.h"
#include "chem/grid.h"
#include "chem/smiles_text.h"

#include "support/test_names.h"

#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TextCase {
    const char* name;
    std::string text;
    std::string reason; // "" where the text passes the check
};

// The atoms a bond joins, lower first.
std::pair<int, int> ends(int a, int b)
{
    return {std::min(a, b), std::max(a, b)};
}

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class NonAsciiCharacter : public ::testing::TestWithParam<TextCase> {};

// The toolkit's parser stops at such a character and reports success with the molecule so far: the first
// one of the SMILES is named, with its position; the name after a space or tab may hold any.
TEST_P(NonAsciiCharacter, IsNamedWithItsPosition)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(chem::nonAsciiCharacter(c.text).value_or(Failure{}).reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NonAsciiCharacter,
    ::testing::Values(
        TextCase{"Latin1Letter", "C\u00ffC", "character 2 is \"\u00ff\" (U+00FF), which is not ASCII"},
        TextCase{"NoBreakSpace", "C\u00a0C", "character 2 is \"\u00a0\" (U+00A0), which is not ASCII"},
        TextCase{"IdeographicSpace", "CC\u3000O", "character 3 is \"\u3000\" (U+3000), which is not ASCII"},
        TextCase{"OutsideTheBasicPlane", "C\U0001F600",
                 "character 2 is \"\U0001F600\" (U+1F600), which is not ASCII"},
        TextCase{"ReplacementCharacter", "\ufffd", "character 1 is \"\ufffd\" (U+FFFD), which is not ASCII"},
        TextCase{"ByteThatIsNotUtf8",
                 "C\xff"
                 "C",
                 "character 2 is the byte 0xFF, which is not ASCII"},
        TextCase{"CutSequence", "CC\xc3", "character 3 is the byte 0xC3, which is not ASCII"},
        TextCase{"OverlongSequence", "C\xc0\xaf", "character 2 is the byte 0xC0, which is not ASCII"},
        TextCase{"AfterALeadingSpace", " C\u00ffC", "character 3 is \"\u00ff\" (U+00FF), which is not ASCII"},
        TextCase{"InTheName", "CC \u00ff", ""}, TextCase{"InTheNameAfterATab", "CC\t\u00ff", ""},
        TextCase{"Ascii", "C[C@H](N)C(=O)O |$;;;;$| name", ""}),
    NamedCase());

class WrappedCharge : public ::testing::TestWithParam<TextCase> {};

// One scan per closing bracket finds what a scan from every opening bracket would.
TEST_P(WrappedCharge, IsFoundInOneScanPerClosingBracket)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(chem::wrappedCharge(c.text).value_or(Failure{}).reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(Table, WrappedCharge,
                         ::testing::Values(TextCase{"Plain", "C[Fe+999]C",
                                                    "the atom [Fe+999] has charge 999, outside -128 to 127"},
                                           TextCase{
                                               "AfterAnOpenBracket", "[C[Fe-200]",
                                               "the atom [C[Fe-200] has charge -200, outside -128 to 127"},
                                           TextCase{"WithoutAClosingBracket", "[C[C+300",
                                                    "the atom [C[C+300 has charge 300, outside -128 to 127"},
                                           TextCase{"SecondGroup", "[CH4].[Fe+2][Fe+128]",
                                                    "the atom [Fe+128] has charge 128, outside -128 to 127"},
                                           TextCase{"AfterALeadingSpace", " [Fe+999]",
                                                    "the atom [Fe+999] has charge 999, outside -128 to 127"},
                                           TextCase{"InTheName", "[Fe+2] [Fe+999]", ""},
                                           TextCase{"OnlyOpeningBrackets", std::string(1000, '['), ""},
                                           TextCase{"Within", "[Fe+127][Fe-128][Fe++]", ""}),
                         NamedCase());

// A molecule of a split SMILES: its text, atoms and ring bonds as {number, from, to}.
struct Piece {
    std::string text;
    int atoms;
    std::vector<std::vector<int>> ringBonds;
};

struct SplitCase {
    const char* name;
    std::string text;
    std::vector<Piece> pieces; // none where the text is not split
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

class TopLevelMolecules : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TopLevelMolecules, SplitOnlyAtTheDotsBetweenMolecules)
{
    const SplitCase& c = GetParam();
    const auto molecules = chem::topLevelMolecules(c.text);
    ASSERT_EQ(molecules.has_value(), !c.pieces.empty());
    if (!molecules)
        return;
    ASSERT_EQ(molecules->size(), c.pieces.size());
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
        const chem::SmilesMolecule& molecule = (*molecules)[i];
        EXPECT_EQ(molecule.text, c.pieces[i].text);
        EXPECT_EQ(molecule.atoms, c.pieces[i].atoms);
        std::vector<std::vector<int>> rings;
        for (const chem::RingBond& ring : molecule.ringBonds)
            rings.push_back({ring.number, ring.from, ring.to});
        EXPECT_EQ(rings, c.pieces[i].ringBonds) << molecule.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TopLevelMolecules,
    ::testing::Values(
        SplitCase{"Salt", "[Na+].[Cl-]", {{"[Na+]", 1, {}}, {"[Cl-]", 1, {}}}},
        SplitCase{"RingNumbersReused",
                  "C1CC1.C1CC2CC12.C%10CC%(10)",
                  {{"C1CC1", 3, {{1, 0, 2}}},
                   {"C1CC2CC12", 5, {{1, 0, 4}, {2, 2, 4}}},
                   {"C%10CC%(10)", 3, {{10, 0, 2}}}}},
        SplitCase{
            "RingBondsByNumber", "C2CC1CC12.C", {{"C2CC1CC12", 5, {{1, 2, 4}, {2, 0, 4}}}, {"C", 1, {}}}},
        // In "C1.C1" the dot joins ethane: no split while a ring bond is open.
        SplitCase{"RingBondAcrossADot", "C1.C1.ClCBr", {{"C1.C1", 2, {{1, 0, 1}}}, {"ClCBr", 3, {}}}},
        SplitCase{"DotInABranch", "C(.C)C.O", {{"C(.C)C", 3, {}}, {"O", 1, {}}}},
        SplitCase{
            "BondsAndStereo", "F/C=C/F.[C@@H](F)(Cl)Br", {{"F/C=C/F", 4, {}}, {"[C@@H](F)(Cl)Br", 4, {}}}},
        SplitCase{"Name", "CC.O ethanol and water", {{"CC", 2, {}}, {"O", 1, {}}}},
        SplitCase{"OneMolecule", "c1ccccc1", {}}, SplitCase{"LeadingDot", ".C", {}},
        SplitCase{"TwoDots", "C..C", {}}, SplitCase{"TrailingDot", "C.", {}},
        SplitCase{"RingLeftOpen", "C.C1CC", {}}, SplitCase{"BranchLeftOpen", "C.C(C", {}},
        SplitCase{"BracketLeftOpen", "C.[C", {}}, SplitCase{"LeadingSpace", " C.C", {}},
        SplitCase{"LineFeed", "C.C\nC", {}}, SplitCase{"CxExtensions", "CC.CC |$A;B;C;D$|", {}}),
    NamedCase());

// The toolkit adds the ring bonds of a SMILES after all its other bonds, by ring number and then as written,
// as the scan says: the last bonds of its reading of the whole text are the scan's ring bonds.
TEST(TopLevelMolecules, RingBondsAreTheToolkitsLastBonds)
{
    for (const std::string text :
         {"C1CC2CC12.C=1CC1.C1CC1C1CC1", "C%11CC%11.C2CC1CC12.[H]C1CC1", "c1ccc2ccccc2c1.C1CC2.C2C1"}) {
        const auto molecules = chem::topLevelMolecules(text);
        ASSERT_TRUE(molecules) << text;
        std::vector<std::pair<int, std::pair<int, int>>> rings;
        int offset = 0;
        for (const chem::SmilesMolecule& molecule : *molecules) {
            for (const chem::RingBond& ring : molecule.ringBonds)
                rings.push_back({ring.number, ends(ring.from + offset, ring.to + offset)});
            offset += molecule.atoms;
        }
        std::stable_sort(rings.begin(), rings.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const std::unique_ptr<RDKit::RWMol> whole = smilesAsWritten(text);
        ASSERT_TRUE(whole);
        ASSERT_EQ(int(whole->getNumAtoms()), offset);
        const unsigned first = whole->getNumBonds() - unsigned(rings.size());
        for (std::size_t r = 0; r < rings.size(); ++r) {
            const RDKit::Bond* bond = whole->getBondWithIdx(first + unsigned(r));
            EXPECT_EQ(ends(int(bond->getBeginAtomIdx()), int(bond->getEndAtomIdx())), rings[r].second)
                << text << " ring bond " << r;
        }
    }
}

// Each molecule of a SMILES is read on its own, and the drawing is the one of the whole text: atoms and bonds
// in the toolkit's order for it, each molecule where the grid of its records puts it.
TEST(FromSmiles, ReadsEachMoleculeOnItsOwnIntoTheDrawingOfTheWholeText)
{
    const std::vector<std::string> pieces = {"CC(=O)Oc1ccccc1C(=O)O",
                                             "C1CC2CC12",
                                             "[H][C@]1(O)CC[C@@H](C)C1",
                                             "F/C=C/F",
                                             "C%10CC%10C1CC1",
                                             "[Na+]",
                                             "C1.C1"};
    std::string joined;
    std::vector<Document> records;
    for (const std::string& piece : pieces) {
        joined += (joined.empty() ? "" : ".") + piece;
        records.push_back(chem::fromSmiles(piece).value());
    }
    const Result<Document> drawing = chem::fromSmiles(joined);
    ASSERT_TRUE(drawing) << drawing.reason();
    const Document grid = chem::gridOf(records);
    ASSERT_EQ(drawing->atoms.size(), grid.atoms.size());
    for (std::size_t i = 0; i < grid.atoms.size(); ++i) {
        EXPECT_EQ(drawing->atoms[i].pos, grid.atoms[i].pos) << "atom " << i;
        EXPECT_EQ(drawing->atoms[i].z, grid.atoms[i].z) << "atom " << i;
    }
    const std::unique_ptr<RDKit::RWMol> whole(RDKit::SmilesToMol(joined));
    ASSERT_EQ(drawing->bonds.size(), whole->getNumBonds());
    for (const RDKit::Bond* bond : whole->bonds()) {
        const Bond& drawn = drawing->bonds[bond->getIdx()];
        EXPECT_EQ(std::pair(drawn.a, drawn.b),
                  std::pair(int(bond->getBeginAtomIdx()), int(bond->getEndAtomIdx())))
            << "bond " << bond->getIdx();
    }
}

} // namespace
