// Labels through every writer of line-based files, each file read back by the engine and by RDKit.
#include "chem/files.h"
#include "chem/formats.h"
#include "chem/reaction_layout.h"
#include "chem/reactions.h"
#include "support/records.h"
#include "support/test_names.h"

#include <GraphMol/ChemReactions/Reaction.h>
#include <GraphMol/ChemReactions/ReactionParser.h>
#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/FileParsers/MolSupplier.h>
#include <GraphMol/RWMol.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct LabelCase {
    const char* name;
    QString label;
    QString written;     // the label as the files hold it, when they can
    std::string refusal; // why the writers refuse it, when they do
};

const std::string cannotHold = "atom 1 has the label \"";

std::vector<LabelCase> labelCases()
{
    const std::string recordEnd =
        "\", which a MOL file cannot hold: its line would read as the end of a record";
    const std::string propertyLine =
        "\", which a MOL file cannot hold: its line would read as a property line";
    return {
        {"LineFeed", "X\nY", "X Y", {}},
        {"CarriageReturn", "X\rY", "X Y", {}},
        {"CrLf", "X\r\nY", "X Y", {}},
        {"LineSeparatorAndNextLine", QString::fromUtf16(u"X\u2028Y\u0085Z"), "X Y Z", {}},
        // Two property lines that, written as lines, would give the carbon a charge of +3 and mass 13.
        {"PropertyLinesAfterLineFeeds",
         "X\nM  CHG  1   1   3\nM  ISO  1   1  13",
         "X M  CHG  1   1   3 M  ISO  1   1  13",
         {}},
        {"RecordEndInside", "A$$$$B", "A$$$$B", {}},
        {"MoleculeLineAtTheEnd", "X$MOL", "X$MOL", {}},
        {"Spaces", "  X ", "  X ", {}},
        {"LoneSurrogate",
         QString(QChar(0xd800)) + "X",
         QString(QChar(QChar::ReplacementCharacter)) + "X",
         {}},
        // R-groups where an "M  RGP" entry holds the number as written, else the label as text.
        {"RGroup", "R1", "R1", {}},
        {"RGroupPastTheColumns", "R1000", "R1000", {}},
        {"RGroupZero", "R0", "R0", {}},
        {"RGroupWithLeadingZero", "R01", "R01", {}},
        // On one line, a phosphorus named "$$$$".
        {"LineBreakBeforeAName",
         "P\r\n$$$$",
         {},
         "atom 1 has a label with line breaks, which a MOL file cannot hold: on one line, \"P $$$$\" would "
         "read "
         "as a structure"},
        {"RecordEnd", "$$$$", {}, cannotHold + "$$$$" + recordEnd},
        {"SpacesAndRecordEnd", "  $$$$", {}, cannotHold + "  $$$$" + recordEnd},
        {"LineFeedAndRecordEnd", "\n$$$$", {}, cannotHold + " $$$$" + recordEnd},
        {"MoleculeLine", "$MOL", {}, cannotHold + "$MOL" + recordEnd},
        {"EndOfBlock", "M  END", {}, cannotHold + "M  END" + propertyLine},
        {"ChargeLine", "M  CHG  1   1   3", {}, cannotHold + "M  CHG  1   1   3" + propertyLine},
    };
}

// A carbon bonded to a pseudo atom with the label.
Document labelled(const QString& label)
{
    Document doc;
    doc.addAtom(QPointF(0, 0), 6);
    const int pseudo = doc.addAtom(QPointF(14.4, 0), 0);
    doc.atoms[std::size_t(pseudo)].label = label;
    addBond(doc, 0, pseudo);
    return doc;
}

// What a file gives back: the drawing the engine reads, and each molecule as RDKit reads it.
struct ReadBack {
    Document engine;
    std::vector<std::shared_ptr<RDKit::ROMol>> toolkit;
};

struct Writer {
    const char* name;
    // The file of the drawing, read back, or why the writer refuses the drawing; warnings as the writer
    // gives.
    std::function<Result<ReadBack>(const Document&, std::vector<std::string>&)> writeAndRead;
};

std::shared_ptr<RDKit::ROMol> toolkitBlock(const std::string& block)
{
    return std::shared_ptr<RDKit::ROMol>(RDKit::MolBlockToMol(block, false, false));
}

