/*
 * Checks how reactions are laid out as drawings, and how reaction SMILES and RXN text are read and
 * written. Reaction SMILES or RXN text becomes a drawing through fromReactionSmiles or fromRxn.
 * The tests then measure where molecules, plus signs, the arrow and the agents land, in steps of
 * the 14.4 gap. reactionOf splits the drawing back into groups, which toReactionSmiles and toRxn
 * write again. RDKit's reaction parsers act as the reference reader throughout. The boundsOf
 * helper assumes the layout gives each molecule a contiguous run of atom indices, in reaction
 * order.
 */
#include "chem/reaction_layout.h"

#include "chem/files.h"
#include "chem/formats.h"
#include "support/reaction_groups.h"
#include "support/shared_data.h"

#include <GraphMol/ChemReactions/ReactionParser.h>
#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string dataFile(const std::string& relative)
{
    QFile file(QString::fromStdString(std::string(VORLANE_TEST_DATA) + "/" + relative));
    // A file that does not open is recorded as a non-fatal failure naming the relative path, and
    // the read goes on, so a later assertion fails on empty text rather than the run stopping
    // here.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
    return file.readAll().toStdString();
}

std::vector<std::string> rxnFixtures()
{
    std::vector<std::string> out;
    // Runs while the test suite is being instantiated. V3000 files are skipped because the reader
    // refuses them; the "V3000" case in badRxnFiles expects that refusal.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VORLANE_TEST_DATA) + "/rxn"))
        if (entry.path().extension() == ".rxn" &&
            entry.path().stem().string().find("v3000") == std::string::npos)
            out.push_back(entry.path().filename().string());
    // directory_iterator's order is unspecified, so sorting keeps the parameter order and the
    // generated test names stable from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

// Takes its argument by value and returns it sorted, so two molecule lists can be compared without
// regard to order.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Atom bounds of the atoms [from, to) of a drawing.
QRectF boundsOf(const Document& doc, int from, int to)
{
    // A throwaway drawing holding only that slice lets atomsBoundingRect measure one molecule.
    // from and to must lie within doc.atoms.
    Document part;
    part.atoms.assign(doc.atoms.begin() + from, doc.atoms.begin() + to);
    return atomsBoundingRect(part);
}

QPointF centre(const QRectF& r)
{
    // Midpoint of the rectangle. A lone atom has a zero-size rectangle, so its centre is its
    // position.
    return {r.x() + r.width() * 0.5, r.y() + r.height() * 0.5};
}

} // namespace

TEST(LayoutReaction, OneReactantArrowOneProduct)
{
    // Each side has three heavy atoms; implicit hydrogens are not drawn as atoms, which gives six
    // in all.
    const auto doc = chem::fromReactionSmiles("CCO>>CC=O");
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->atoms.size(), 6u);
    EXPECT_TRUE(doc->texts.empty());
    const QRectF reactant = boundsOf(*doc, 0, 3), product = boundsOf(*doc, 3, 6);
    // The layout starts the first molecule at x = 0 and centres every molecule of the row on y =
    // 0.
    EXPECT_DOUBLE_EQ(reactant.x(), 0);
    EXPECT_NEAR(centre(reactant).y(), 0, 1e-9);
    ASSERT_EQ(doc->arrows.size(), 1u);
    const Arrow& arrow = doc->arrows[0];
    EXPECT_EQ(arrow.kind, ArrowKind::Reaction);
    EXPECT_EQ(arrow.bend, 0);
    EXPECT_FALSE(arrow.color.isValid());
    // The gap between a molecule and the arrow is 14.4, and the shortest arrow is 43.2 (three
    // gaps). For a reactant of width W the arrow runs from W + 14.4 to W + 57.6, and the product
    // starts at W + 72.
    EXPECT_DOUBLE_EQ(arrow.start.x(), reactant.width() + 14.4);
    EXPECT_DOUBLE_EQ(arrow.end.x() - arrow.start.x(), 43.2);
    EXPECT_EQ(arrow.start.y(), 0);
    EXPECT_EQ(arrow.end.y(), 0);
    EXPECT_NEAR(product.x(), arrow.end.x() + 14.4, 1e-9);
    EXPECT_NEAR(centre(product).y(), 0, 1e-9);
}

