/*
 * Tests edit::hotkey, which applies one typed key at a hotspot and returns the hotspot to continue
 * from, or {-1, -1} with the drawing unchanged when the key does not apply. A hotspot names an
 * atom or a bond, and when both are set it counts as an atom. Tests grow chains, rings, branches,
 * charges, labels and bond styles from a single carbon or a small drawing, then compare the result
 * with a canonical SMILES written by chem::toSmiles. They also check bond lengths of 14.4 and that
 * no two atoms come closer than 4.32.
 */
#include "edit/hotkeys.h"

#include "chem/formats.h"
#include "edit/construction.h"
#include "edit/rings.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>

namespace {

// One carbon at the origin.
Document carbon()
{
    Document doc;
    doc.addAtom({0, 0}, 6);
    return doc;
}

// A drawing of a SMILES, laid out here.
Document drawn(const std::string& smiles)
{
    // A parse failure fails the test, and an empty Document is returned so the caller can go on.
    Result<Document> doc = chem::fromSmiles(smiles);
    EXPECT_TRUE(doc) << smiles;
    return doc ? *doc : Document();
}

// Canonical SMILES of a SMILES, as this machine writes it.
std::string canonical(const std::string& smiles)
{
    // Reading a SMILES and writing it back gives the form toSmiles produces, so expectations do
    // not depend on how the literal is spelled.
    return chem::toSmiles(drawn(smiles)).value();
}

// Types keys one at a time, as the editor does, checking that every key applies.
edit::Hotspot type(Document& doc, edit::Hotspot spot, const QString& keys)
{
    // Keys go one QChar at a time, each applied at the hotspot the previous key returned. This is
    // how sequences like "11a" chain from atom to atom.
    for (const QChar key : keys) {
        spot = edit::hotkey(doc, spot, QString(key));
        // A hotspot with both indices negative is hotkey's signal that the key did not apply.
        EXPECT_FALSE(spot.atom < 0 && spot.bond < 0) << "key " << QString(key).toStdString();
    }
    return spot;
}

double distance(const Document& doc, int a, int b)
{
    return QLineF(doc.atoms[a].pos, doc.atoms[b].pos).length();
}

// Smallest distance between two atoms of the drawing.
double closestPair(const Document& doc)
{
    // Starts from 1e9, so a drawing with fewer than two atoms returns 1e9 and passes any
    // minimum-spacing check.
    double best = 1e9;
    for (size_t i = 0; i < doc.atoms.size(); ++i) {
        for (size_t j = i + 1; j < doc.atoms.size(); ++j)
            best = std::min(best, distance(doc, int(i), int(j)));
    }
    return best;
}

int bondIndex(const Document& doc, int a, int b)
{
    // A missing bond fails the test, but -1 is still returned.
    const int bond = doc.bondBetween(a, b);
    EXPECT_GE(bond, 0) << a << "-" << b;
    return bond;
}

// --- keys at an atom ---

TEST(AtomHotkeys, OneThreeTimesDrawsAZigzag)
{
    Document doc = carbon();
    // After three "1" keys the hotspot is the newest end atom, not a bond.
    const edit::Hotspot end = type(doc, {0, -1}, "111");
    ASSERT_EQ(doc.atoms.size(), 4u);
    EXPECT_EQ(end.atom, 3);
    EXPECT_EQ(end.bond, -1);
    // The first bond points 30 degrees up and to the right.
    EXPECT_NEAR(doc.atoms[1].pos.x(), 14.4 * std::cos(M_PI / 6), 1e-9);
    EXPECT_NEAR(doc.atoms[1].pos.y(), -7.2, 1e-9);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(distance(doc, i, i + 1), 14.4, 1e-9);
        EXPECT_EQ(doc.bonds[i].a, i);
        EXPECT_EQ(doc.bonds[i].b, i + 1);
    }
    // Zigzag: every bond angle is 120 degrees and the chain alternates between two lines.
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(distance(doc, i, i + 2), 14.4 * std::sqrt(3.0), 1e-9);
    // Atoms 0 and 2 share a y value, as do atoms 1 and 3, so the chain stays level.
    EXPECT_NEAR(doc.atoms[2].pos.y(), doc.atoms[0].pos.y(), 1e-9);
    EXPECT_NEAR(doc.atoms[3].pos.y(), doc.atoms[1].pos.y(), 1e-9);
}

struct SequenceCase {
    const char* keys;
    // The expected SMILES is canonicalised before comparing, so any valid spelling works here.
    const char* smiles; // what a chemist expects from typing the keys at an isolated carbon
};

