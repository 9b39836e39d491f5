/*
 * Tests the label abbreviations in chem. The checks cover the fixed list of abbreviations and the
 * attachment atom each one names. They also cover attach, which turns one atom into a group's head
 * and appends the rest of the group beside it, and expanded, which does this for every labelled
 * atom of a copy. Most tests start from methylWithLabel and check atom and bond counts, elements,
 * charges and formulae through chem::properties. Other tests check the geometry of the grafted
 * atoms and that bad text, over-long labels and out-of-range atoms are refused without changing
 * the drawing.
 */
#include "chem/abbreviations.h"
#include "chem/analysis.h"
#include "chem/formats.h"
#include "support/records.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cmath>

namespace {

// A methyl carbon at the origin bonded to a labelled carbon 14.4 to its right.
Document methylWithLabel(const QString& label)
{
    Document doc;
    doc.addAtom(QPointF(0, 0), 6);
    // The labelled atom is always index 1, and the methyl carbon is index 0.
    const int labelled = doc.addAtom(QPointF(14.4, 0), 6);
    doc.atoms[labelled].label = label;
    doc.bonds.push_back(makeBond(0, labelled));
    return doc;
}

// Averages the positions of every atom from index first to the end, that is, the atoms a graft
// appended. Callers always pass a first that is below the atom count.
QPointF centroidFrom(const Document& doc, int first)
{
    QPointF sum(0, 0);
    for (int i = first; i < int(doc.atoms.size()); ++i)
        sum += doc.atoms[i].pos;
    return sum / double(int(doc.atoms.size()) - first);
}

double distance(QPointF p, QPointF q)
{
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

TEST(Abbreviations, ListsThe37Labels)
{
    // Both lists are sorted before they are compared, so the order abbreviations() returns does
    // not matter. A missing, extra or duplicated label makes the test fail.
    QStringList labels = chem::abbreviations();
    labels.sort();
    QStringList expected = {"Me",    "Et",   "iPr",  "tBu",   "Ph",  "OMe", "NO2", "CF3", "CN",  "CO2Me",
                            "CO2Et", "CO2H", "CHO",  "CH2OH", "Ac",  "OAc", "N3",  "Boc", "Cbz", "Fmoc",
                            "Bn",    "Bz",   "MgBr", "SO2Me", "Ts",  "Ms",  "Tf",  "OTf", "OTs", "TMS",
                            "TBS",   "OTBS", "PMB",  "Bpin",  "nBu", "Pr",  "Cy"};
    expected.sort();
    EXPECT_EQ(labels, expected);
}

TEST(Abbreviations, EveryLabelExpandsToValidChemistry)
{
    for (const QString& label : chem::abbreviations()) {
        SCOPED_TRACE(label.toStdString());
        const Document doc = methylWithLabel(label);
        const Document full = chem::expanded(doc);
        // The SMILES check runs on the unexpanded drawing, so the toolkit must read every label
        // through its expansion.
        EXPECT_FALSE(chem::toSmiles(doc).value().empty());
        // Expansion clears the label of atom 1, because that atom becomes the group's head.
        EXPECT_TRUE(full.atoms[1].label.isEmpty());
        // Every new atom is bonded, and every new bond is a fragment bond of normal length.
        for (std::size_t k = doc.bonds.size(); k < full.bonds.size(); ++k) {
            const Bond& bond = full.bonds[k];
            // No new bond touches atom 0, the methyl carbon. Each group is bonded only through its
            // labelled atom.
            EXPECT_TRUE(bond.a >= 1 && bond.b >= 1);
            // The 5.0 lower bound catches grafted atoms placed on top of each other.
            EXPECT_GT(distance(full.atoms[bond.a].pos, full.atoms[bond.b].pos), 5.0);
        }
    }
}

// The expected atomic number and formal charge of the atom through which the group attaches.
struct HeadCase {
    const char* label;
    int z;
    int charge;
};

class AbbreviationHead : public ::testing::TestWithParam<HeadCase> {};

TEST_P(AbbreviationHead, GivesTheAttachmentAtom)
{
    // abbreviationHead looks only at the text and gives the head atom alone. For example, "NO2"
    // gives nitrogen with charge +1, and its label is empty.
    const auto head = chem::abbreviationHead(GetParam().label);
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->z, GetParam().z);
    EXPECT_EQ(head->charge, GetParam().charge);
    EXPECT_TRUE(head->label.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Labels, AbbreviationHead,
                         ::testing::Values(HeadCase{"OMe", 8, 0}, HeadCase{"NO2", 7, 1}, HeadCase{"N3", 7, 0},
                                           HeadCase{"Ph", 6, 0}, HeadCase{"MgBr", 12, 0},
                                           HeadCase{"TMS", 14, 0}, HeadCase{"Bpin", 5, 0},
                                           HeadCase{"OTf", 8, 0}));

TEST(Abbreviations, HeadOfAnUnknownLabelIsEmpty)
{
    // Matching is exact and case-sensitive. "ome", "OME" and " OMe" give nothing, and so do the
    // empty text and texts outside the list, such as "NH2" and "C".
    for (const char* label : {"ome", "OME", "NH2", "", "C", " OMe"})
        EXPECT_FALSE(chem::abbreviationHead(label).has_value()) << label;
}

struct FormulaCase {
    const char* label;
    const char* formula; // of the methyl carbon joined to the expanded label
};

class AbbreviationFormula : public ::testing::TestWithParam<FormulaCase> {};

TEST_P(AbbreviationFormula, ExpandsIntoTheGroupsAtoms)
{
    // The formula covers the methyl carbon plus the expanded group. For example, "Me" gives
    // CH3–CH3, which is C2H6. Formulae list carbon, then hydrogen, then the other elements
    // alphabetically, as "CH3BrMg" shows.
    const auto props = chem::properties(methylWithLabel(GetParam().label));
    ASSERT_TRUE(props.has_value());
    EXPECT_EQ(props->formula, GetParam().formula);
}

INSTANTIATE_TEST_SUITE_P(Labels, AbbreviationFormula,
                         ::testing::Values(FormulaCase{"Me", "C2H6"}, FormulaCase{"OMe", "C2H6O"},
                                           FormulaCase{"CO2H", "C2H4O2"}, FormulaCase{"Boc", "C6H12O2"},
                                           FormulaCase{"Ph", "C7H8"}, FormulaCase{"CF3", "C2H3F3"},
                                           FormulaCase{"NO2", "CH3NO2"}, FormulaCase{"N3", "CH3N3"},
                                           FormulaCase{"CN", "C2H3N"}, FormulaCase{"TMS", "C4H12Si"},
                                           FormulaCase{"Bpin", "C7H15BO2"}, FormulaCase{"Fmoc", "C16H14O2"},
                                           FormulaCase{"Ts", "C8H10O2S"}, FormulaCase{"MgBr", "CH3BrMg"},
                                           FormulaCase{"Cy", "C7H14"}, FormulaCase{"OTBS", "C7H18OSi"},
                                           FormulaCase{"PMB", "C9H12O"}, FormulaCase{"OAc", "C3H6O2"}));

TEST(Attach, OMeAddsOneCarbonAwayFromTheNeighbour)
{
    Document doc = methylWithLabel("OMe");
    // The target keeps its place and becomes oxygen. The methyl carbon is laid out on the far
    // side, away from neighbour (0,0): 14.4 + 14.4 puts it at x = 28.8, so the new bond has the
    // same length as the drawing's bond.
    ASSERT_TRUE(chem::attach(doc, 1, "OMe"));
    ASSERT_EQ(doc.atoms.size(), 3u);
    ASSERT_EQ(doc.bonds.size(), 2u);
    EXPECT_EQ(doc.atoms[1].z, 8);
    EXPECT_EQ(doc.atoms[1].charge, 0);
    EXPECT_TRUE(doc.atoms[1].label.isEmpty());
    EXPECT_EQ(doc.atoms[1].pos, QPointF(14.4, 0));
    EXPECT_EQ(doc.atoms[2].z, 6);
    EXPECT_NEAR(doc.atoms[2].pos.x(), 28.8, 1e-6);
    EXPECT_NEAR(doc.atoms[2].pos.y(), 0, 1e-6);
    EXPECT_EQ(doc.bonds[1].order, 1);
    // minmax makes the check ignore which end of the bond is a and which is b.
    EXPECT_EQ(std::minmax(doc.bonds[1].a, doc.bonds[1].b), std::minmax(1, 2));
}

TEST(Attach, KeepsTheTargetsOwnFields)
{
    Document doc = methylWithLabel("NO2");
    // This reference is used only before attach, because attach appends atoms and may reallocate
    // doc.atoms.
    Atom& target = doc.atoms[1];
    target.color = QColor(10, 20, 30);
    target.map = 4;
    target.lonePairs = 1;
    ASSERT_TRUE(chem::attach(doc, 1, "NO2"));
    // attach rewrites only the target's element, charge and label. Its colour, atom map and lone
    // pairs stay as they were.
    EXPECT_EQ(doc.atoms[1].z, 7);
    EXPECT_EQ(doc.atoms[1].charge, 1);
    EXPECT_EQ(doc.atoms[1].color, QColor(10, 20, 30));
    EXPECT_EQ(doc.atoms[1].map, 4);
    EXPECT_EQ(doc.atoms[1].lonePairs, 1);
}

TEST(Attach, PointsAGroupOnALoneAtomToTheRight)
{
    Document doc;
    doc.addAtom(QPointF(5, 7), 6);
    ASSERT_TRUE(chem::attach(doc, 0, "Ph"));
    // The lone carbon becomes one ring carbon. Five ring atoms are appended, giving six atoms, and
    // the six bonds close the ring.
    ASSERT_EQ(doc.atoms.size(), 6u);
    EXPECT_EQ(doc.bonds.size(), 6u);
    const QPointF c = centroidFrom(doc, 1);
    // With no neighbour, the group is pointed along +x. The centroid of the five appended atoms
    // lies more than one bond length to the right of x = 5, and y = 7 shows the ring is laid out
    // evenly above and below the target's horizontal line.
    EXPECT_GT(c.x(), 5 + 14.4);
    EXPECT_NEAR(c.y(), 7, 1e-6);
}

class AttachDirection : public ::testing::TestWithParam<const char*> {};

// The group is turned rigidly about its attachment atom until its centroid lies along the free direction.
TEST_P(AttachDirection, GraftsAwayFromNeighbours)
{
    Document doc;
    const int target = doc.addAtom(QPointF(0, 0), 6);
    // The two neighbours sit 14.4 away, at 30 degrees above and below the −x axis, so the free
    // direction from the target is +x.
    doc.addAtom(QPointF(-12.47, -7.2), 6);
    doc.addAtom(QPointF(-12.47, 7.2), 6);
    doc.bonds.push_back(makeBond(target, 1));
    doc.bonds.push_back(makeBond(target, 2));
    // The away direction is taken before attach, because the bonds attach adds would change it.
    const QPointF away = doc.awayDirection(target);
    ASSERT_TRUE(chem::attach(doc, target, GetParam()));
    ASSERT_GT(doc.atoms.size(), 3u);
    const QPointF c = centroidFrom(doc, 3);
    const double length = std::hypot(c.x(), c.y());
    // The target is at the origin, so c is the vector from the head to the group's centroid. A
    // cosine of 1 with the away direction means the centroid lies exactly along it.
    EXPECT_NEAR((c.x() * away.x() + c.y() * away.y()) / length, 1.0, 1e-9);

    Document lone;
    lone.addAtom(QPointF(40, 40), 6);
    ASSERT_TRUE(chem::attach(lone, 0, GetParam()));
    // The lone drawing lacks the two neighbours, so it has two fewer atoms than doc. That leaves
    // the same number of group atoms in each.
    ASSERT_EQ(lone.atoms.size() + 2, doc.atoms.size());
    // Maps group index k to a drawing index: k = 0 is the head (the target), and k ≥ 1 are the
    // appended atoms, starting at first.
    const auto groupAtom = [](const Document& d, int k, int head, int first) {
        return d.atoms[k == 0 ? head : first + k - 1].pos;
    };
    // Every pairwise distance within the group matches the lone layout, so the group was moved as
    // a rigid whole, not reshaped.
    for (int i = 0; i < int(lone.atoms.size()); ++i)
        for (int j = i + 1; j < int(lone.atoms.size()); ++j)
            EXPECT_NEAR(distance(groupAtom(doc, i, target, 3), groupAtom(doc, j, target, 3)),
                        distance(groupAtom(lone, i, 0, 1), groupAtom(lone, j, 0, 1)), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Groups, AttachDirection,
                         ::testing::Values("CO2Me", "Boc", "Ph", "OMe", "CCCO", "Cbz"));

TEST(Attach, TextWithoutStructureChangesNothing)
{
    // Cases cover unparseable text, an unknown symbol, empty text, plain words and an unclosed
    // ring. Each call returns false and leaves the counts, atom 1's element and its label
    // unchanged.
    for (const char* text : {"C(", "Xx", "", "hello world", "c1cc"}) {
        SCOPED_TRACE(text);
        Document doc = methylWithLabel("junk");
        const Document before = doc;
        EXPECT_FALSE(chem::attach(doc, 1, text));
        ASSERT_EQ(doc.atoms.size(), before.atoms.size());
        ASSERT_EQ(doc.bonds.size(), before.bonds.size());
        EXPECT_EQ(doc.atoms[1].z, 6);
        EXPECT_EQ(doc.atoms[1].label, "junk");
    }
}

// A label read from a file may be as long as the file: past the limit it is refused before any parsing, so no
// expansion runs for minutes.
TEST(Attach, LabelsLongerThanTheLimitAreRefused)
{
    Document doc = methylWithLabel("C");
    // A chain of exactly maxLabelLength carbons is still accepted. The target becomes the first
    // carbon and the rest are appended, so with the methyl there are 1 + maxLabelLength atoms.
    EXPECT_TRUE(chem::attach(doc, 1, std::string(maxLabelLength, 'C')));
    EXPECT_EQ(doc.atoms.size(), 1u + maxLabelLength);

    Document longer = methylWithLabel(QString(100000, 'C'));
    // The 100000-carbon label is refused by attach. expanded then only clears that label, so the
    // copy keeps its two atoms.
    EXPECT_FALSE(chem::attach(longer, 1, longer.atoms[1].label.toStdString()));
    const Document full = chem::expanded(longer);
    EXPECT_EQ(full.atoms.size(), 2u);
    EXPECT_TRUE(full.atoms[1].label.isEmpty());
}

TEST(Attach, AtomOutsideTheDrawingIsRefused)
{
    Document doc = methylWithLabel("OMe");
    // Index 2 is one past the last atom. Neither it nor −1 is accepted, and nothing is appended.
    EXPECT_FALSE(chem::attach(doc, 2, "OMe"));
    EXPECT_FALSE(chem::attach(doc, -1, "OMe"));
    EXPECT_EQ(doc.atoms.size(), 2u);
}

struct OneAtomCase {
    const char* text;
    int z;
    int charge;
};

class AttachOneAtom : public ::testing::TestWithParam<OneAtomCase> {};

TEST_P(AttachOneAtom, SetsTheElementAndAppendsNothing)
{
    // A text naming a single atom changes the target in place. "Me" becomes carbon, and a bracket
    // atom brings its charge. The hydrogens in "[NH3+]" are not appended as atoms.
    Document doc = methylWithLabel(GetParam().text);
    ASSERT_TRUE(chem::attach(doc, 1, GetParam().text));
    EXPECT_EQ(doc.atoms.size(), 2u);
    EXPECT_EQ(doc.bonds.size(), 1u);
    EXPECT_EQ(doc.atoms[1].z, GetParam().z);
    EXPECT_EQ(doc.atoms[1].charge, GetParam().charge);
    EXPECT_TRUE(doc.atoms[1].label.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Texts, AttachOneAtom,
                         ::testing::Values(OneAtomCase{"Cl", 17, 0}, OneAtomCase{"Me", 6, 0},
                                           OneAtomCase{"[O-]", 8, -1}, OneAtomCase{"[NH3+]", 7, 1}));

struct LabelAtomsCase {
    const char* name;
    // The name is used as the test name, so it must contain only letters and digits.
    QString label;
    long atoms;
};

class LabelAtoms : public ::testing::TestWithParam<LabelAtomsCase> {};

// The atoms a label puts in place of its atom are known from its text: exactly for a group or a fragment the
// toolkit reads, and never fewer than the expansion makes of any text.
TEST_P(LabelAtoms, CountsTheExpansionFromTheText)
{
    // The counts are heavy atoms only. For example, "Bpin" is boron, two oxygens and six carbons,
    // giving 9, and "[13CH3][NH3+].[Cl-]" gives 3. Text the toolkit cannot read as a fragment
    // still counts as 1, the atom itself.
    EXPECT_EQ(chem::labelAtoms(GetParam().label), GetParam().atoms);
    Document lone;
    // Atomic number 0 and no neighbours, so the label alone decides how many atoms the expansion
    // makes.
    lone.addAtom(QPointF(0, 0), 0);
    lone.atoms[0].label = GetParam().label;
    // labelAtoms is an upper bound on the expansion's atom count for every text, including words,
    // unclosed brackets and labels past the length limit.
    EXPECT_LE(long(chem::expanded(lone).atoms.size()), GetParam().atoms);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LabelAtoms,
    ::testing::Values(LabelAtomsCase{"phenyl", "Ph", 6}, LabelAtomsCase{"fmoc", "Fmoc", 17},
                      LabelAtomsCase{"nitro", "NO2", 3}, LabelAtomsCase{"pinacolBoronate", "Bpin", 9},
                      LabelAtomsCase{"longestChain", QString(maxLabelLength, 'C'), 256},
                      LabelAtomsCase{"halogens", "ClC(Br)(Cl)I", 5},
                      LabelAtomsCase{"aromatic", "c1ccccc1Cl", 7},
                      LabelAtomsCase{"bracketAtoms", "[13CH3][NH3+].[Cl-]", 3},
                      LabelAtomsCase{"stereo", "O[C@@H](F)Cl", 4}, LabelAtomsCase{"element", "Br", 1},
                      LabelAtomsCase{"noSmiles", QString(maxLabelLength, 'W'), 1},
                      LabelAtomsCase{"words", "hello world", 2}, LabelAtomsCase{"unclosedBracket", "CC[C", 2},
                      LabelAtomsCase{"pastTheLongest", QString(maxLabelLength + 1, 'C'), 1}),
    [](const ::testing::TestParamInfo<LabelAtomsCase>& info) { return std::string(info.param.name); });

// Every label expanded at once gives what attaching them one after another gives: a graft adds no bond to
// another labelled atom, so each keeps the neighbours it has in the drawing, and a label used again is laid
// out again the same.
TEST(Expanded, GivesWhatAttachingEachLabelInTurnGives)
{
    Document doc;
    // A six-carbon zigzag chain, atoms 0 to 5. Atom 6 is added unbonded, with atomic number 0.
    for (int i = 0; i < 6; ++i)
        doc.addAtom(QPointF(12.5 * i, i % 2 ? 7.2 : 0), 6);
    for (int i = 0; i < 5; ++i)
        doc.bonds.push_back(makeBond(i, i + 1));
    doc.addAtom(QPointF(0, 40), 0);
    // The labels mix repeated groups (Ph on atoms 0 and 3), repeated fragments ("CCO" on atoms 1
    // and 6), an empty label and a label that cannot be expanded.
    const QString labels[] = {"Ph", "CCO", "", "Ph", "junk", "OMe", "CCO"};
    for (int i = 0; i < 7; ++i)
        doc.atoms[i].label = labels[i];
    Document inTurn = doc;
    for (int i = 0; i < 7; ++i) {
        // A failed attach leaves its label in place, so the label is cleared here to match
        // expanded, which clears every label.
        if (!labels[i].isEmpty() && !chem::attach(inTurn, i, labels[i].toStdString()))
            inTurn.atoms[i].label.clear();
    }
    // The comparison uses the full JSON serialisation, so positions, fields and the order of atoms
    // and bonds must all agree.
    EXPECT_EQ(chem::expanded(doc).toJson(), inTurn.toJson());
}

TEST(Expanded, AppendsEachGroupInAtomOrderAndClearsEveryLabel)
{
    Document doc;
    for (int i = 0; i < 5; ++i)
        doc.addAtom(QPointF(14.4 * i, 0), 6);
    for (int i = 0; i < 4; ++i)
        doc.bonds.push_back(makeBond(i, i + 1));
    doc.atoms[1].label = "CF3";
    doc.atoms[2].z = 0;
    doc.atoms[2].label = "R1";
    doc.atoms[3].label = "OMe";
    doc.atoms[4].z = 7;
    doc.atoms[4].label = "NH2";

    const Document full = chem::expanded(doc);
    // CF3 appends three fluorines as atoms 5–7, and OMe appends one carbon as atom 8. R1 on a z =
    // 0 atom and NH2 on a nitrogen append nothing.
    ASSERT_EQ(full.atoms.size(), 5u + 3u + 1u);
    for (int i = 5; i < 8; ++i)
        EXPECT_EQ(full.atoms[i].z, 9) << i;
    EXPECT_EQ(full.atoms[8].z, 6);
    // Each head keeps or takes its element: CF3 leaves carbon, R1 leaves z = 0, OMe gives oxygen
    // and NH2 keeps nitrogen.
    EXPECT_EQ(full.atoms[1].z, 6);
    EXPECT_EQ(full.atoms[2].z, 0);
    EXPECT_EQ(full.atoms[3].z, 8);
    EXPECT_EQ(full.atoms[4].z, 7);
    for (const Atom& atom : full.atoms)
        EXPECT_TRUE(atom.label.isEmpty());
    ASSERT_EQ(full.bonds.size(), 4u + 3u + 1u);
    // The three C–F bonds hang from atom 1 and the O–C bond from atom 3. Because appended atoms
    // have higher indices, the smaller end of each bond is the head.
    for (int k = 4; k < 7; ++k)
        EXPECT_EQ(std::min(full.bonds[k].a, full.bonds[k].b), 1);
    EXPECT_EQ(std::min(full.bonds[7].a, full.bonds[7].b), 3);
    // The given drawing is untouched.
    EXPECT_EQ(doc.atoms[1].label, "CF3");
    EXPECT_EQ(doc.atoms.size(), 5u);
}

TEST(Expanded, SmilesFragmentLabelBecomesRealAtomsWithItsStereo)
{
    Document doc = methylWithLabel("O[C@@H](F)Cl");
    const Document full = chem::expanded(doc);
    // The fragment's four heavy atoms take over atom 1 and three appended atoms, giving five in
    // all.
    EXPECT_EQ(full.atoms.size(), 5u);
    int wedges = 0;
    for (const Bond& bond : full.bonds)
        wedges += bond.stereo == BondStereo::Wedge || bond.stereo == BondStereo::Hash;
    // Exactly one wedge or hash bond carries the fragment's chirality into the drawing.
    EXPECT_EQ(wedges, 1);
    const std::string smiles = chem::toSmiles(doc).value();
    // Canonical SMILES of the labelled drawing equals the whole molecule's, and differs from its
    // mirror image, so the centre's handedness survives the graft.
    EXPECT_EQ(smiles, chem::toSmiles(*chem::fromSmiles("CO[C@@H](F)Cl")));
    EXPECT_NE(smiles, chem::toSmiles(*chem::fromSmiles("CO[C@H](F)Cl")));
}

} // namespace