TEST(LayoutReaction, PlusSignsBetweenMoleculesAndTheAgentAboveTheArrow)
{
    const auto doc = chem::fromReactionSmiles("CCO.CC(=O)O>[H+]>CCOC(=O)C.O");
    ASSERT_TRUE(doc);
    // Atoms: ethanol 0-2, acetic acid 3-6, the proton 7, ethyl acetate 8-13, water 14.
    ASSERT_EQ(doc->atoms.size(), 15u);
    // Atom ranges follow group order: reactants, then agents, then products. That is why the
    // proton (index 7) comes before the ester.
    const QRectF ethanol = boundsOf(*doc, 0, 3), acid = boundsOf(*doc, 3, 7), proton = boundsOf(*doc, 7, 8);
    const QRectF ester = boundsOf(*doc, 8, 14), water = boundsOf(*doc, 14, 15);
    ASSERT_EQ(doc->texts.size(), 2u);
    for (const Text& plus : doc->texts) {
        EXPECT_EQ(plus.text, "+");
        EXPECT_EQ(plus.scale, 1);
        EXPECT_FALSE(plus.color.isValid());
        // Every plus sign has the same vertical anchor, 3.6 (a quarter of a gap), whatever the
        // heights of its neighbours.
        EXPECT_EQ(plus.pos.y(), 3.6);
    }
    // The plus anchor sits one gap after the molecule on its left, and the next molecule starts
    // two gaps after the anchor: ethanol.right() + 14.4, then + 43.2.
    EXPECT_NEAR(doc->texts[0].pos.x(), ethanol.right() + 14.4, 1e-9);
    EXPECT_NEAR(acid.x(), ethanol.right() + 43.2, 1e-9);
    const Arrow& arrow = doc->arrows.at(0);
    EXPECT_NEAR(arrow.start.x(), acid.right() + 14.4, 1e-9);
    EXPECT_DOUBLE_EQ(arrow.end.x() - arrow.start.x(),
                     43.2); // a lone atom is narrower than the shortest arrow
    // The proton, of zero size, is centred over the arrow and 14.4 above it.
    EXPECT_NEAR(centre(proton).x(), (arrow.start.x() + arrow.end.x()) / 2, 1e-9);
    EXPECT_NEAR(proton.y(), -14.4, 1e-9);
    EXPECT_NEAR(ester.x(), arrow.end.x() + 14.4, 1e-9);
    EXPECT_NEAR(doc->texts[1].pos.x(), ester.right() + 14.4, 1e-9);
    EXPECT_NEAR(water.x(), ester.right() + 43.2, 1e-9);
    for (const QRectF& r : {ethanol, acid, ester, water})
        EXPECT_NEAR(centre(r).y(), 0, 1e-9);
}

TEST(LayoutReaction, AgentsLengthenTheArrowAndSitOnOneLine)
{
    chem::Reaction reaction;
    reaction.reactants = molecules({"C"});
    reaction.agents = molecules({"CCCCCC", "c1ccccc1", "O"});
    reaction.products = molecules({"N"});
    const Document doc = chem::layoutReaction(reaction);
    ASSERT_EQ(doc.arrows.size(), 1u);
    const Arrow& arrow = doc.arrows[0];
    // Atoms: methane 0, hexane 1-6, benzene 7-12, water 13, ammonia 14.
    const QRectF hexane = boundsOf(doc, 1, 7), benzene = boundsOf(doc, 7, 13), water = boundsOf(doc, 13, 14);
    // The arrow's length is the agents' widths plus one gap before each agent and one after the
    // last. Water is a zero-width lone atom, so with three agents this is hexane + benzene + 0 + 4
    // × 14.4.
    EXPECT_NEAR(arrow.end.x() - arrow.start.x(), hexane.width() + benzene.width() + 4 * 14.4, 1e-9);
    EXPECT_NEAR(hexane.x(), arrow.start.x() + 14.4, 1e-9);
    EXPECT_NEAR(benzene.x(), hexane.right() + 14.4, 1e-9);
    EXPECT_NEAR(water.x(), benzene.right() + 14.4, 1e-9);
    EXPECT_NEAR(water.right(), arrow.end.x() - 14.4, 1e-9);
    const double tallest = std::max(hexane.height(), benzene.height());
    for (const QRectF& r : {hexane, benzene, water})
        EXPECT_NEAR(centre(r).y(), -14.4 - tallest / 2, 1e-9);
    // Benzene is the tallest agent here, so its bottom lies exactly at −14.4.
    EXPECT_NEAR(benzene.bottom(), -14.4, 1e-9);
    EXPECT_TRUE(doc.texts.empty());
    // Atom 14, the ammonia, is the product and starts one gap past the arrow's end.
    EXPECT_NEAR(boundsOf(doc, 14, 15).x(), arrow.end.x() + 14.4, 1e-9);
}