class TypedAtCarbon : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(TypedAtCarbon, GivesTheExpectedStructure)
{
    Document doc = carbon();
    type(doc, {0, -1}, GetParam().keys);
    EXPECT_EQ(chem::toSmiles(doc), canonical(GetParam().smiles));
    // 4.32 is the radius within which the construction helpers reuse an atom, so no two atoms may
    // end up that close.
    EXPECT_GE(closestPair(doc), 4.32);
}

// The same key means different things in context. At the lone carbon "9" gives propane, but after
// "1" it gives isobutane. "4" and "5" are wedge and hash keys at atoms, but ring sizes at bonds.
INSTANTIATE_TEST_SUITE_P(
    Keys, TypedAtCarbon,
    ::testing::Values(SequenceCase{"1111", "CCCCC"}, SequenceCase{"a", "c1ccccc1"},
                      SequenceCase{"3", "c1ccccc1"}, SequenceCase{"1a", "Cc1ccccc1"},
                      SequenceCase{"11a", "CCc1ccccc1"}, SequenceCase{"a1", "Cc1ccccc1"},
                      SequenceCase{"a1a", "c1ccc(-c2ccccc2)cc1"}, SequenceCase{"6", "C1CCCCC1"},
                      SequenceCase{"7", "C1CCCC1"}, SequenceCase{"u", "C1CCC1"}, SequenceCase{"v", "C1CC1"},
                      SequenceCase{"12", "CC(C)=O"}, SequenceCase{"112", "CCC(C)=O"},
                      SequenceCase{"19", "CC(C)C"}, SequenceCase{"9", "CCC"}, SequenceCase{"K", "CC(C)(C)C"},
                      SequenceCase{"z", "CC#C"}, SequenceCase{"8", "C=C"}, SequenceCase{"18", "CC=C"},
                      SequenceCase{"0", "CC"}, SequenceCase{"k", "C[SH](=O)=O"}, SequenceCase{"1o", "CO"},
                      SequenceCase{"1O", "COC"}, SequenceCase{"J", "*C.c1ccccc1"},
                      SequenceCase{"j", "*C.[cH-]1cccc1"}, SequenceCase{"11111111", "CCCCCCCCC"}));

TEST(AtomHotkeys, RingKeysReturnTheParaAtom)
{
    // "a" and "3" are expected to give the same benzene ring.
    for (const QString key : {"a", "3"}) {
        // At a terminal carbon the carbon becomes a ring atom.
        Document doc = carbon();
        const int end = type(doc, {0, -1}, "1").atom;
        const edit::Hotspot para = type(doc, {end, -1}, key);
        EXPECT_EQ(doc.atoms.size(), 7u);
        // The para atom is opposite in a hexagon of side 14.4, so it is 2*14.4 = 28.8 away.
        EXPECT_NEAR(distance(doc, end, para.atom), 28.8, 1e-9);
        // The former terminal carbon now has its chain neighbour and two ring neighbours.
        EXPECT_EQ(doc.neighbors(end).size(), 3u);

        // At a chain carbon a carbon grows first and carries the ring.
        Document chain = carbon();
        type(chain, {0, -1}, "11");
        const edit::Hotspot far = type(chain, {1, -1}, key);
        // The three chain atoms, the new carbon at index 3 and its six ring atoms make 9.
        ASSERT_EQ(chain.atoms.size(), 9u);
        const int grown = 3;
        EXPECT_GE(chain.bondBetween(1, grown), 0);
        EXPECT_NEAR(distance(chain, grown, far.atom), 28.8, 1e-9);
        EXPECT_EQ(chem::toSmiles(chain), canonical("CC(C)c1ccccc1"));
    }
}

TEST(AtomHotkeys, RingsTypedOverExistingAtomsFuseInsteadOfStacking)
{
    Document doc = carbon();
    type(doc, {0, -1}, "6");
    const size_t atoms = doc.atoms.size();
    // A second ring at the same atom opens into its free side: a spiro ring sharing only that atom.
    type(doc, {0, -1}, "6");
    // Only five atoms are added because atom 0 is shared.
    EXPECT_EQ(doc.atoms.size(), atoms + 5);
    EXPECT_EQ(chem::toSmiles(doc), canonical("C1CCCCC12CCCCC2"));
    EXPECT_GE(closestPair(doc), 4.32);

    // A ring key on a bond of the ring shares that bond's two atoms.
    Document benzene = carbon();
    type(benzene, {0, -1}, "a");
    // {-1, 0} is bond 0, the first bond of the benzene ring, and the new ring shares both of its
    // atoms.
    type(benzene, {-1, 0}, "a");
    EXPECT_EQ(benzene.atoms.size(), 10u);
    EXPECT_EQ(benzene.bonds.size(), 11u);
    EXPECT_EQ(chem::toSmiles(benzene), canonical("c1ccc2ccccc2c1"));
    EXPECT_GE(closestPair(benzene), 4.32);

    // Typing the ring key on the shared bond again finds every atom already there.
    type(benzene, {-1, 0}, "a");
    EXPECT_EQ(benzene.atoms.size(), 10u);
    EXPECT_EQ(benzene.bonds.size(), 11u);
}