// The bytes written into a file of the name in a fresh folder, and its path.
QString written(const QTemporaryDir& folder, const char* name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

Result<ReadBack> molBlock(const Document& doc, std::vector<std::string>& warnings)
{
    const Result<std::string> block = chem::toMolBlock(doc, false, &warnings);
    if (!block)
        return block.failure();
    return ReadBack{chem::fromMolBlock(*block).value(), {toolkitBlock(*block)}};
}

Result<ReadBack> savedMol(const Document& doc, std::vector<std::string>& warnings)
{
    const QTemporaryDir folder;
    const Result<QByteArray> bytes = chem::savedBytes(doc, folder.filePath("x.mol"), &warnings);
    if (!bytes)
        return bytes.failure();
    return ReadBack{chem::readFile(written(folder, "x.mol", *bytes)).value(),
                    {toolkitBlock(bytes->toStdString())}};
}

// Two records of the saved file in one SD file: no line of the first ends it early.
Result<ReadBack> savedSd(const Document& doc, std::vector<std::string>& warnings)
{
    const QTemporaryDir folder;
    const Result<QByteArray> bytes = chem::savedBytes(doc, folder.filePath("x.sdf"), &warnings);
    if (!bytes)
        return bytes.failure();
    const QByteArray twice = *bytes + "$$$$\n" + *bytes + "$$$$\n";
    ReadBack back;
    const std::vector<chem::NamedRecord> records = chem::readRecords(written(folder, "x.sdf", twice)).value();
    for (const chem::NamedRecord& record : records)
        back.engine.append(record.doc.value(), QPointF());
    RDKit::SDMolSupplier toolkitRecords;
    toolkitRecords.setData(twice.toStdString(), false, false);
    for (unsigned i = 0; i < toolkitRecords.length(); ++i)
        back.toolkit.emplace_back(toolkitRecords[i]);
    return back;
}

// The drawing as the reactant and the product of a reaction.
Result<ReadBack> rxn(const Document& doc, std::vector<std::string>& warnings)
{
    const Result<std::string> text = chem::toRxn(chem::Reaction{{doc}, {}, {doc}}, &warnings);
    if (!text)
        return text.failure();
    ReadBack back{chem::fromRxn(*text).value(), {}};
    const std::unique_ptr<RDKit::ChemicalReaction> reaction(RDKit::RxnBlockToChemicalReaction(*text));
    for (const RDKit::MOL_SPTR_VECT& templates : {reaction->getReactants(), reaction->getProducts()})
        for (const RDKit::ROMOL_SPTR& mol : templates)
            back.toolkit.push_back(std::make_shared<RDKit::ROMol>(*mol));
    return back;
}

const Writer writers[] = {
    {"MolBlock", molBlock},
    {"SavedMol", savedMol},
    {"SavedSd", savedSd},
    {"Rxn", rxn},
};

void PrintTo(const Writer& writer, std::ostream* os)
{
    *os << writer.name;
}

void PrintTo(const LabelCase& c, std::ostream* os)
{
    *os << c.name;
}

using LabelThroughWriter = std::tuple<Writer, LabelCase>;

class LabelLines : public ::testing::TestWithParam<LabelThroughWriter> {};

std::string caseName(const ::testing::TestParamInfo<LabelThroughWriter>& info)
{
    return testName(std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name);
}

} // namespace

TEST_P(LabelLines, HoldNoLineBreakAndReadBackAsWritten)
{
    const auto& [writer, c] = GetParam();
    std::vector<std::string> warnings;
    const Result<ReadBack> back = writer.writeAndRead(labelled(c.label), warnings);
    const std::string molecule = writer.name == std::string("Rxn") ? "reactant 1: " : "";
    if (!c.refusal.empty()) {
        EXPECT_EQ(back.reason(), molecule + c.refusal);
        return;
    }
    ASSERT_TRUE(back) << back.reason();
    // The RXN holds the molecule twice, the SD file two records of it.
    const std::size_t copies = molecule.empty() && writer.name != std::string("SavedSd") ? 1 : 2;
    ASSERT_EQ(back->engine.atoms.size(), 2 * copies);
    for (const Atom& atom : back->engine.atoms) {
        EXPECT_EQ(atom.charge, 0);
        EXPECT_EQ(atom.z == 0 ? atom.label : QString(), atom.z == 0 ? c.written : QString());
    }
    ASSERT_EQ(back->toolkit.size(), copies);
    for (const std::shared_ptr<RDKit::ROMol>& mol : back->toolkit) {
        ASSERT_TRUE(mol);
        ASSERT_EQ(mol->getNumAtoms(), 2u);
        const RDKit::Atom* carbon = mol->getAtomWithIdx(0);
        EXPECT_EQ(carbon->getAtomicNum(), 6);
        EXPECT_EQ(carbon->getFormalCharge(), 0);
        EXPECT_EQ(carbon->getIsotope(), 0u);
        std::string alias;
        unsigned rgroup = 0;
        if (!mol->getAtomWithIdx(1)->getPropIfPresent("molFileAlias", alias) &&
            mol->getAtomWithIdx(1)->getPropIfPresent("_MolFileRLabel", rgroup))
            alias = "R" + std::to_string(rgroup);
        EXPECT_EQ(QString::fromStdString(alias), c.written);
    }
    const std::vector<std::string> said{molecule +
                                            "the label of atom 1 is written as one line of UTF-8: its line "
                                            "breaks as spaces, any lone surrogate as U+FFFD",
                                        "product 1: the label of atom 1 is written as one line of UTF-8: its "
                                        "line breaks as spaces, any lone surrogate as U+FFFD"};
    const std::size_t warned = c.written == c.label ? 0 : molecule.empty() ? 1 : 2;
    EXPECT_EQ(warnings, std::vector<std::string>(said.begin(), said.begin() + long(warned)));
}

INSTANTIATE_TEST_SUITE_P(EveryLineWriter, LabelLines,
                         ::testing::Combine(::testing::ValuesIn(writers), ::testing::ValuesIn(labelCases())),
                         caseName);

// RDKit writes no labels into a V3000 block, which coordinates past V2000's columns call for: the writer says
// so.
TEST(LabelLines, AV3000BlockSaysItLeavesLabelsOut)
{
    Document far = labelled("X");
    for (Atom& atom : far.atoms)
        atom.pos += QPointF(990000, 0);
    std::vector<std::string> warnings;
    const Result<std::string> block = chem::toMolBlock(far, false, &warnings);
    ASSERT_TRUE(block) << block.reason();
    EXPECT_NE(block->find("V3000"), std::string::npos);
    EXPECT_EQ(warnings,
              std::vector<std::string>{"the block is V3000, where the toolkit writes no labels: the labels "
                                       "of pseudo atoms are left out"});
    warnings.clear();
    ASSERT_TRUE(chem::toMolBlock(labelled("X"), true, &warnings));
    EXPECT_EQ(warnings.size(), 1u);
    warnings.clear();
    ASSERT_TRUE(chem::toMolBlock(labelled("R1"), true, &warnings));
    EXPECT_TRUE(warnings.empty()) << "an R-group is written";
}