TEST(LayoutReaction, EmptyReactionIsTheArrowAlone)
{
    const Document doc = chem::layoutReaction(chem::Reaction{});
    EXPECT_TRUE(doc.atoms.empty());
    EXPECT_TRUE(doc.texts.empty());
    ASSERT_EQ(doc.arrows.size(), 1u);
    // The arrow still starts one gap from x = 0 with no reactants, and has the minimum length:
    // 14.4 + 43.2 = 57.6.
    EXPECT_EQ(doc.arrows[0].start, QPointF(14.4, 0));
    EXPECT_EQ(doc.arrows[0].end, QPointF(57.6, 0));

    Document row;
    double x = 7;
    // An empty row leaves the x cursor where it was and adds nothing. So the gap before the arrow
    // in an empty reaction comes from layoutReaction itself, not from layoutRow.
    layoutRow(row, x, {});
    EXPECT_EQ(x, 7);
    EXPECT_TRUE(row.atoms.empty() && row.texts.empty());
}

// One reaction SMILES input for the parameterised reader test. name becomes the suffix of the
// generated test name, through the lambda at the end of the instantiation.
struct SmilesCase {
    const char* name;
    const char* text;
    int reactants, agents, products; // -1 for text that gives no drawing
    const char* reason = "";         // why it gives none
};

class ReactionSmilesReader : public ::testing::TestWithParam<SmilesCase> {};

TEST_P(ReactionSmilesReader, ReadsGroupsOrRefuses)
{
    const SmilesCase& c = GetParam();
    const auto doc = chem::fromReactionSmiles(c.text);
    // A refused input is judged only by its reason text, compared character for character.
    if (c.reactants < 0) {
        EXPECT_EQ(doc.reason(), c.reason);
        return;
    }
    ASSERT_TRUE(doc);
    // The counts come from reactionOf, which regroups the laid-out drawing by position. This also
    // checks that the layout puts each molecule on the right side of the arrow.
    const auto reaction = chem::reactionOf(*doc);
    ASSERT_TRUE(reaction);
    EXPECT_EQ(int(reaction->reactants.size()), c.reactants);
    EXPECT_EQ(int(reaction->agents.size()), c.agents);
    EXPECT_EQ(int(reaction->products.size()), c.products);
}