TEST(AtomHotkeys, GrowingOntoAnAtomJoinsIt)
{
    // An unbonded atom lies near where the next chain atom would go.
    Document doc = carbon();
    // The nitrogen sits (2,2) off the spot where "1" would put the first chain atom, about 2.8
    // away, so it is reused.
    doc.addAtom(QPointF(14.4 * std::cos(M_PI / 6) + 2, -7.2 + 2), 7);
    EXPECT_EQ(type(doc, {0, -1}, "1").atom, 1);
    EXPECT_EQ(doc.atoms.size(), 2u);
    EXPECT_GE(doc.bondBetween(0, 1), 0);
}

TEST(AtomHotkeys, CarbonylAndBranchesAtAChainAtom)
{
    Document doc = carbon();
    type(doc, {0, -1}, "11");
    // The direction is taken before the edits, and each copy below is compared against it.
    const QPointF away = doc.awayDirection(1);

    Document carbonyl = doc;
    // At a chain atom "2" adds a double-bonded oxygen, and the hotspot stays on the chain atom.
    EXPECT_EQ(type(carbonyl, {1, -1}, "2").atom, 1);
    EXPECT_EQ(carbonyl.atoms[3].z, 8);
    EXPECT_EQ(carbonyl.bonds.back().order, 2);
    EXPECT_NEAR(carbonyl.atoms[3].pos.x(), doc.atoms[1].pos.x() + 14.4 * away.x(), 1e-9);
    EXPECT_NEAR(carbonyl.atoms[3].pos.y(), doc.atoms[1].pos.y() + 14.4 * away.y(), 1e-9);
    EXPECT_EQ(chem::toSmiles(carbonyl), canonical("CC(C)=O"));

    Document methyls = doc;
    EXPECT_EQ(type(methyls, {1, -1}, "9").atom, 1);
    ASSERT_EQ(methyls.atoms.size(), 5u);
    for (int methyl : {3, 4}) {
        const QPointF d = (methyls.atoms[methyl].pos - doc.atoms[1].pos) / 14.4;
        // A dot product of 0.5 with the unit away direction means each methyl lies 60 degrees to
        // one side, so the two are 120 degrees apart.
        EXPECT_NEAR(d.x() * away.x() + d.y() * away.y(), 0.5, 1e-9); // 60 degrees from the free direction
    }
    // Two bonds of 14.4 at 120 degrees put the methyls 14.4*sqrt(3) apart, well above the bound
    // checked here.
    EXPECT_GT(distance(methyls, 3, 4), 14.4 - 1e-9);
    EXPECT_EQ(chem::toSmiles(methyls), canonical("CC(C)(C)C"));

    Document longBond = doc;
    const int end = type(longBond, {1, -1}, "0").atom;
    // "0" at a chain atom makes a bond 1.5 times the standard length.
    EXPECT_NEAR(distance(longBond, 1, end), 21.6, 1e-9);
}

TEST(AtomHotkeys, WedgeAndHashGrowWithTheirNarrowEndAtTheAtom)
{
    // "4" is checked with a wedge and "5" with a hash, in the same way.
    for (const auto& [key, stereo] : {std::pair{"4", BondStereo::Wedge}, std::pair{"5", BondStereo::Hash}}) {
        // At a chain atom: a methyl straight out, the hotspot staying.
        Document chain = carbon();
        type(chain, {0, -1}, "11");
        const QPointF away = chain.awayDirection(1);
        EXPECT_EQ(type(chain, {1, -1}, key).atom, 1);
        const Bond& bond = chain.bonds.back();
        EXPECT_EQ(bond.stereo, stereo);
        // The atom the key was typed at is end a of the new bond, which is the narrow end.
        EXPECT_EQ(bond.a, 1);
        EXPECT_NEAR(chain.atoms[bond.b].pos.x(), chain.atoms[1].pos.x() + 14.4 * away.x(), 1e-9);
        EXPECT_NEAR(chain.atoms[bond.b].pos.y(), chain.atoms[1].pos.y() + 14.4 * away.y(), 1e-9);

        // At a terminal atom: a wedged branch plus a plain carbon that carries on.
        Document end = carbon();
        type(end, {0, -1}, "1");
        // At a terminal atom the returned hotspot is the plain new carbon, so typing can go on
        // along the chain.
        const int next = type(end, {1, -1}, key).atom;
        EXPECT_EQ(end.atoms.size(), 4u);
        EXPECT_EQ(end.bonds[bondIndex(end, 1, next)].stereo, BondStereo::None);
        // The styled branch is added before the plain bond, so it is the bond before last.
        const Bond& branch = end.bonds[end.bonds.size() - 2];
        EXPECT_EQ(branch.stereo, stereo);
        EXPECT_EQ(branch.a, 1);
    }
}

