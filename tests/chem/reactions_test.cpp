/*
 * Checks reactionOf, which splits a drawing into reactant, agent and product molecules by where
 * each connected molecule lies along the reaction arrow. It also checks the two writers.
 * toReactionSmiles joins each group's SMILES. toRxn writes an RXN header and one MOL block per
 * reactant and product. The helpers at the top build drawings atom by atom so the tests control
 * positions exactly.
 */
#include "chem/reactions.h"

#include "chem/formats.h"
#include "chem/reaction_layout.h"
#include "support/drawings.h"
#include "support/reaction_groups.h"
#include "support/records.h"

#include <GraphMol/ChemReactions/ReactionParser.h>

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace {

// Appends a chain of atoms of element z at the points; returns the index of its first atom.
int addChain(Document& doc, const std::vector<QPointF>& points, int z = 6)
{
    // Bond indices are offset by the atom count before the call, so chains can be appended to a
    // drawing that already holds atoms.
    const int first = int(doc.atoms.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        doc.addAtom(points[i], z);
        if (i > 0)
            addBond(doc, first + int(i) - 1, first + int(i));
    }
    return first;
}

std::vector<QPointF> positions(const Document& doc)
{
    std::vector<QPointF> out;
    for (const Atom& atom : doc.atoms)
        out.push_back(atom.pos);
    return out;
}

} // namespace

TEST(ReactionOf, SortsMoleculesByTheirPlaceAlongTheArrow)
{
    Document doc;
    // The arrow runs along the x axis from 100 to 200. Atoms left of 100 are reactants, right of
    // 200 products, and anything between is an agent, however far above or below.
    doc.arrows.push_back(makeArrow({100, 0}, {200, 0}));
    addChain(doc, {{0, 0}, {14.4, 0}});                   // reactant, atoms 0-1
    addChain(doc, {{250, 0}, {264.4, 0}, {278.8, 0}}, 8); // product, atoms 2-4
    doc.addAtom({50, 30}, 17);                            // a lone atom before the arrow: reactant, atom 5
    addChain(doc, {{143, -20}, {157, -20}});              // solvent just above the middle: agent, atoms 6-7
    doc.addAtom({150, -300}, 7);                          // far above but within the arrow's length: agent
    // Label, charge, colour and bond stereo are set so the test can check that the split copies
    // each atom and bond record whole.
    doc.atoms[1].label = QStringLiteral("OMe");
    doc.atoms[1].charge = 1;
    doc.atoms[1].color = Qt::red;
    doc.bonds[0].stereo = BondStereo::Wedge;
    // A plus sign text must not end up inside any molecule.
    Text plus;
    plus.text = QStringLiteral("+");
    doc.texts.push_back(plus);

    const std::optional<chem::Reaction> reaction = chem::reactionOf(doc);
    ASSERT_TRUE(reaction);
    ASSERT_EQ(reaction->reactants.size(), 2u);
    ASSERT_EQ(reaction->agents.size(), 2u);
    ASSERT_EQ(reaction->products.size(), 1u);
    // Each group in order of its molecules' lowest atom index; records copied whole, in source coordinates.
    const Document& first = reaction->reactants[0];
    EXPECT_EQ(positions(first), (std::vector<QPointF>{{0, 0}, {14.4, 0}}));
    EXPECT_EQ(first.atoms[1].label, "OMe");
    EXPECT_EQ(first.atoms[1].charge, 1);
    EXPECT_EQ(first.atoms[1].color, QColor(Qt::red));
    ASSERT_EQ(first.bonds.size(), 1u);
    EXPECT_EQ(first.bonds[0].stereo, BondStereo::Wedge);
    EXPECT_EQ(reaction->reactants[1].atoms.size(), 1u);
    EXPECT_EQ(reaction->reactants[1].atoms[0].z, 17);
    EXPECT_EQ(positions(reaction->agents[0]), (std::vector<QPointF>{{143, -20}, {157, -20}}));
    EXPECT_EQ(reaction->agents[1].atoms[0].z, 7);
    // Bonds renumbered from 0 inside the molecule.
    const Document& product = reaction->products[0];
    ASSERT_EQ(product.bonds.size(), 2u);
    // The product's original bond between atoms 3 and 4 becomes the bond between 1 and 2.
    EXPECT_EQ(product.bonds[1].a, 1);
    EXPECT_EQ(product.bonds[1].b, 2);
    for (const auto* group : {&reaction->reactants, &reaction->agents, &reaction->products}) {
        for (const Document& molecule : *group) {
            EXPECT_TRUE(molecule.arrows.empty());
            EXPECT_TRUE(molecule.texts.empty());
        }
    }
}