// The cases show these rules. Exactly two ">" signs are needed. At least one reactant or product
// must be present. Each dot-separated piece is parsed on its own, so a ring bond across pieces is
// refused. Empty pieces ("..") are dropped, but a blank one is refused. Whitespace around the
// whole text is trimmed. Non-ASCII characters are refused with their 1-based position. Parser
// errors are quoted in the reason after the offending piece.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReactionSmilesReader,
    ::testing::Values(
        SmilesCase{"NoSign", "CCO", -1, 0, 0, "not three groups separated by \">\""},
        SmilesCase{"OneSign", "CCO>CC=O", -1, 0, 0, "not three groups separated by \">\""},
        SmilesCase{"ThreeSigns", "CCO>>CC=O>", -1, 0, 0, "not three groups separated by \">\""},
        SmilesCase{"FourParts", "CCO>O>CC=O>O", -1, 0, 0, "not three groups separated by \">\""},
        SmilesCase{"Empty", "", -1, 0, 0, "not three groups separated by \">\""},
        SmilesCase{"OnlySigns", ">>", -1, 0, 0, "has neither reactants nor products"},
        SmilesCase{"AgentsOnly", ">CCO>", -1, 0, 0, "has neither reactants nor products"},
        SmilesCase{"OpenRing", "CCO>>C1CC", -1, 0, 0,
                   "molecule \"C1CC\": the text does not parse: unclosed ring for input: 'C1CC'"},
        SmilesCase{"OpenBranch", "CC(O>>CC=O", -1, 0, 0,
                   "molecule \"CC(O\": the text does not parse: extra open parentheses for input: 'CC(O'"},
        SmilesCase{"BadAgent", "CCO>Xx>CC=O", -1, 0, 0,
                   "molecule \"Xx\": the text does not parse: syntax error while parsing: Xx"},
        SmilesCase{"BlankPiece", "CCO. >>CC=O", -1, 0, 0,
                   "molecule \" \": the text does not parse: syntax error while parsing: "},
        SmilesCase{"RingBondAcrossPieces", "C1.C1>>CC", -1, 0, 0,
                   "molecule \"C1\": the text does not parse: unclosed ring for input: 'C1'"},
        SmilesCase{"CharacterThatIsNotAscii", "CCO>>C\u00a0C", -1, 0, 0,
                   "molecule \"C\u00a0C\": character 2 is \"\u00a0\" (U+00A0), which is not ASCII"},
        SmilesCase{"EmptyPiecesDropped", "CCO..C>>CC", 2, 0, 1},
        SmilesCase{"SaltSplits", "[Na+].[Cl-]>O>[Na+].[Cl-]", 2, 1, 2},
        SmilesCase{"ReactantsOnly", "CCO>>", 1, 0, 0}, SmilesCase{"ProductsOnly", ">>CCO", 0, 0, 1},
        SmilesCase{"WhiteSpaceAround", "  CCO>>CC=O\r\n", 1, 0, 1},
        SmilesCase{"MappedAtoms", "[CH3:1][OH:2]>>[CH2:1]=[O:2]", 1, 0, 1}),
    [](const ::testing::TestParamInfo<SmilesCase>& info) { return std::string(info.param.name); });

TEST(ReactionSmilesReader, RoundTripKeepsEveryGroupAndAtomMaps)
{
    // Atom maps, a stereocentre and two agents cover what a writer might drop.
    const std::string text =
        "[CH3:1][C@H:2](N)C(=O)[OH:3].OCC>[H+].O=S(=O)(O)O>[CH3:1][C@H:2](N)C(=O)OCC.[OH2:3]";
    const auto doc = chem::fromReactionSmiles(text);
    ASSERT_TRUE(doc);
    const auto reaction = chem::reactionOf(*doc);
    ASSERT_TRUE(reaction);
    const std::string written = chem::toReactionSmiles(*reaction).value();
    // Each molecule as RDKit writes it from the source text.
    QStringList groups;
    // The expected text is built by canonicalising each dot piece alone with RDKit and rejoining
    // in source order. The writer must therefore keep group order and molecule order, and write
    // each molecule as RDKit's canonical SMILES.
    for (const QString& group : QString::fromStdString(text).split('>')) {
        QStringList pieces;
        for (const QString& piece : group.split('.')) {
            // SmilesToMol returns an owning raw pointer, held here so it is freed; every piece in
            // this text parses.
            const std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(piece.toStdString()));
            pieces.append(QString::fromStdString(RDKit::MolToSmiles(*mol)));
        }
        groups.append(pieces.join('.'));
    }
    const std::string expected = groups.join('>').toStdString();
    EXPECT_EQ(written, expected);

    // RDKit reads the same groups, and the map numbers, from both writers.
    const std::unique_ptr<RDKit::ChemicalReaction> fromSmiles(
        RDKit::RxnSmartsToChemicalReaction(written, nullptr, true));
    ASSERT_TRUE(fromSmiles);
    EXPECT_EQ(templateSmiles(fromSmiles->getReactants()), smilesOf(reaction->reactants));
    EXPECT_EQ(templateSmiles(fromSmiles->getAgents()), smilesOf(reaction->agents));
    EXPECT_EQ(templateSmiles(fromSmiles->getProducts()), smilesOf(reaction->products));
    // Only reactants and products are compared for the RXN path, because toRxn leaves agents out.
    const std::unique_ptr<RDKit::ChemicalReaction> fromRxn(
        RDKit::RxnBlockToChemicalReaction(chem::toRxn(*reaction).value()));
    ASSERT_TRUE(fromRxn);
    EXPECT_EQ(templateSmiles(fromRxn->getReactants()), smilesOf(reaction->reactants));
    EXPECT_EQ(templateSmiles(fromRxn->getProducts()), smilesOf(reaction->products));
}