TEST(AtomHotkeys, CentredRings)
{
    Document doc = carbon();
    // "j" keeps the hotspot on the atom it was typed at.
    EXPECT_EQ(type(doc, {0, -1}, "j").atom, 0);
    ASSERT_EQ(doc.atoms.size(), 7u);
    // The ring's centre is the last atom added: a pseudo atom with z 0 and no label, bonded to the
    // typed atom.
    const int pseudo = 6;
    EXPECT_EQ(doc.atoms[pseudo].z, 0);
    EXPECT_TRUE(doc.atoms[pseudo].label.isEmpty());
    EXPECT_NEAR(distance(doc, 0, pseudo), 23.04, 1e-9);
    EXPECT_GE(doc.bondBetween(0, pseudo), 0);
    int doubles = 0, anions = 0;
    for (const Bond& bond : doc.bonds)
        doubles += bond.order == 2;
    for (const Atom& atom : doc.atoms)
        anions += atom.charge == -1;
    // The five-membered ring has two double bonds and one atom with charge -1.
    EXPECT_EQ(doubles, 2);
    EXPECT_EQ(anions, 1);
    for (int ring = 1; ring <= 5; ++ring)
        EXPECT_NEAR(distance(doc, ring, pseudo), edit::circumradius(5), 1e-9);

    // "J" builds the same kind of centred ring as a benzene, with its centre at index 7.
    Document benzene = carbon();
    type(benzene, {0, -1}, "J");
    ASSERT_EQ(benzene.atoms.size(), 8u);
    EXPECT_NEAR(distance(benzene, 0, 7), 23.04, 1e-9);
    // Negative y is up. The centre is 23.04 above atom 0, and ring atom 1 is a further 14.4 above
    // it.
    EXPECT_EQ(benzene.atoms[1].pos, QPointF(0, -23.04 - 14.4)); // the ring starts straight above its centre
}

TEST(AtomHotkeys, CentredRingOverAnExistingRingReusesItsAtoms)
{
    Document doc = carbon();
    // A five-membered ring is drawn first with its centre where "j" would put its centre.
    edit::ringAt(doc, QPointF(0, -23.040000000000003), 5, false);
    ASSERT_EQ(doc.atoms.size(), 6u);
    type(doc, {0, -1}, "j");
    EXPECT_EQ(doc.atoms.size(), 7u); // only the centre is new
    // Five ring bonds and the one new bond to the centre. Double bonds and the charge are applied
    // to the reused atoms.
    EXPECT_EQ(doc.bonds.size(), 6u);
    EXPECT_EQ(doc.bonds[bondIndex(doc, 1, 2)].order, 2);
    EXPECT_EQ(doc.bonds[bondIndex(doc, 3, 4)].order, 2);
    EXPECT_EQ(doc.atoms[5].charge, -1);
}

TEST(AtomHotkeys, DecorationKeysKeepTheHotspot)
{
    Document doc = carbon();
    doc.addAtom({30, 0}, 7);
    // Two "+" and one "-" give a net charge of +1, and the hotspot stays on the atom.
    EXPECT_EQ(type(doc, {0, -1}, "++-").atom, 0);
    EXPECT_EQ(doc.atoms[0].charge, 1);

    std::vector<int> pairs;
    for (int i = 0; i < 5; ++i) {
        type(doc, {0, -1}, ":");
        pairs.push_back(doc.atoms[0].lonePairs);
    }
    // Each ":" adds a lone pair up to three, then goes back to zero.
    EXPECT_EQ(pairs, (std::vector<int>{1, 2, 3, 0, 1}));

    // "*" toggles one radical on and off.
    type(doc, {0, -1}, "*");
    EXPECT_EQ(doc.atoms[0].radicals, 1);
    type(doc, {0, -1}, "*");
    EXPECT_EQ(doc.atoms[0].radicals, 0);

    type(doc, {0, -1}, "'");
    type(doc, {1, -1}, "'");
    // "'" gives the next number above the largest one in the drawing.
    EXPECT_EQ(doc.atoms[0].map, 1);
    EXPECT_EQ(doc.atoms[1].map, 2);
    type(doc, {0, -1}, "'");
    // Pressing it on an atom that already has a number clears that number.
    EXPECT_EQ(doc.atoms[0].map, 0);
    type(doc, {0, -1}, "'");
    // After clearing, the largest number left is atom 1's 2, so the next is 3.
    EXPECT_EQ(doc.atoms[0].map, 3);
}

