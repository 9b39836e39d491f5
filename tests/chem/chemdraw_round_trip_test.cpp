// Drawings saved as CDXML or CDX and read back.
#include "chem/cdxml_reader.h"

#include "chem/cdxml_writer.h"
#include "chem/formats.h"
#include "support/records.h"
#include "support/shared_data.h"

#include <gtest/gtest.h>

#include <QRectF>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// One output format under test. The name feeds the test names and failure messages, and write
// turns a drawing into bytes that chem::fromChemDraw reads back for either format.
struct Format {
    const char* name;
    std::function<Result<QByteArray>(const Document&)> write;
};

// Lets GoogleTest print a Format parameter by its name.
void PrintTo(const Format& f, std::ostream* os)
{
    *os << f.name;
}

class ChemDrawRoundTrip : public testing::TestWithParam<Format> {
protected:
    // Writes with the current parameter's writer and reads the bytes back. If either step fails,
    // this records a failed expectation and returns an empty Document, so the caller's size checks
    // fail instead of crashing.
    Document roundTrip(const Document& drawing) const
    {
        const QByteArray bytes = GetParam().write(drawing).value_or(QByteArray());
        EXPECT_FALSE(bytes.isEmpty());
        const Result<Document> back = chem::fromChemDraw(bytes);
        EXPECT_TRUE(back);
        return back.value_or(Document());
    }
};

// Every arrow and shape kind, some curved, some dashed, and texts of several sizes and lines.
Document arrowsAndTexts()
{
    Document doc;
    // One arrow of each kind. The ellipse runs from (90,80) to (50,100), so its start is not its
    // top-left corner, and the round-trip check expects it back as (50,80) to (90,100).
    doc.arrows = {
        makeArrow({0, 0}, {40, 0}),
        makeArrow({0, 20}, {40, 20}, ArrowKind::Reaction, 6),
        makeArrow({0, 40}, {40, 30}, ArrowKind::Reaction, -9.5),
        makeArrow({0, 60}, {40, 60}, ArrowKind::Equilibrium),
        makeArrow({0, 80}, {40, 80}, ArrowKind::Resonance),
        makeArrow({0, 100}, {40, 100}, ArrowKind::Resonance, 4),
        makeArrow({0, 120}, {40, 120}, ArrowKind::Retro),
        makeArrow({0, 140}, {30, 150}, ArrowKind::Fishhook, 3),
        makeArrow({0, 160}, {40, 170}, ArrowKind::Line, 0, true),
        makeArrow({50, 0}, {90, 30}, ArrowKind::Box),
        makeArrow({50, 40}, {90, 70}, ArrowKind::RoundedBox, 0, true),
        makeArrow({90, 80}, {50, 100}, ArrowKind::Ellipse),
    };
    // A plain label, a two-line text and two texts at other sizes. Their scale is compared exactly
    // below, and 1.25 and 0.5 are exact in binary.
    doc.texts = {makeText("Pd(PPh3)4", {100, 10}), makeText("two\nlines", {100, 30}, 1.25),
                 makeText("small", {100, 60}, 0.5)};
    return doc;
}

} // namespace