// Reactions of drugs: reaction SMILES back and forth keeps every molecule; RXN, read by RDKit and by the
// engine, keeps every molecule as its own MOL block does.
TEST(ReactionRoundTrips, DrugReactions)
{
    SHARED_DRUGS_OR_SKIP(drugs);
    // Only single-component SMILES are kept, so each string is exactly one molecule and group
    // sizes can be compared one to one.
    std::vector<std::string> single;
    for (const SharedMolecule& drug : drugs)
        if (drug.smiles.find('.') == std::string::npos)
            single.push_back(drug.smiles);
    // Reactions use consecutive quadruples of drugs, at most 150 of them, and at least 100 are
    // required. For example, 520 single drugs give 130 reactions.
    const int reactions = std::min<int>(150, int(single.size()) / 4);
    ASSERT_GE(reactions, 100);
    int changedByMolBlocks = 0, readerDifferences = 0;
    for (int i = 0; i < reactions; ++i) {
        // d[0] and d[1] are the reactants, d[2] is the agent on odd i only, and d[3] is the
        // product.
        const std::string* d = &single[4 * i];
        const std::vector<std::string> agents =
            i % 2 ? std::vector<std::string>{d[2]} : std::vector<std::string>{};
        // For i = 0 this gives "A.B>>D", for i = 1 "A.B>C>D".
        const std::string text = d[0] + "." + d[1] + ">" + (agents.empty() ? "" : agents[0]) + ">" + d[3];
        SCOPED_TRACE(text);

        const auto drawing = chem::fromReactionSmiles(text);
        ASSERT_TRUE(drawing);
        const auto reaction = chem::reactionOf(*drawing);
        ASSERT_TRUE(reaction);
        // Reactants are compared as sorted lists, so their order after layout and regrouping does
        // not matter here.
        EXPECT_EQ(sorted(smilesOf(reaction->reactants)), sorted(smilesOf(molecules({d[0], d[1]}))));
        EXPECT_EQ(smilesOf(reaction->agents), smilesOf(molecules(agents)));
        EXPECT_EQ(smilesOf(reaction->products), smilesOf(molecules({d[3]})));

        // The molecules as drawn, and as the engine reads each one's MOL block alone.
        std::vector<std::string> drawn, throughMolBlock;
        // Each reactant, then each product, is recorded twice: as drawn, and after a trip through
        // its own MOL block. Agents are skipped because the RXN file omits them.
        for (const auto* group : {&reaction->reactants, &reaction->products}) {
            for (const Document& molecule : *group) {
                drawn.push_back(chem::toSmiles(molecule).value());
                throughMolBlock.push_back(
                    chem::toSmiles(*chem::fromMolBlock(chem::toMolBlock(molecule, false).value())).value());
            }
        }

        const std::string rxn = chem::toRxn(*reaction).value();
        const std::unique_ptr<RDKit::ChemicalReaction> parsed(RDKit::RxnBlockToChemicalReaction(rxn));
        ASSERT_TRUE(parsed);
        // The written RXN file must carry no agent templates even when the reaction had an agent.
        EXPECT_EQ(parsed->getNumAgentTemplates(), 0u);
        std::vector<std::string> fromRdkit = templateSmiles(parsed->getReactants());
        for (const std::string& s : templateSmiles(parsed->getProducts()))
            fromRdkit.push_back(s);
        const auto reread = chem::fromRxn(rxn);
        ASSERT_TRUE(reread);
        const auto again = chem::reactionOf(*reread);
        ASSERT_TRUE(again);
        EXPECT_TRUE(again->agents.empty());
        std::vector<std::string> fromEngine = smilesOf(again->reactants);
        for (const std::string& s : smilesOf(again->products))
            fromEngine.push_back(s);
        // The engine's reading of the whole RXN file must match the per-molecule MOL block trip in
        // order. Any change comes from the MOL blocks, not from the RXN framing.
        EXPECT_EQ(fromEngine, throughMolBlock) << "RXN loses what the MOL blocks lose, nothing more";
        ASSERT_EQ(fromRdkit.size(), drawn.size());
        for (std::size_t k = 0; k < drawn.size(); ++k) {
            // A molecule its MOL block already changes is only counted. RDKit's reading of it is
            // not checked.
            if (throughMolBlock[k] != drawn[k]) {
                ++changedByMolBlocks;
                continue;
            }
            if (fromRdkit[k] == drawn[k])
                continue;
            // RDKit's reaction reader may drop a phosphate's pseudo-stereocentre that its MOL reader keeps
            // from the same block.
            const Document& molecule = k < reaction->reactants.size()
                                           ? reaction->reactants[k]
                                           : reaction->products[k - reaction->reactants.size()];
            // The block is read unsanitised with hydrogens kept, and wrapped in boost::shared_ptr
            // (RDKit's template pointer type) so it passes through templateSmiles like the
            // reaction's templates.
            const boost::shared_ptr<RDKit::ROMol> alone(
                RDKit::MolBlockToMol(chem::toMolBlock(molecule, false).value(), false, false));
            EXPECT_EQ(templateSmiles({alone}).front(), drawn[k]) << fromRdkit[k];
            ++readerDifferences;
        }
    }
    // At most two molecules across all reactions may differ between RDKit's reaction reader and
    // its MOL reader.
    EXPECT_LE(readerDifferences, 2);
    // The count of molecules changed by their MOL block is reported in the test's XML output
    // rather than asserted.
    RecordProperty("MoleculesChangedByTheirMolBlock", changedByMolBlocks);
}