TEST(AtomHotkeys, DotAddsAWavyBondToAPseudoAtom)
{
    Document doc = carbon();
    EXPECT_EQ(type(doc, {0, -1}, ".").atom, 0);
    ASSERT_EQ(doc.atoms.size(), 2u);
    // A new pseudo atom with z 0 is attached by a wavy bond that starts at the typed atom.
    EXPECT_EQ(doc.atoms[1].z, 0);
    EXPECT_EQ(doc.bonds[0].stereo, BondStereo::Wavy);
    EXPECT_EQ(doc.bonds[0].a, 0);
}

TEST(AtomHotkeys, LabelKeys)
{
    const std::vector<std::tuple<QString, int, QString>> cases = {
        {"o", 8, ""},   {"C", 17, ""}, {"c", 6, ""},  {"O", 8, "OMe"},
        {"P", 6, "Ph"}, {"x", 0, "X"}, {"r", 0, "R"},
    };
    for (const auto& [key, z, label] : cases) {
        Document doc;
        doc.addAtom({0, 0}, 7);
        EXPECT_EQ(type(doc, {0, -1}, key).atom, 0) << key.toStdString();
        EXPECT_EQ(doc.atoms[0].z, z) << key.toStdString();
        EXPECT_EQ(doc.atoms[0].label, label) << key.toStdString();
        EXPECT_EQ(doc.atoms.size(), 1u);
    }
}

TEST(Hotkey, KeysThatDoNotApplyChangeNothing)
{
    Document doc = carbon();
    type(doc, {0, -1}, "11");
    const QByteArray before = doc.toJson();
    const std::vector<std::pair<edit::Hotspot, QString>> cases = {
        {{0, -1}, "g"},  {{0, -1}, "11"}, {{0, -1}, ""},  {{-1, 0}, "x"},
        {{-1, -1}, "1"}, {{5, -1}, "1"},  {{-1, 9}, "1"}, // indices outside the drawing name nothing
    };
    for (const auto& [spot, key] : cases) {
        const edit::Hotspot result = edit::hotkey(doc, spot, key);
        EXPECT_EQ(result.atom, -1) << key.toStdString();
        EXPECT_EQ(result.bond, -1) << key.toStdString();
    }
    // The JSON compare shows that keys which fail also leave the drawing exactly as it was.
    EXPECT_EQ(doc.toJson(), before);
}

TEST(Hotkey, ChargesAndMapNumbersStopAtTheirLimits)
{
    struct Case {
        const char* name;
        int charge;
        int largestMap; // held by the second atom
        QString key;
    };
    const Case cases[] = {
        {"plusAtTheTop", maxAtomCharge, 0, "+"},
        {"minusAtTheBottom", minAtomCharge, 0, "-"},
        {"mapPastTheLargest", 0, maxAtomMap, "'"},
    };
    for (const Case& c : cases) {
        Document doc = carbon();
        doc.addAtom({30, 0}, 7);
        doc.atoms[0].charge = c.charge;
        doc.atoms[1].map = c.largestMap;
        const QByteArray before = doc.toJson();
        const edit::Hotspot spot = edit::hotkey(doc, {0, -1}, c.key);
        EXPECT_EQ(spot.atom, -1) << c.name;
        EXPECT_EQ(spot.bond, -1) << c.name;
        EXPECT_EQ(doc.toJson(), before) << c.name;
    }
    // One step short of the limits the keys still apply, and the atom holding the largest map clears it.
    Document doc = carbon();
    doc.addAtom({30, 0}, 7);
    doc.atoms[0].charge = maxAtomCharge - 1;
    doc.atoms[1].map = maxAtomMap;
    EXPECT_EQ(type(doc, {0, -1}, "+").atom, 0);
    EXPECT_EQ(doc.atoms[0].charge, maxAtomCharge);
    // A charge raised to the maximum must still survive a JSON round trip.
    EXPECT_TRUE(Document::fromJson(doc.toJson()));
    // On the atom that already holds the largest number, "'" clears it, so the limit does not
    // block this.
    EXPECT_EQ(type(doc, {1, -1}, "'").atom, 1);
    EXPECT_EQ(doc.atoms[1].map, 0);
}

TEST(Hotkey, EditsThatWouldLeaveAPositionNotFiniteChangeNothing)
{
    // A bond across the range of a double: directions taken from it overflow.
    Document doc;
    // The two x values differ by 3e308, which is more than a double can hold, so any direction
    // taken from this bond is infinite.
    doc.addAtom({-1.5e308, 0}, 6);
    doc.addAtom({1.5e308, 0}, 6);
    edit::link(doc, 0, 1, 1, BondStereo::None);
    const QByteArray before = doc.toJson();
    const std::vector<std::pair<edit::Hotspot, QString>> cases = {
        {{1, -1}, "1"}, {{1, -1}, "z"}, {{1, -1}, "K"}, {{-1, 0}, "6"}};
    for (const auto& [spot, key] : cases) {
        const edit::Hotspot result = edit::hotkey(doc, spot, key);
        EXPECT_EQ(result.atom, -1) << key.toStdString();
        EXPECT_EQ(result.bond, -1) << key.toStdString();
        EXPECT_EQ(doc.toJson(), before) << key.toStdString();
    }
    // A charge change needs no geometry, so it still applies at the same atom.
    EXPECT_EQ(edit::hotkey(doc, {1, -1}, "+").atom, 1);
}

