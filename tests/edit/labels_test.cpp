/*
 * Tests how typed text becomes an atom label. labelHotkey maps single keys to labels, and
 * applyLabel turns text into an element, an abbreviation, a free-text label or a grafted SMILES
 * fragment on one atom. Every applyLabel test starts from labelTarget's decorated, charged carbon
 * and checks that only the element, label, charge and appended atoms change. A refused call is
 * checked by comparing the document's JSON before and after, so it must leave no partial edit.
 */
#include "edit/labels.h"

#include "chem/abbreviations.h"

#include <gtest/gtest.h>

namespace {

// Case matters only where the two cases map differently, as "C" to Cl and "c" to C. "y" and "Y"
// both give Boc, and an unmapped key, a two-character key or an empty key all give an empty label.
TEST(LabelHotkey, MapsKeysCaseSensitively)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"C", "Cl"},  {"c", "C"}, {"y", "Boc"}, {"Y", "Boc"}, {"w", "N"},
        {"O", "OMe"}, {"r", "R"}, {"g", ""},    {"cc", ""},   {"", ""},
    };
    for (const auto& [key, label] : cases)
        EXPECT_EQ(edit::labelHotkey(key), label) << key.toStdString();
}

// When applied is false, the test ignores z, label and charge and expects the unlabelled +2 carbon
// that labelTarget built; addedAtoms is checked either way.
struct LabelCase {
    const char* text;
    bool freeText;
    bool applied;
    int z;
    const char* label;
    int charge; // expected charge of an atom that carried +2 before
    int addedAtoms;
};

class ApplyLabel : public ::testing::TestWithParam<LabelCase> {};

// A carbon with a charge, a map number and lone pairs, bonded to a neighbour.
Document labelTarget()
{
    Document doc;
    doc.addAtom({10, 20}, 6);
    doc.addAtom({24.4, 20}, 6);
    doc.bonds.push_back({0, 1, 1, BondStereo::None, BondPosition::Auto, QColor()});
    Atom& atom = doc.atoms[0];
    // Map, lone pairs and colour differ from a new atom's values, so the test can tell that
    // applyLabel keeps them while it changes charge in some cases.
    atom.charge = 2;
    atom.map = 7;
    atom.lonePairs = 1;
    atom.color = QColor(Qt::red);
    return doc;
}

TEST_P(ApplyLabel, SetsElementChargeAndLabel)
{
    const LabelCase c = GetParam();
    Document doc = labelTarget();
    const Document before = doc;
    EXPECT_EQ(edit::applyLabel(doc, 0, QString::fromUtf8(c.text), c.freeText), c.applied);
    const Atom& atom = doc.atoms[0];
    EXPECT_EQ(atom.z, c.applied ? c.z : 6);
    EXPECT_EQ(atom.label, c.applied ? QString(c.label) : QString());
    EXPECT_EQ(atom.charge, c.applied ? c.charge : 2);
    EXPECT_EQ(int(doc.atoms.size()) - int(before.atoms.size()), c.addedAtoms);
    // Placement and decorations are never the label's business.
    EXPECT_EQ(atom.pos, before.atoms[0].pos);
    EXPECT_EQ(atom.map, 7);
    EXPECT_EQ(atom.lonePairs, 1);
    EXPECT_EQ(atom.color, QColor(Qt::red));
}

// Formula texts and bare symbols keep the +2 with no stored label, while OMe ends at 0 and NO2 at
// +1. With freeText, trimmed text becomes a label on z 0 with charge 0, even an element symbol
// like Ar. Unknown, lowercase or blank text is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, ApplyLabel,
    ::testing::Values(LabelCase{"OMe", false, true, 8, "OMe", 0, 0}, // abbreviation: head atom's charge
                      LabelCase{"NO2", false, true, 7, "NO2", 1, 0},
                      LabelCase{"NH2", false, true, 7, "", 2, 0}, LabelCase{"OH", false, true, 8, "", 2, 0},
                      LabelCase{"CH3", false, true, 6, "", 2, 0}, LabelCase{"Cl", false, true, 17, "", 2, 0},
                      LabelCase{"H", false, true, 1, "", 2, 0}, LabelCase{" Ar ", true, true, 0, "Ar", 0, 0},
                      LabelCase{"Ar", false, true, 18, "", 2, 0}, // argon without free text
                      LabelCase{"Xx", false, false, 0, "", 0, 0},
                      LabelCase{" Xx ", true, true, 0, "Xx", 0, 0},
                      LabelCase{"   ", true, false, 0, "", 0, 0}, LabelCase{"ome", false, false, 0, "", 0, 0},
                      LabelCase{"C(=O)O", false, true, 6, "", 0, 2})); // SMILES fragment grafted

// The head carbon of C(F)(F)F lands on atom 0, so only the three fluorines are appended, at
// indices 2 to 4 after the neighbour, each bonded straight to the target.
TEST(ApplyLabel, FragmentBondsItsAtomsToTheTarget)
{
    Document doc = labelTarget();
    ASSERT_TRUE(edit::applyLabel(doc, 0, "C(F)(F)F", false));
    ASSERT_EQ(doc.atoms.size(), 5u);
    for (int fluorine = 2; fluorine < 5; ++fluorine) {
        EXPECT_EQ(doc.atoms[fluorine].z, 9);
        EXPECT_GE(doc.bondBetween(0, fluorine), 0);
    }
}

TEST(ApplyLabel, TextsLongerThanTheLimitDoNotApply)
{
    // A SMILES chain of the longest length still grafts; one character more is refused before any parsing.
    Document doc = labelTarget();
    // A chain of maxLabelLength carbons puts its first carbon on atom 0, so the two starting atoms
    // grow by maxLabelLength - 1 to 1 + maxLabelLength.
    ASSERT_TRUE(edit::applyLabel(doc, 0, QString(maxLabelLength, 'C'), false));
    EXPECT_EQ(doc.atoms.size(), 1u + maxLabelLength);
    for (bool freeText : {false, true}) {
        Document other = labelTarget();
        const QByteArray before = other.toJson();
        EXPECT_FALSE(edit::applyLabel(other, 0, QString(maxLabelLength + 1, 'C'), freeText));
        // Trimmed, this text is "Xx", which free text accepts, so its refusal shows the length
        // limit is applied to the untrimmed text.
        EXPECT_FALSE(edit::applyLabel(other, 0, "Xx" + QString(maxLabelLength, ' '), freeText));
        EXPECT_EQ(other.toJson(), before);
    }
}

TEST(ApplyLabel, AnIndexOutsideTheDrawingChangesNothing)
{
    Document doc = labelTarget();
    const QByteArray before = doc.toJson();
    for (int atom : {-1, 2, 100})
        EXPECT_FALSE(edit::applyLabel(doc, atom, "O", true)) << atom;
    EXPECT_EQ(doc.toJson(), before);
}

} // namespace