class RxnFixture : public ::testing::TestWithParam<std::string> {};

// Each fixture reads as RDKit reads it, and survives drawing -> RXN -> drawing with every molecule and its
// stereo.
TEST_P(RxnFixture, ReadsAsRdkitReadsItAndRoundTrips)
{
    const std::string text = dataFile("rxn/" + GetParam());
    // RDKit's reading of the untouched fixture is the reference for the engine's reader.
    const std::unique_ptr<RDKit::ChemicalReaction> reference(RDKit::RxnBlockToChemicalReaction(text));
    ASSERT_TRUE(reference);
    const auto doc = chem::fromRxn(text);
    ASSERT_TRUE(doc);
    const auto reaction = chem::reactionOf(*doc);
    ASSERT_TRUE(reaction);
    EXPECT_TRUE(reaction->agents.empty());
    EXPECT_EQ(smilesOf(reaction->reactants), templateSmiles(reference->getReactants()));
    EXPECT_EQ(smilesOf(reaction->products), templateSmiles(reference->getProducts()));

    // The second half writes the reaction back out. Both RDKit and the engine must then read the
    // same molecules again.
    const std::string written = chem::toRxn(*reaction).value();
    const std::unique_ptr<RDKit::ChemicalReaction> parsed(RDKit::RxnBlockToChemicalReaction(written));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(templateSmiles(parsed->getReactants()), smilesOf(reaction->reactants));
    EXPECT_EQ(templateSmiles(parsed->getProducts()), smilesOf(reaction->products));
    const auto reread = chem::fromRxn(written);
    ASSERT_TRUE(reread);
    const auto again = chem::reactionOf(*reread);
    ASSERT_TRUE(again);
    EXPECT_EQ(smilesOf(again->reactants), smilesOf(reaction->reactants));
    EXPECT_EQ(smilesOf(again->products), smilesOf(reaction->products));

    // Windows line ends read the same.
    QByteArray crlf = QByteArray::fromStdString(text);
    // Every LF becomes CRLF. The whole drawing's JSON, positions included, must match the LF
    // reading.
    crlf.replace("\n", "\r\n");
    const auto fromCrlf = chem::fromRxn(crlf.toStdString());
    ASSERT_TRUE(fromCrlf);
    EXPECT_EQ(fromCrlf->toJson(), doc->toJson());
}