// Each shared drug is written and read back, and must give the same SMILES. A few mismatches are
// allowed, but only when rounding the drawing's coordinates to two decimals explains them.
TEST_P(ChemDrawRoundTrip, DrugsKeepTheirMolecules)
{
    SHARED_DRUGS_OR_SKIP(drugs);
    int compared = 0;
    int misread = 0;
    // Drugs whose SMILES does not parse are skipped and do not count toward compared.
    for (const SharedMolecule& drug : drugs) {
        Result<Document> doc = chem::fromSmiles(drug.smiles);
        if (!doc)
            continue;
        // ChemDraw files carry no radicals.
        for (Atom& atom : doc->atoms)
            atom.radicals = 0;
        // The reference SMILES is taken after the radicals are cleared, so it only holds what the
        // format can carry.
        const std::string smiles = chem::toSmiles(*doc).value();
        const QByteArray bytes = GetParam().write(*doc).value_or(QByteArray());
        const Result<Document> back = chem::fromChemDraw(bytes);
        // An assertion here, because back is dereferenced next; one unreadable write stops the
        // whole test.
        ASSERT_TRUE(back) << drug.name;
        EXPECT_EQ(back->atoms.size(), doc->atoms.size()) << drug.name;
        ++compared;
        if (chem::toSmiles(*back) == smiles)
            continue;
        // A few stereocentres drawn with neighbours in a near line turn with the two decimals of the written
        // points; the drawing read back is the one written.
        ++misread;
        // Rounds every position to two decimals, so x = 12.4749 becomes 12.47. The read-back
        // SMILES must then match this rounded drawing, which confirms that the coordinates alone
        // caused the difference.
        Document rounded = *doc;
        for (Atom& atom : rounded.atoms)
            atom.pos = QPointF(std::round(atom.pos.x() * 100) / 100, std::round(atom.pos.y() * 100) / 100);
        EXPECT_EQ(chem::toSmiles(*back), chem::toSmiles(rounded)) << drug.name;
    }
    // More than 900 drugs compared, and at most five of them explained only by rounding.
    EXPECT_GT(compared, 900);
    EXPECT_LE(misread, 5);
}

TEST_P(ChemDrawRoundTrip, LabelsChargesAndWedges)
{
    // An N-methoxy amine with an R group, a charged nitrogen and a wedged stereocentre.
    Document doc;
    // Offsets of (12.47, -7.2) give bonds of length sqrt(155.5 + 51.8) ≈ 14.4. Atom 1 carries
    // charge +1, atom 2 the OMe label and atom 3 the R1 label with z 0.
    doc.atoms = {makeAtom({0, 0}, 6),
                 makeAtom({12.47, -7.2}, 7, 1),
                 makeAtom({24.94, 0}, 8, 0, "OMe"),
                 makeAtom({12.47, -21.6}, 0, 0, "R1"),
                 makeAtom({0, 14.4}, 8),
                 makeAtom({-12.47, -7.2}, 17),
                 makeAtom({-12.47, 7.2}, 6)};
    addBond(doc, 0, 1);
    addBond(doc, 1, 2);
    addBond(doc, 1, 3);
    addBond(doc, 0, 4, 1, BondStereo::Wedge);
    addBond(doc, 0, 5);
    addBond(doc, 0, 6);
    const std::string smiles = chem::toSmiles(doc).value();
    // Requires a chiral SMILES before writing, so that the later equality really checks that the
    // wedge survived.
    ASSERT_NE(smiles.find('@'), std::string::npos) << smiles;
    const Document back = roundTrip(doc);
    EXPECT_EQ(chem::toSmiles(back), smiles);
    // The abbreviation comes back as its atoms, the generic label as a labelled pseudo atom.
    EXPECT_EQ(back.atoms.size(), doc.atoms.size() + 1);
    ASSERT_GE(back.atoms.size(), 4u);
    EXPECT_EQ(back.atoms[3].label, "R1");
    EXPECT_EQ(back.atoms[3].z, 0);
    EXPECT_EQ(back.atoms[3].pos, doc.atoms[3].pos);
    EXPECT_EQ(back.atoms[1].charge, 1);
    // Comparing only the first doc.atoms.size() atoms relies on the written atoms keeping their
    // indices, with the atom added by the OMe expansion placed after them.
    for (int i = 0; i < int(doc.atoms.size()); ++i)
        EXPECT_NEAR(QLineF(back.atoms[i].pos, doc.atoms[i].pos).length(), 0, 0.01) << i;
}

