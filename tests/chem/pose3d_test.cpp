/*
 * Tests that chem::pose3D turns chosen atoms of a drawing into a 3D pose, and that chem::project3D
 * draws that pose back onto the page at two turn angles. A pose holds the atoms it covers, their
 * flat points, their embedded (posed) points and a centre. Flat points plus the centre reproduce
 * the drawing in toolkit units: page x divided by 9.6, and page y divided by -9.6. The PoseOfDrug
 * fixture draws each chiral drug from SMILES and poses all of its atoms in SetUp. Its tests check
 * bond lengths, repeatability, rotation with the page, and that the stereo survives through 3D
 * positions and through projected wedges. Free tests cover the blend below thirty degrees, partial
 * poses, and inputs that yield no pose or leave the drawing untouched.
 */
#include "chem/conversion.h"
#include "chem/formats.h"
#include "chem/pose3d.h"
#include "support/drawings.h"

#include <GraphMol/Conformer.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/PeriodicTable.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>

namespace {

// A named SMILES; the name, not the SMILES, labels each parameterised case.
struct Drug {
    const char* name;
    const char* smiles;
};

// Real chiral drugs: one to six stereocentres, fused and bridged rings.
const Drug chiralDrugs[] = {
    {"Naproxen", "C[C@H](C(=O)O)c1ccc2cc(OC)ccc2c1"},
    {"Ephedrine", "CN[C@@H](C)[C@H](O)c1ccccc1"},
    {"PenicillinG", "CC1(C)S[C@@H]2[C@H](NC(=O)Cc3ccccc3)C(=O)N2[C@H]1C(=O)O"},
    {"Testosterone", "C[C@]12CC[C@H]3[C@@H](CCC4=CC(=O)CC[C@]34C)[C@@H]1CC[C@@H]2O"},
};

// Found by googletest through argument lookup, so a failing case prints the drug's name instead of
// the raw bytes of the struct.
void PrintTo(const Drug& drug, std::ostream* os)
{
    *os << drug.name;
}

// Indices 0 to n-1 of every drawn atom, so that the pose covers the whole drawing; for an empty
// document this is an empty selection.
std::vector<int> allAtoms(const Document& doc)
{
    std::vector<int> atoms(doc.atoms.size());
    std::iota(atoms.begin(), atoms.end(), 0);
    return atoms;
}

// Plain Euclidean distance; it is used both for bond lengths in Å and for exact comparison of
// repeated poses.
double distance(const chem::Point3& p, const chem::Point3& q)
{
    return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
}

// Wedges and hashes of a drawing as (a, b, stereo), in bond order.
std::vector<std::tuple<int, int, BondStereo>> stereoBonds(const Document& doc)
{
    std::vector<std::tuple<int, int, BondStereo>> result;
    for (const Bond& bond : doc.bonds)
        if (bond.stereo == BondStereo::Wedge || bond.stereo == BondStereo::Hash)
            result.emplace_back(bond.a, bond.b, bond.stereo);
    return result;
}

// Canonical SMILES of the drawing's molecule with its stereo perceived from the posed 3D positions alone.
std::string smilesFromPose(const Document& doc, const chem::Pose3D& pose)
{
    // Bond directions are cleared after sanitising, so wedges carried over from the drawing cannot
    // decide the chirality; only the posed positions do. Each posed point is written at the atom
    // index the pose names for it, and the conformer is marked 3D so that assignChiralTypesFrom3D
    // reads it.
    auto mol = moleculeFromDocument(doc, true);
    RDKit::MolOps::sanitizeMol(*mol);
    for (RDKit::Bond* bond : mol->bonds())
        bond->setBondDir(RDKit::Bond::NONE);
    RDKit::Conformer& conf = mol->getConformer();
    for (std::size_t i = 0; i < pose.poseAtoms.size(); ++i) {
        const chem::Point3& p = pose.posedPoints[i];
        conf.setAtomPos(unsigned(pose.poseAtoms[i]), RDGeom::Point3D(p.x, p.y, p.z));
    }
    conf.set3D(true);
    // Conformer id -1 selects the default conformer, and existing chiral tags are replaced;
    // assignStereochemistry is then forced to run and to clean the tags, so the SMILES reflects
    // only the perceived geometry.
    RDKit::MolOps::assignChiralTypesFrom3D(*mol, -1, true);
    RDKit::MolOps::assignStereochemistry(*mol, true, true);
    return RDKit::MolToSmiles(*mol);
}

// The drawing turned by quarter turns on the page.
Document quarterTurned(Document doc, int turns)
{
    // Each quarter turn maps (x, y) to (-y, x); for example (1, 0) goes to (0, 1), then (-1, 0),
    // then (0, -1).
    for (Atom& atom : doc.atoms)
        for (int k = 0; k < turns; ++k)
            atom.pos = QPointF(-atom.pos.y(), atom.pos.x());
    return doc;
}

// SetUp asserts that a pose exists, so a drug that cannot be posed fails every test in the fixture
// instead of handing them an empty pose.
class PoseOfDrug : public testing::TestWithParam<Drug> {
protected:
    void SetUp() override
    {
        drawing = smilesDrawing(GetParam().smiles);
        auto made = chem::pose3D(drawing, allAtoms(drawing));
        ASSERT_TRUE(made.has_value());
        pose = *made;
    }