INSTANTIATE_TEST_SUITE_P(Files, RxnFixture, ::testing::ValuesIn(rxnFixtures()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Test names are the file names up to the first dot. Fixture stems
                             // must be unique and valid gtest name characters.
                             return QString::fromStdString(info.param).section('.', 0, 0).toStdString();
                         });

TEST(RxnReader, MoleculesKeepTheirShapeAndAgentBlocksAreLeftOut)
{
    // The file lists two reactants, one product and two agents after the product.
    const std::string text = dataFile("rxn/hydrogenation_agents.rxn");
    const std::unique_ptr<RDKit::ChemicalReaction> reference(
        RDKit::RxnBlockToChemicalReaction(text, false, false, true));
    ASSERT_TRUE(reference);
    // The reference reading confirms the file really has two agent blocks, so the engine's empty
    // agent list shows they were skipped.
    ASSERT_EQ(reference->getNumAgentTemplates(), 2u);
    const auto doc = chem::fromRxn(text);
    ASSERT_TRUE(doc);
    const auto reaction = chem::reactionOf(*doc);
    ASSERT_TRUE(reaction);
    EXPECT_EQ(reaction->reactants.size(), 2u);
    EXPECT_TRUE(reaction->agents.empty());
    EXPECT_EQ(reaction->products.size(), 1u);

    // The first reactant is its MOL block's drawing, moved.
    QStringList blocks = QString::fromStdString(text).split(QStringLiteral("$MOL\n"));
    const auto alone = chem::fromMolBlock(blocks[1].toStdString());
    ASSERT_TRUE(alone);
    const Document& placed = reaction->reactants[0];
    ASSERT_EQ(placed.atoms.size(), alone->atoms.size());
    // The shift comes from the first atom, and every atom must move by that same vector. The
    // layout only translates a molecule: no rotation, scaling or reordering of atoms.
    const QPointF shift = placed.atoms[0].pos - alone->atoms[0].pos;
    for (std::size_t i = 0; i < placed.atoms.size(); ++i) {
        EXPECT_NEAR(placed.atoms[i].pos.x() - alone->atoms[i].pos.x(), shift.x(), 1e-9);
        EXPECT_NEAR(placed.atoms[i].pos.y() - alone->atoms[i].pos.y(), shift.y(), 1e-9);
    }
}

// A malformed RXN text and the exact reason the reader must give for refusing it.
struct BadRxn {
    const char* name;
    std::string text;
    const char* reason;
};