TEST(Hotkey, BothIndicesSetMeansAnAtomHotspot)
{
    Document doc = carbon();
    type(doc, {0, -1}, "1");
    // {0, 0} is handled as atom 0, and the returned hotspot keeps both indices.
    const edit::Hotspot spot = edit::hotkey(doc, {0, 0}, "+");
    EXPECT_EQ(spot.atom, 0);
    EXPECT_EQ(spot.bond, 0);
    EXPECT_EQ(doc.atoms[0].charge, 1);
    // Growing at {1, 0} works from atom 1 and leaves bond 0 as it was.
    EXPECT_EQ(edit::hotkey(doc, {1, 0}, "1").atom, 2);
    EXPECT_EQ(doc.bonds[0].order, 1);
}

// --- keys at a bond ---

// Ethane drawn as one horizontal bond 0 -> 1, plus extra neighbours given as points bonded to atom 1.
Document bondWith(const std::vector<QPointF>& atOne = {})
{
    Document doc;
    doc.addAtom({0, 0}, 6);
    doc.addAtom({14.4, 0}, 6);
    edit::link(doc, 0, 1, 1, BondStereo::None);
    for (const QPointF& p : atOne)
        edit::link(doc, 1, doc.addAtom(p, 6), 1, BondStereo::None);
    return doc;
}

TEST(BondHotkeys, TwoMakesADoubleBondThenFlipsItsSide)
{
    // One substituent below each end: the automatic side is +1.
    Document doc = bondWith({{21.6, 12.47}});
    edit::link(doc, 0, doc.addAtom({-7.2, 12.47}, 6), 1, BondStereo::None);
    // The first "2" makes the bond double with an automatic side, and the hotspot stays on the
    // bond.
    EXPECT_EQ(type(doc, {-1, 0}, "2").bond, 0);
    EXPECT_EQ(doc.bonds[0].order, 2);
    EXPECT_EQ(doc.bonds[0].position, BondPosition::Auto);
    std::vector<BondPosition> sides;
    // Further presses go Left, Right, Left, and so on.
    for (int i = 0; i < 3; ++i) {
        type(doc, {-1, 0}, "2");
        sides.push_back(doc.bonds[0].position);
    }
    EXPECT_EQ(sides,
              (std::vector<BondPosition>{BondPosition::Left, BondPosition::Right, BondPosition::Left}));

    Document plain = bondWith(); // no substituents: centred, so the first press goes right
    // Without substituents the automatic double is centred, so the second "2" moves it to the
    // right.
    type(plain, {-1, 0}, "22");
    EXPECT_EQ(plain.bonds[0].position, BondPosition::Right);
    // A double set to Centre also goes to Right on the next "2".
    type(plain, {-1, 0}, "c2");
    EXPECT_EQ(plain.bonds[0].position, BondPosition::Right);

    // A styled double bond becomes a plain one with an automatic side.
    Document bold = bondWith();
    type(bold, {-1, 0}, "B");
    EXPECT_EQ(bold.bonds[0].stereo, BondStereo::Bold);
    // "2" on a bold double makes it plain and resets the side to automatic.
    type(bold, {-1, 0}, "2");
    EXPECT_EQ(bold.bonds[0].stereo, BondStereo::None);
    EXPECT_EQ(bold.bonds[0].position, BondPosition::Auto);
}

TEST(BondHotkeys, TripleBondStraightensItsEnds)
{
    Document doc = carbon();
    type(doc, {0, -1}, "111");
    const QPointF before0 = doc.atoms[0].pos;
    // Bond 1 joins atoms 1 and 2 in the middle of the four-atom zigzag.
    type(doc, {-1, 1}, "3");
    EXPECT_EQ(doc.bonds[1].order, 3);
    const QPointF u = (doc.atoms[2].pos - doc.atoms[1].pos) / 14.4;
    for (int atom : {0, 3}) {
        const QPointF d = doc.atoms[atom].pos - doc.atoms[1].pos;
        // A zero cross product with the bond's unit vector puts both outer atoms on the triple
        // bond's line.
        EXPECT_NEAR(d.x() * u.y() - d.y() * u.x(), 0, 1e-9) << atom; // on the line of the triple bond
    }
    EXPECT_NE(doc.atoms[0].pos, before0);
    // Atom 0 is moved onto that line but stays 14.4 from atom 1.
    EXPECT_NEAR(distance(doc, 0, 1), 14.4, 1e-9);
    EXPECT_EQ(chem::toSmiles(doc), canonical("CC#CC"));
}