// Arrows and texts are compared index by index, so the reader must keep the order in which they
// were written.
TEST_P(ChemDrawRoundTrip, ArrowsShapesAndTexts)
{
    const Document doc = arrowsAndTexts();
    const Document back = roundTrip(doc);
    ASSERT_EQ(back.arrows.size(), doc.arrows.size());
    for (std::size_t i = 0; i < doc.arrows.size(); ++i) {
        const Arrow& a = doc.arrows[i];
        const Arrow& b = back.arrows[i];
        EXPECT_EQ(b.kind, a.kind) << i;
        EXPECT_EQ(b.dashed, a.dashed) << i;
        // Ellipses come back from their normalised rectangle.
        const QRectF expected =
            a.kind == ArrowKind::Ellipse ? QRectF(a.start, a.end).normalized() : QRectF(a.start, a.end);
        // A tolerance of 0.01 covers coordinates written with two decimals.
        EXPECT_NEAR(QLineF(b.start, expected.topLeft()).length(), 0, 0.01) << i;
        EXPECT_NEAR(QLineF(b.end, expected.bottomRight()).length(), 0, 0.01) << i;
        // Bend gets a wider tolerance of 0.02 than the points.
        EXPECT_NEAR(b.bend, a.bend, 0.02) << i;
    }
    ASSERT_EQ(back.texts.size(), doc.texts.size());
    for (std::size_t i = 0; i < doc.texts.size(); ++i) {
        EXPECT_EQ(back.texts[i].text, doc.texts[i].text);
        EXPECT_NEAR(QLineF(back.texts[i].pos, doc.texts[i].pos).length(), 0, 0.01);
        EXPECT_DOUBLE_EQ(back.texts[i].scale, doc.texts[i].scale);
    }
}

namespace {

// A drawing from SMILES with some of its bonds, or new ones, made interaction or partial bonds.
struct SpecialBond {
    // a and b are atom indices in the SMILES atom order. order and stereo replace the bond's own
    // values, or make a new bond.
    int a, b, order;
    BondStereo stereo;
};

struct BondCase {
    const char* name;
    const char* smiles;
    std::vector<SpecialBond> bonds;
};

void PrintTo(const BondCase& c, std::ostream* os)
{
    *os << c.name;
}

// Shared by both parameterised suites, so every case runs once for CDXML and once for CDX.
const Format formats[] = {{"Cdxml", chem::toCdxml}, {"Cdx", chem::toCdx}};

// Indices follow the SMILES atom order. In "CCO.O", atoms 2 and 3 are ethanol's oxygen and the
// water, with no bond between them, so one is added. In "EveryKind", atom 9 is the water oxygen,
// after the OCC atoms 0 to 2 and the benzene atoms 3 to 8.
const BondCase bondCases[] = {
    {"InteractionInTheOnlyMolecule", "CCO", {{0, 1, 1, BondStereo::Interaction}}},
    {"InteractionBesideOtherMolecules", "CCO.c1ccccc1", {{0, 1, 1, BondStereo::Interaction}}},
    {"InteractionBetweenMolecules", "CCO.O", {{2, 3, 1, BondStereo::Interaction}}},
    {"PartialSingleInRing", "C1CCCCC1", {{0, 1, 1, BondStereo::Partial}}},
    {"PartialSingleBesideOtherMolecules", "CCN.c1ccccc1", {{1, 2, 1, BondStereo::Partial}}},
    {"PartialSingleBetweenMolecules", "CC(=O)O.N", {{3, 4, 1, BondStereo::Partial}}},
    {"PartialDoubleInTheOnlyMolecule", "C=CC", {{0, 1, 2, BondStereo::Partial}}},
    {"PartialDoubleInAromaticRing", "c1ccccc1", {{0, 1, 2, BondStereo::Partial}}},
    {"PartialDoublesInFusedRings",
     "c1ccc2ccccc2c1",
     {{0, 1, 2, BondStereo::Partial}, {4, 5, 2, BondStereo::Partial}}},
    {"PartialDoubleInRingBesideOtherMolecules", "C1=CCCCC1.CCO", {{0, 1, 2, BondStereo::Partial}}},
    {"PartialDoubleBetweenMolecules", "CC.CC", {{1, 2, 2, BondStereo::Partial}}},
    {"CumulatedPartialDoubles", "O=C=O", {{0, 1, 2, BondStereo::Partial}, {1, 2, 2, BondStereo::Partial}}},
    {"EveryKind",
     "OCC.c1ccccc1.O",
     {{0, 9, 1, BondStereo::Interaction}, {1, 2, 1, BondStereo::Partial}, {3, 4, 2, BondStereo::Partial}}},
};

// Parameterised by a format and a bond case together.
class ChemDrawSpecialBonds : public testing::TestWithParam<std::tuple<Format, BondCase>> {};

// Interaction and partial bonds, by the positions of their atoms.
std::multiset<std::tuple<double, double, double, double, int, BondStereo>> specialBonds(const Document& doc)
{
    // Bonds are keyed by their end positions, rounded to two decimals, rather than by atom
    // indices, so the comparison still holds if the reader renumbers atoms. A multiset keeps
    // duplicate bonds.
    std::multiset<std::tuple<double, double, double, double, int, BondStereo>> out;
    const auto rounded = [](double v) { return std::round(v * 100) / 100; };
    for (const Bond& bond : doc.bonds) {
        if (bond.stereo != BondStereo::Interaction && bond.stereo != BondStereo::Partial)
            continue;
        QPointF p = doc.atoms[bond.a].pos;
        QPointF q = doc.atoms[bond.b].pos;
        // Orders the two ends by (x, y), so a bond drawn from either end gives the same key.
        if (std::make_pair(q.x(), q.y()) < std::make_pair(p.x(), p.y()))
            std::swap(p, q);
        out.emplace(rounded(p.x()), rounded(p.y()), rounded(q.x()), rounded(q.y()), bond.order, bond.stereo);
    }
    return out;
}

} // namespace