// Variants of a sound two-reactant, two-product file.
std::vector<BadRxn> badRxnFiles()
{
    // Every variant is cut from one file whose counts line is "  2  2", so the fixture must
    // contain that text.
    const std::string good = dataFile("rxn/esterification.rxn");
    const std::size_t counts = good.find("  2  2\n");
    const auto withCounts = [&](const std::string& line) {
        // Replaces the six count characters and keeps the line's newline. withCounts("999999")
        // reads as two three-digit fields, 999 + 999 = 1998 declared molecules.
        return good.substr(0, counts) + line + good.substr(counts + 6);
    };
    // Position of the fourth, last, block marker.
    const std::size_t lastMol = good.rfind("$MOL\n");
    std::string noMolLine = good;
    // Erasing the marker merges the last two blocks, leaving three markers for four declared
    // molecules.
    noMolLine.erase(lastMol, 5);
    std::string spacedMolLine = good;
    // A marker with a trailing space is not counted as a marker.
    spacedMolLine.replace(lastMol, 5, "$MOL \n");
    // The last block becomes a syntactically complete MOL block with zero atoms, so its reason is
    // about atoms rather than parsing.
    std::string noAtoms =
        good.substr(0, lastMol) + "$MOL\n\n  test\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n";
    // Negative or non-numeric counts are reported as declaring nothing, the same as zero. Each
    // parse error names the 1-based molecule that failed.
    return {
        {"Empty", "", "does not begin with $RXN"},
        {"LowerCaseHeader", "$rxn" + good.substr(4), "does not begin with $RXN"},
        {"HeaderOnly", "$RXN\n", "its counts line declares no reactants and no products"},
        {"NoCountsLine", "$RXN\n\n  x\n\n", "its counts line declares no reactants and no products"},
        {"CountsAboveBlocks", withCounts("  2  3"),
         "its counts line declares 5 molecules, but it holds 4 $MOL blocks"},
        {"CountsFarLargerThanTheFile", withCounts("999999"),
         "its counts line declares 1998 molecules, but it holds 4 $MOL blocks"},
        {"ZeroCounts", withCounts("  0  0"), "its counts line declares no reactants and no products"},
        {"CountsNotNumbers", withCounts("abcdef"), "its counts line declares no reactants and no products"},
        {"NegativeCounts", withCounts(" -2  1"), "its counts line declares no reactants and no products"},
        {"NegativeReactantCount", withCounts(" -1  3"),
         "its counts line declares no reactants and no products"},
        {"MissingMolLine", noMolLine, "its counts line declares 4 molecules, but it holds 3 $MOL blocks"},
        {"MolLineWithTrailingSpace", spacedMolLine,
         "its counts line declares 4 molecules, but it holds 3 $MOL blocks"},
        {"TruncatedBlock", good.substr(0, good.size() - 120),
         "molecule 4: the text does not parse: Counts line too short: '' on line4"},
        {"TruncatedCountsLineOfABlock", good.substr(0, lastMol + 20),
         "molecule 4: the text does not parse: Counts line too short: '' on line4"},
        {"BlockWithoutAtoms", noAtoms, "molecule 4: has no atoms"},
        {"V3000", dataFile("rxn/esterification_v3000.rxn"),
         "its counts line declares no reactants and no products"},
    };
}

class RxnReaderRefuses : public ::testing::TestWithParam<BadRxn> {};

TEST_P(RxnReaderRefuses, MalformedFilesSayingWhy)
{
    // The reason is compared as exact text, so any change of wording in the reader must be
    // mirrored in the cases.
    EXPECT_EQ(chem::fromRxn(GetParam().text).reason(), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(Files, RxnReaderRefuses, ::testing::ValuesIn(badRxnFiles()),
                         [](const ::testing::TestParamInfo<BadRxn>& info) {
                             return std::string(info.param.name);
                         });

TEST(RxnReader, ReadsOnlyTheCountedBlocks)
{
    const std::string good = dataFile("rxn/esterification.rxn");
    std::string oneEach = good;
    // With counts "  1  1", the file's first block is read as the reactant and its second block,
    // the other reactant, as the product. Later blocks are ignored.
    oneEach.replace(good.find("  2  2\n"), 6, "  1  1");
    const auto doc = chem::fromRxn(oneEach);
    ASSERT_TRUE(doc);
    const auto reaction = chem::reactionOf(*doc);
    ASSERT_TRUE(reaction);
    ASSERT_EQ(reaction->reactants.size(), 1u);
    ASSERT_EQ(reaction->products.size(), 1u);
    EXPECT_EQ(chem::toSmiles(reaction->reactants[0]), "CC(=O)O");
    EXPECT_EQ(chem::toSmiles(reaction->products[0]), "CCO") << "the second block, counted as the product";
}

TEST(ReadFile, OpensRxnFilesByTheirSuffix)
{
    const QString path = QString::fromStdString(std::string(VORLANE_TEST_DATA) + "/rxn/esterification.rxn");
    // readFile must produce the same drawing as calling fromRxn on the file's text.
    const auto doc = chem::readFile(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->toJson(), chem::fromRxn(dataFile("rxn/esterification.rxn"))->toJson());

    // The temporary directory and its copy are removed when dir goes out of scope.
    const QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("reaction.RXN"));
    ASSERT_TRUE(QFile::copy(path, copy));
    // An upper-case suffix must still select the RXN reader.
    EXPECT_TRUE(chem::readFile(copy));
}