TEST(ReactionOf, InteractionBondsJoinMoleculesAndEmptyDrawingsGiveEmptyGroups)
{
    Document doc;
    doc.arrows.push_back(makeArrow({100, 0}, {200, 0}));
    addChain(doc, {{0, 0}, {14.4, 0}});
    doc.addAtom({28.8, 0}, 11);
    // An interaction bond still connects atoms, so the sodium joins the chain as one three-atom
    // molecule.
    addBond(doc, 1, 2, 1, BondStereo::Interaction);
    const auto reaction = chem::reactionOf(doc);
    ASSERT_TRUE(reaction);
    ASSERT_EQ(reaction->reactants.size(), 1u);
    EXPECT_EQ(reaction->reactants[0].atoms.size(), 3u);

    doc.atoms.clear();
    doc.bonds.clear();
    // An arrow with no atoms still gives a reaction, with all three groups empty. Only a missing
    // usable arrow gives none.
    const auto empty = chem::reactionOf(doc);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->reactants.empty() && empty->agents.empty() && empty->products.empty());
}

// One lone atom position relative to an arrow, and the group it must land in.
struct PlaceCase {
    const char* name;
    QPointF start, end;
    QPointF atom;
    const char* group; // "reactants", "agents", "products"
};

class ReactionPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ReactionPlace, PutsALoneAtomInItsGroup)
{
    const PlaceCase& c = GetParam();
    Document doc;
    doc.arrows.push_back(makeArrow(c.start, c.end));
    doc.addAtom(c.atom, 6);
    const auto reaction = chem::reactionOf(doc);
    ASSERT_TRUE(reaction);
    // Exactly one atom exists, so whichever group is non-empty names its place.
    const std::string group = !reaction->reactants.empty() ? "reactants"
                              : !reaction->agents.empty()  ? "agents"
                                                           : "products";
    EXPECT_EQ(reaction->reactants.size() + reaction->agents.size() + reaction->products.size(), 1u);
    EXPECT_EQ(group, c.group);
}