TEST(BondHotkeys, WedgeRule)
{
    Document doc = bondWith();
    doc.bonds[0].order = 2;
    doc.bonds[0].position = BondPosition::Left;
    const std::vector<std::tuple<char, BondStereo, int>> steps = {
        {'w', BondStereo::Wedge, 0}, // a plain bond: wedge from a to b
        {'w', BondStereo::Wedge, 1}, // again: the ends swap
        {'h', BondStereo::Hash, 1},  // a new stereo keeps the ends
        {'W', BondStereo::Hash, 0},  // "W" is a hash too, so this repeats it
        {'H', BondStereo::Hash, 1},
    };
    for (const auto& [key, stereo, narrow] : steps) {
        // Each step is applied to the result of the one before, and the bond stays single and to
        // the left throughout.
        EXPECT_EQ(type(doc, {-1, 0}, QString(QChar(key))).bond, 0);
        EXPECT_EQ(doc.bonds[0].stereo, stereo) << key;
        EXPECT_EQ(doc.bonds[0].a, narrow) << key;
        EXPECT_EQ(doc.bonds[0].b, 1 - narrow) << key;
        EXPECT_EQ(doc.bonds[0].order, 1);
        EXPECT_EQ(doc.bonds[0].position, BondPosition::Left);
    }
}

TEST(BondHotkeys, HashOnAWedgeInvertsTheStereocentre)
{
    // Butan-2-ol: a wedged methyl grown at C1, then C0 made an oxygen.
    Document doc = carbon();
    // C0 to C3 are a chain, the wedge on chain atom 1 adds methyl C4, and C0 becomes an oxygen,
    // which makes C1 a stereocentre.
    type(doc, {0, -1}, "111");
    type(doc, {1, -1}, "4");
    type(doc, {0, -1}, "o");
    const int wedge = doc.bondBetween(1, 4);
    ASSERT_EQ(doc.bonds[wedge].stereo, BondStereo::Wedge);
    const std::string smiles = chem::toSmiles(doc).value();
    ASSERT_NE(smiles.find('@'), std::string::npos) << smiles;

    // "h" on a wedged bond makes it a hash, the opposite configuration.
    type(doc, {-1, wedge}, "h");
    QString mirrored = QString::fromStdString(smiles);
    // "!" holds the "@@" marks while single "@" become "@@", so every chirality mark in the
    // original SMILES is flipped.
    mirrored.replace("@@", "!").replace("@", "@@").replace("!", "@");
    EXPECT_EQ(chem::toSmiles(doc), canonical(mirrored.toStdString()));
}

struct StyleCase {
    char key;
    int order;
    BondStereo stereo;
    // The starting position is Left, so a case that keeps Left shows the key leaves the side
    // alone.
    BondPosition position; // from a single bond placed to the left
};

class BondStyleKeys : public ::testing::TestWithParam<StyleCase> {};