TEST_P(ChemDrawSpecialBonds, ComeBackAsDrawn)
{
    const auto& [format, c] = GetParam();
    Result<Document> doc = chem::fromSmiles(c.smiles);
    ASSERT_TRUE(doc);
    for (const SpecialBond& special : c.bonds) {
        // A bond that already exists gets the new order and stereo. A bond between atoms that are
        // not bonded, such as across molecules, is added.
        const int bond = doc->bondBetween(special.a, special.b);
        if (bond < 0) {
            addBond(*doc, special.a, special.b, special.order, special.stereo);
        } else {
            doc->bonds[bond].order = special.order;
            doc->bonds[bond].stereo = special.stereo;
        }
    }
    const std::string smiles = chem::toSmiles(*doc).value();
    ASSERT_FALSE(smiles.empty());
    const Result<Document> back = chem::fromChemDraw(format.write(*doc).value_or(QByteArray()));
    ASSERT_TRUE(back);
    EXPECT_EQ(chem::toSmiles(*back), smiles);
    EXPECT_EQ(back->atoms.size(), doc->atoms.size());
    EXPECT_EQ(back->bonds.size(), doc->bonds.size());
    // The special bonds must come back with the same positions, orders and stereo, not just the
    // same count.
    EXPECT_EQ(specialBonds(*back), specialBonds(*doc));
}

// Test names join format and case, for example Cdx_EveryKind.
INSTANTIATE_TEST_SUITE_P(Cases, ChemDrawSpecialBonds,
                         testing::Combine(testing::ValuesIn(formats), testing::ValuesIn(bondCases)),
                         [](const testing::TestParamInfo<std::tuple<Format, BondCase>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// Test names are just Cdxml and Cdx.
INSTANTIATE_TEST_SUITE_P(Formats, ChemDrawRoundTrip, testing::ValuesIn(formats),
                         [](const testing::TestParamInfo<Format>& info) {
                             return std::string(info.param.name);
                         });