// The cases fit a projection t of the atom onto the arrow, measured from start toward end: t < 0
// reactant, t > 1 product, 0 ≤ t ≤ 1 agent, boundaries included. Downward arrow, atom (30, −10): t
// = −1000/10000 = −0.1, a reactant. Diagonal arrow to (100, 100), atom (200, 0): t = 20000/20000 =
// 1, an agent.
INSTANTIATE_TEST_SUITE_P(
    Projections, ReactionPlace,
    ::testing::Values(PlaceCase{"ExactlyAtTheStart", {0, 0}, {100, 0}, {0, 40}, "agents"},
                      PlaceCase{"ExactlyAtTheEnd", {0, 0}, {100, 0}, {100, -40}, "agents"},
                      PlaceCase{"JustBeforeTheStart", {0, 0}, {100, 0}, {-0.01, 0}, "reactants"},
                      PlaceCase{"JustAfterTheEnd", {0, 0}, {100, 0}, {100.01, 0}, "products"},
                      PlaceCase{"RightOfALeftPointingArrow", {100, 0}, {0, 0}, {150, 0}, "reactants"},
                      PlaceCase{"LeftOfALeftPointingArrow", {100, 0}, {0, 0}, {-50, 0}, "products"},
                      PlaceCase{"AboveADownwardArrow", {0, 0}, {0, 100}, {30, -10}, "reactants"},
                      PlaceCase{"BesideADiagonalArrowsEnd", {0, 0}, {100, 100}, {200, 0}, "agents"}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST(ReactionOf, OnlyStraightReactionAndEquilibriumArrowsCount)
{
    Document doc;
    doc.addAtom({150, 0}, 6);
    const auto withArrows = [&doc](std::vector<Arrow> arrows) {
        Document d = doc;
        d.arrows = std::move(arrows);
        return chem::reactionOf(d);
    };
    // No arrow means no reaction at all.
    EXPECT_FALSE(withArrows({}));
    // The fourth argument is the bend. Any bend disqualifies an otherwise valid reaction arrow.
    EXPECT_FALSE(withArrows({makeArrow({0, 0}, {100, 0}, ArrowKind::Reaction, 20)}));
    for (ArrowKind kind : {ArrowKind::Resonance, ArrowKind::Retro, ArrowKind::Fishhook, ArrowKind::Line,
                           ArrowKind::Box, ArrowKind::RoundedBox, ArrowKind::Ellipse})
        EXPECT_FALSE(withArrows({makeArrow({0, 0}, {100, 0}, kind)})) << enumName(kind);
    EXPECT_FALSE(withArrows({makeArrow({50, 50}, {50, 50})})) << "zero length";

    // A curved arrow first, then a straight equilibrium arrow pointing left: the atom on its right comes
    // before.
    const auto reaction = withArrows({makeArrow({0, 0}, {100, 0}, ArrowKind::Reaction, 20),
                                      makeArrow({120, 0}, {0, 0}, ArrowKind::Equilibrium)});
    ASSERT_TRUE(reaction);
    EXPECT_EQ(reaction->reactants.size(), 1u);
}

TEST(ReactionSmiles, JoinsGroupsAndKeepsEmptyOnes)
{
    chem::Reaction reaction;
    reaction.reactants = molecules({"CCO"});
    reaction.products = molecules({"CC=O", "O"});
    // An empty agent group still leaves its place between the two signs, and an empty reaction is
    // ">>".
    EXPECT_EQ(chem::toReactionSmiles(reaction), "CCO>>CC=O.O");
    EXPECT_EQ(chem::toReactionSmiles(chem::Reaction{}), ">>");
}

// A carbon with five bonds has no SMILES: a group holding it has none either, rather than "CCO..C", which
// would read as a group with a molecule left out.
TEST(ReactionSmiles, RefusesAMoleculeWithoutSmiles)
{
    std::vector<Document> group = molecules({"CCO"});
    group.push_back(star(5));
    group.push_back(smilesDrawing("C"));
    // Molecule numbers in reasons are 1-based positions in the group; the star is second here.
    EXPECT_EQ(joinSmiles(group).reason(), "molecule 2 is not valid chemistry");
    group.erase(group.begin());
    EXPECT_EQ(joinSmiles(group).reason(), "molecule 1 is not valid chemistry");
    group.erase(group.begin());
    EXPECT_EQ(joinSmiles(group), "C");

    chem::Reaction reaction;
    reaction.reactants = molecules({"CCO"});
    reaction.agents = {star(5)};
    // The writer prefixes a molecule's reason with its group's name.
    EXPECT_EQ(chem::toReactionSmiles(reaction).reason(), "agents: molecule 1 is not valid chemistry");
    Document unknown = smilesDrawing("C");
    unknown.atoms[0].z = 300;
    reaction.agents = {};
    reaction.products = {smilesDrawing("O"), unknown};
    // The reason for an unknown element gives the molecule 1-based and the atom 0-based.
    EXPECT_EQ(chem::toReactionSmiles(reaction).reason(),
              "products: molecule 2: atom 0 has atomic number 300, which names no element");
}

TEST(Rxn, HeaderCountsAndOneMolBlockPerReactantAndProduct)
{
    chem::Reaction reaction;
    reaction.reactants = molecules({"C", "CC", "CCC", "CCCC", "CCO", "O", "N", "[Na+]", "c1ccccc1", "CC#N"});
    reaction.agents = molecules({"[Pd]"});
    reaction.products = molecules({"C[C@H](N)C(=O)O", "Cl"});
    const std::string rxn = chem::toRxn(reaction).value();
    const QStringList lines = QString::fromStdString(rxn).split('\n');
    ASSERT_GT(lines.size(), 5);
    // The counts line holds two three-character fields, reactants then products. The agent is not
    // counted.
    EXPECT_EQ(lines.mid(0, 5), (QStringList{"$RXN", "", "  Vorlane", "", " 10  2"}));

    // The blocks are the drawing's own MOL blocks, reactants first; agents are left out.
    QStringList blocks = QString::fromStdString(rxn).split(QStringLiteral("$MOL\n"));
    // The piece before the first marker is the header.
    blocks.removeFirst();
    // Twelve blocks for ten reactants and two products, and none for the palladium agent.
    ASSERT_EQ(blocks.size(), 12);
    for (int i = 0; i < 12; ++i) {
        const Document& molecule = i < 10 ? reaction.reactants[i] : reaction.products[i - 10];
        EXPECT_EQ(blocks[i].toStdString(), chem::toMolBlock(molecule, false)) << i;
    }

    const std::unique_ptr<RDKit::ChemicalReaction> parsed(RDKit::RxnBlockToChemicalReaction(rxn));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->getNumAgentTemplates(), 0u);
    EXPECT_EQ(templateSmiles(parsed->getReactants()), smilesOf(reaction.reactants));
    EXPECT_EQ(templateSmiles(parsed->getProducts()), smilesOf(reaction.products));
}

// A molecule whose points V2000's columns cannot hold goes into the RXN file as a V3000 block, which the
// toolkit's reader and ours read back.
TEST(Rxn, WritesAMoleculePastV2000sColumnsAsV3000)
{
    chem::Reaction reaction;
    reaction.reactants = molecules({"CCO"});
    reaction.products = molecules({"CC=O"});
    // Moving the product 970000 down makes its coordinates too wide for V2000's fixed columns,
    // while the reactant stays small.
    for (Atom& atom : reaction.products[0].atoms)
        atom.pos += QPointF(0, -970000);
    const std::string rxn = chem::toRxn(reaction).value();
    const QStringList blocks = QString::fromStdString(rxn).split(QStringLiteral("$MOL\n"));
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_FALSE(blocks[1].contains("V3000"));
    EXPECT_TRUE(blocks[2].contains("V3000"));
    const std::unique_ptr<RDKit::ChemicalReaction> parsed(RDKit::RxnBlockToChemicalReaction(rxn));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(templateSmiles(parsed->getProducts()), smilesOf(reaction.products));
    const Result<Document> back = chem::fromRxn(rxn);
    ASSERT_TRUE(back) << back.reason();
    // fromRxn returns one drawing holding the atoms of every molecule read.
    EXPECT_EQ(back->atoms.size(), reaction.reactants[0].atoms.size() + reaction.products[0].atoms.size());
}

// Past 999 molecules a group no longer fits its three-digit count field; a molecule without a MOL block would
// leave "$MOL" with nothing after it. Both give no file at all.
TEST(Rxn, RefusesCountsThatDoNotFitAndMoleculesWithoutABlock)
{
    chem::Reaction reaction;
    // 999 molecules in one group still fit the three-digit field.
    reaction.reactants.assign(999, smilesDrawing("C"));
    reaction.products = molecules({"CC"});
    EXPECT_TRUE(chem::toRxn(reaction));
    reaction.products.assign(1000, smilesDrawing("C"));
    EXPECT_EQ(chem::toRxn(reaction).reason(), "1000 products, more than the 999 the RXN counts line holds");
    // With both groups at 1000, the reactants are reported, so they are checked first.
    reaction.reactants.push_back(smilesDrawing("C"));
    EXPECT_EQ(chem::toRxn(reaction).reason(), "1000 reactants, more than the 999 the RXN counts line holds");

    Document unknown = smilesDrawing("CO");
    unknown.atoms[1].z = 300;
    reaction.reactants = molecules({"CCO"});
    reaction.products = {smilesDrawing("O"), unknown};
    // Here the product is named in the singular with a 1-based number, and the atom keeps its
    // 0-based index.
    EXPECT_EQ(chem::toRxn(reaction).reason(),
              "product 2: atom 1 has atomic number 300, which names no element");
}

TEST(Rxn, EmptyReactionIsTheHeaderAlone)
{
    // An empty reaction writes counts "  0  0" and no blocks. The reader refuses such a file
    // ("ZeroCounts"), so an empty reaction does not round-trip.
    EXPECT_EQ(chem::toRxn(chem::Reaction{}), "$RXN\n\n  Vorlane\n\n  0  0\n");
}