TEST_P(BondStyleKeys, SetOrderStereoAndPosition)
{
    const StyleCase c = GetParam();
    Document doc = bondWith();
    doc.bonds[0].position = BondPosition::Left;
    // A colour is set beforehand to show that style keys keep it.
    doc.bonds[0].color = QColor(Qt::blue);
    EXPECT_EQ(type(doc, {-1, 0}, QString(QChar(c.key))).bond, 0);
    EXPECT_EQ(doc.bonds[0].order, c.order);
    EXPECT_EQ(doc.bonds[0].stereo, c.stereo);
    EXPECT_EQ(doc.bonds[0].position, c.position);
    EXPECT_EQ(doc.bonds[0].color, QColor(Qt::blue));
    EXPECT_EQ(doc.atoms.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Keys, BondStyleKeys,
                         ::testing::Values(StyleCase{'d', 1, BondStereo::Dashed, BondPosition::Left},
                                           StyleCase{'b', 1, BondStereo::Bold, BondPosition::Left},
                                           StyleCase{'y', 1, BondStereo::Wavy, BondPosition::Left},
                                           StyleCase{'D', 2, BondStereo::Dashed, BondPosition::Left},
                                           StyleCase{'B', 2, BondStereo::Bold, BondPosition::Left},
                                           StyleCase{'i', 1, BondStereo::Interaction, BondPosition::Auto},
                                           StyleCase{'p', 1, BondStereo::Partial, BondPosition::Auto},
                                           StyleCase{'P', 2, BondStereo::Partial, BondPosition::Auto},
                                           StyleCase{'l', 2, BondStereo::None, BondPosition::Left},
                                           StyleCase{'c', 2, BondStereo::None, BondPosition::Centre},
                                           StyleCase{'r', 2, BondStereo::None, BondPosition::Right},
                                           StyleCase{'1', 1, BondStereo::None, BondPosition::Auto},
                                           StyleCase{'2', 2, BondStereo::None, BondPosition::Auto},
                                           StyleCase{'3', 3, BondStereo::None, BondPosition::Auto}));

TEST(BondHotkeys, SideKeysKeepTheStyleOfADoubleBond)
{
    Document doc = bondWith();
    // "D" makes a dashed double, and "r" then moves it to the right without losing the dashes.
    type(doc, {-1, 0}, "Dr");
    EXPECT_EQ(doc.bonds[0].stereo, BondStereo::Dashed);
    EXPECT_EQ(doc.bonds[0].position, BondPosition::Right);
}

TEST(BondHotkeys, FMovesTheBondLast)
{
    Document doc = carbon();
    type(doc, {0, -1}, "111");
    const std::vector<Bond> before = doc.bonds;
    const edit::Hotspot spot = type(doc, {-1, 0}, "f");
    EXPECT_EQ(spot.atom, -1);
    EXPECT_EQ(spot.bond, 2);
    // Bond 0 goes to the end and the others move down by one index.
    const std::vector<int> order = {1, 2, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(doc.bonds[i].a, before[order[i]].a);
        EXPECT_EQ(doc.bonds[i].b, before[order[i]].b);
    }
    // The returned hotspot follows the moved bond.
    type(doc, spot, "2");
    EXPECT_EQ(doc.bonds[2].order, 2);
    EXPECT_EQ(doc.bondBetween(0, 1), 2);
}

TEST(BondHotkeys, RingsFuseAwayFromTheChain)
{
    Document doc = carbon();
    type(doc, {0, -1}, "11");
    // Bond 0 joins chain atoms 0 and 1, and the new ring shares both of them.
    type(doc, {-1, 0}, "a");
    ASSERT_EQ(doc.atoms.size(), 7u);
    EXPECT_EQ(chem::toSmiles(doc), canonical("Cc1ccccc1"));
    // The ring's centre and the chain's other atom lie on opposite sides of the fused bond.
    QPointF centre;
    for (int i = 3; i < 7; ++i)
        centre += doc.atoms[i].pos;
    // The four new ring atoms plus the two shared atoms give the six corners of the hexagon, whose
    // mean is its centre.
    centre = (centre + doc.atoms[0].pos + doc.atoms[1].pos) / 6;
    const QPointF a = doc.atoms[0].pos, u = doc.atoms[1].pos - a;
    // Sign of the cross product with the fused bond's direction, which tells which side of the
    // bond a point lies on.
    const auto side = [&](QPointF p) { return u.x() * (p.y() - a.y()) - u.y() * (p.x() - a.x()); };
    // A negative product puts the ring's centre and chain atom 2 on opposite sides of the bond.
    EXPECT_LT(side(centre) * side(doc.atoms[2].pos), 0);
    EXPECT_GE(closestPair(doc), 4.32);
}

TEST(BondHotkeys, RingSizes)
{
    const std::vector<std::pair<char, std::string>> cases = {
        {'a', "c1ccccc1"}, {'z', "C1=CCC=C1"}, {'v', "C1CC1"},     {'4', "C1CCC1"},
        {'5', "C1CCCC1"},  {'6', "C1CCCCC1"},  {'7', "C1CCCCCC1"}, {'8', "C1CCCCCCC1"},
    };
    for (const auto& [key, smiles] : cases) {
        Document doc = bondWith();
        EXPECT_EQ(type(doc, {-1, 0}, QString(QChar(key))).bond, 0);
        EXPECT_EQ(chem::toSmiles(doc), canonical(smiles)) << key;
        EXPECT_GE(closestPair(doc), 4.32) << key;
    }
}

TEST(BondHotkeys, ChairsSitOnTheBond)
{
    Document first = bondWith();
    Document second = bondWith();
    // At a bond, "9" and "0" each give a cyclohexane drawn as a chair.
    type(first, {-1, 0}, "9");
    type(second, {-1, 0}, "0");
    ASSERT_EQ(first.atoms.size(), 6u);
    ASSERT_EQ(second.atoms.size(), 6u);
    EXPECT_EQ(chem::toSmiles(first), canonical("C1CCCCC1"));
    EXPECT_EQ(chem::toSmiles(second), canonical("C1CCCCC1"));
    // The SMILES match, but the JSON differs, so the two keys draw different layouts.
    EXPECT_NE(first.toJson(), second.toJson());
    for (const Bond& bond : first.bonds)
        EXPECT_EQ(bond.order, 1);
}

} // namespace