    Document drawing;
    chem::Pose3D pose;
};

TEST_P(PoseOfDrug, IsARigidlyPlacedEmbeddingCentredOnTheDrawing)
{
    ASSERT_EQ(pose.poseAtoms, allAtoms(drawing));
    ASSERT_EQ(pose.flatPoints.size(), drawing.atoms.size());
    ASSERT_EQ(pose.posedPoints.size(), drawing.atoms.size());
    // Bond lengths of an embedding: within 0.25 Å of the sum of covalent radii (shorter for multiple bonds).
    const RDKit::PeriodicTable* table = RDKit::PeriodicTable::getTable();
    for (const Bond& bond : drawing.bonds) {
        const double expected =
            table->getRcovalent(drawing.atoms[bond.a].z) + table->getRcovalent(drawing.atoms[bond.b].z);
        EXPECT_NEAR(distance(pose.posedPoints[bond.a], pose.posedPoints[bond.b]), expected, 0.25)
            << bond.a << "-" << bond.b;
    }
    // The sums of flat x and y must come to zero, which makes the centre the mean of the drawn
    // positions in toolkit units.
    double sumX = 0, sumY = 0;
    for (std::size_t i = 0; i < drawing.atoms.size(); ++i) {
        const chem::Point3& f = pose.flatPoints[i];
        // Example: an atom drawn at page (96, 48) must come to centre plus flat equal to (10, -5).
        EXPECT_NEAR(pose.centre.x + f.x, drawing.atoms[i].pos.x() / 9.6, 1e-9);
        EXPECT_NEAR(pose.centre.y + f.y, drawing.atoms[i].pos.y() / -9.6, 1e-9);
        EXPECT_EQ(f.z, pose.posedPoints[i].z);
        sumX += f.x;
        sumY += f.y;
    }
    EXPECT_NEAR(sumX, 0, 1e-9);
    EXPECT_NEAR(sumY, 0, 1e-9);
    EXPECT_EQ(pose.centre.z, 0);

    // Fixed seed: the same pose on every call.
    const auto again = chem::pose3D(drawing, pose.poseAtoms);
    ASSERT_TRUE(again.has_value());
    for (std::size_t i = 0; i < drawing.atoms.size(); ++i)
        EXPECT_EQ(distance(again->posedPoints[i], pose.posedPoints[i]), 0) << i;
}

// The drawing's own SMILES is the reference. The pose of each turned drawing must give it back
// through 3D perception alone, which would fail if the fit had produced the mirror image.
TEST_P(PoseOfDrug, KeepsTheDrawnConfigurationNotItsMirrorImage)
{
    // The fit may come out as a reflection for some orientations on the page; try all four quarter turns.
    const std::string expected = chem::toSmiles(drawing).value();
    for (int turns = 0; turns < 4; ++turns) {
        const Document turned = quarterTurned(drawing, turns);
        const auto turnedPose = chem::pose3D(turned, pose.poseAtoms);
        ASSERT_TRUE(turnedPose.has_value());
        EXPECT_EQ(smilesFromPose(turned, *turnedPose), expected) << turns;
    }
}

// Derivation: X = x / 9.6 and Y = -y / 9.6. The page turn gives a new X of -y / 9.6, which is Y,
// and a new Y of -x / 9.6, which is -X. So a posed point at (1, 2, z) is expected at (2, -1, z).
TEST_P(PoseOfDrug, TurnsWithTheDrawing)
{
    // A quarter turn on the page, (x, y) to (-y, x), is (X, Y) to (Y, -X) in toolkit units.
    const auto turnedPose = chem::pose3D(quarterTurned(drawing, 1), pose.poseAtoms);
    ASSERT_TRUE(turnedPose.has_value());
    for (std::size_t i = 0; i < drawing.atoms.size(); ++i) {
        const chem::Point3& p = pose.posedPoints[i];
        EXPECT_LT(distance(turnedPose->posedPoints[i], {p.y, -p.x, p.z}), 1e-6) << i;
    }
}

// With both angles zero the page positions come back within 1e-9, and the wedges and hashes come
// back on the same bonds, in the same order.
TEST_P(PoseOfDrug, ProjectionAtZeroAnglesIsTheDrawing)
{
    const Document projected = chem::project3D(drawing, pose, 0, 0);
    ASSERT_EQ(projected.atoms.size(), drawing.atoms.size());
    for (std::size_t i = 0; i < drawing.atoms.size(); ++i) {
        EXPECT_NEAR(projected.atoms[i].pos.x(), drawing.atoms[i].pos.x(), 1e-9) << i;
        EXPECT_NEAR(projected.atoms[i].pos.y(), drawing.atoms[i].pos.y(), 1e-9) << i;
    }
    EXPECT_EQ(stereoBonds(projected), stereoBonds(drawing));
}

// cx is the page x of the centre. Seen from behind, each atom mirrors about cx, so back - cx
// equals cx - front. The non-empty check keeps the swap comparison from passing vacuously.
TEST_P(PoseOfDrug, HalfTurnAboutTheVerticalAxisMirrorsXAndSwapsWedgesAndHashes)
{
    // 360 degrees shows the pose unturned; 180 shows it from behind.
    const Document front = chem::project3D(drawing, pose, 0, 360);
    const Document back = chem::project3D(drawing, pose, 0, 180);
    const double cx = pose.centre.x * 9.6;
    for (std::size_t i = 0; i < drawing.atoms.size(); ++i) {
        EXPECT_NEAR(back.atoms[i].pos.x() - cx, cx - front.atoms[i].pos.x(), 1e-9) << i;
        EXPECT_NEAR(back.atoms[i].pos.y(), front.atoms[i].pos.y(), 1e-9) << i;
    }
    auto swapped = stereoBonds(front);
    ASSERT_FALSE(swapped.empty());
    for (auto& bond : swapped)
        std::get<2>(bond) = std::get<2>(bond) == BondStereo::Wedge ? BondStereo::Hash : BondStereo::Wedge;
    EXPECT_EQ(stereoBonds(back), swapped);
}

// Twenty-five angle pairs, including negative and past-90 turns; the wedges redrawn at each pair
// must still read as the drawing's SMILES.
TEST_P(PoseOfDrug, ProjectionKeepsTheStereoFromEveryAngle)
{
    const std::string expected = chem::toSmiles(drawing).value();
    for (double a : {-150.0, -60.0, 10.0, 45.0, 120.0})
        for (double b : {-100.0, -20.0, 0.0, 35.0, 170.0})
            EXPECT_EQ(chem::toSmiles(chem::project3D(drawing, pose, a, b)), expected) << a << ", " << b;
}

// The name generator uses the drug name, so cases read as Drugs/PoseOfDrug.<test>/Naproxen and so
// on.
INSTANTIATE_TEST_SUITE_P(Drugs, PoseOfDrug, testing::ValuesIn(chiralDrugs),
                         [](const testing::TestParamInfo<Drug>& info) {
                             return std::string(info.param.name);
                         });

// At 15 degrees about x, page x is weighted halfway between flat and posed x. At -45 degrees about
// y, page y is the posed y alone, with no share of the flat point.
TEST(Project3D, BlendsThePoseWithTheDrawingBelowThirtyDegrees)
{
    const Document drawing = smilesDrawing(chiralDrugs[0].smiles);
    const auto pose = chem::pose3D(drawing, allAtoms(drawing));
    ASSERT_TRUE(pose.has_value());
    // Turning about x leaves x alone, turning about y leaves y alone: what remains is the blend.
    const Document half = chem::project3D(drawing, *pose, 15, 0);
    const Document full = chem::project3D(drawing, *pose, 0, -45);
    for (std::size_t i = 0; i < drawing.atoms.size(); ++i) {
        const chem::Point3& f = pose->flatPoints[i];
        const chem::Point3& p = pose->posedPoints[i];
        EXPECT_NEAR(half.atoms[i].pos.x(), (pose->centre.x + 0.5 * f.x + 0.5 * p.x) * 9.6, 1e-9) << i;
        EXPECT_NEAR(full.atoms[i].pos.y(), (pose->centre.y + p.y) * -9.6, 1e-9) << i;
    }
}

// Each view gives, as a function of the posed point, what the page shows. For example, b = 90
// about y brings depth z into page x while keeping y.
TEST(Project3D, QuarterTurnsBringTheDepthIntoView)
{
    const Document drawing = smilesDrawing(chiralDrugs[0].smiles);
    const auto pose = chem::pose3D(drawing, allAtoms(drawing));
    ASSERT_TRUE(pose.has_value());
    // First about x by a, then about y by b; the page shows the turned x and y.
    struct View {
        double a, b;
        std::function<QPointF(const chem::Point3&)> seen;
    };
    const View views[] = {
        {0, 90, [](const chem::Point3& p) { return QPointF(p.z, p.y); }},
        {90, 0, [](const chem::Point3& p) { return QPointF(p.x, -p.z); }},
        {90, 90, [](const chem::Point3& p) { return QPointF(p.y, -p.z); }},
        {-90, 180, [](const chem::Point3& p) { return QPointF(-p.x, p.z); }},
    };
    for (const View& view : views) {
        const Document projected = chem::project3D(drawing, *pose, view.a, view.b);
        for (std::size_t i = 0; i < drawing.atoms.size(); ++i) {
            const QPointF seen = view.seen(pose->posedPoints[i]);
            EXPECT_NEAR(projected.atoms[i].pos.x(), (pose->centre.x + seen.x()) * 9.6, 1e-9)
                << view.a << view.b;
            EXPECT_NEAR(projected.atoms[i].pos.y(), (pose->centre.y + seen.y()) * -9.6, 1e-9)
                << view.a << view.b;
        }
    }
}

// Only atoms 0 to 2 are posed. The hash at their middle carbon is cleared, and the second propane
// keeps both its wedge and its atoms 3 to 5 in place. Atom 0 must move, which shows that a
// projection actually happened.
TEST(Project3D, RewedgesOnlyBondsOfThePose)
{
    // Two propanes: a hash at the middle carbon of the posed one, a wedge in the other.
    Document drawing = smilesDrawing("CCC.CCC");
    const int hash = drawing.bondBetween(1, 0);
    const int wedge = drawing.bondBetween(4, 3);
    drawing.bonds[hash] = makeBond(1, 0, 1, BondStereo::Hash);
    drawing.bonds[wedge] = makeBond(4, 3, 1, BondStereo::Wedge);
    const auto pose = chem::pose3D(drawing, {0, 1, 2});
    ASSERT_TRUE(pose.has_value());
    const Document projected = chem::project3D(drawing, *pose, 40, 70);
    EXPECT_EQ(projected.bonds[hash].stereo, BondStereo::None);
    EXPECT_EQ(projected.bonds[wedge].stereo, BondStereo::Wedge);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(projected.atoms[i].pos, drawing.atoms[i].pos) << i;
    EXPECT_NE(projected.atoms[0].pos, drawing.atoms[0].pos);
}

// Four inputs must each return the drawing unchanged, compared through JSON: a default pose, a
// pose naming an atom index one past the end, a pose one flat point short, and a NaN angle.
TEST(Project3D, EmptyOrMismatchedPoseLeavesTheDrawingAsItIs)
{
    const Document drawing = smilesDrawing(chiralDrugs[1].smiles);
    const auto pose = chem::pose3D(drawing, allAtoms(drawing));
    ASSERT_TRUE(pose.has_value());
    chem::Pose3D outside = *pose;
    outside.poseAtoms.back() = int(drawing.atoms.size());
    chem::Pose3D short_ = *pose;
    short_.flatPoints.pop_back();
    const std::pair<chem::Pose3D, double> cases[] = {
        {chem::Pose3D(), 60}, {outside, 60}, {short_, 60}, {*pose, std::nan("")}};
    for (const auto& [p, angle] : cases)
        EXPECT_EQ(chem::project3D(drawing, p, angle, 0).toJson(), drawing.toJson());
}

// No pose is made for an empty selection, for the selections {0, 3} and {-1, 1} on ethanol, for an
// empty document, for a configuration with no 3D structure, or for a centre with five bonds.
TEST(Pose3D, NoPoseWhenItCannotBeMade)
{
    const Document fiveBonds = star(5);
    const Document ethanol = smilesDrawing("CCO");
    // Bicyclobutane with its bridgehead hydrogens trans: no 3D structure has that configuration.
    const Document transBicyclobutane = smilesDrawing("C1[C@H]2C[C@H]12");
    EXPECT_FALSE(chem::pose3D(ethanol, {}).has_value());
    EXPECT_FALSE(chem::pose3D(ethanol, {0, 3}).has_value());
    EXPECT_FALSE(chem::pose3D(ethanol, {-1, 1}).has_value());
    EXPECT_FALSE(chem::pose3D(Document(), {0}).has_value());
    EXPECT_FALSE(chem::pose3D(transBicyclobutane, allAtoms(transBicyclobutane)).has_value());
    EXPECT_FALSE(chem::pose3D(fiveBonds, allAtoms(fiveBonds)).has_value());
}

} // namespace
