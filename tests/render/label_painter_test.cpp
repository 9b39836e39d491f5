/*
 * Tests the label, electron, bracket, number and stereo drawing by painting small documents
 * through recordPaint and comparing the recorded items with paths built here. The expected paths
 * come from the same style's label font, so widths and heights follow whatever font is in use
 * rather than fixed numbers. Most tests build one atom at the origin with carbon neighbours at
 * chosen offsets, then check which paths appear, in paint order, and where. Parameterised suites
 * cover label reversal, neighbour side flags, charge text and charge placement. Geometry is
 * compared with samePath, or with near for points.
 */
#include "recording_device.h"

#include "document/document.h"
#include "render/clearance.h"
#include "render/drawing_style.h"
#include "render/geometry.h"
#include "render/label_layout.h"
#include "render/painter.h"
#include "support/records.h"
#include "support/test_names.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

using Kind = Recorded::Kind;

// An atom of element z at the origin bonded to carbons at the given offsets.
Document atomWithNeighbours(int z, std::vector<QPointF> offsets, int order = 1)
{
    // The central atom is always index 0 at the origin, and the neighbours take indices 1 to n in
    // offset order, each bonded to it with the same order.
    Document doc;
    doc.addAtom(QPointF(0, 0), z);
    for (QPointF offset : offsets)
        addBond(doc, 0, doc.addAtom(offset, 6), order);
    return doc;
}

const DrawingStyle& acs()
{
    // Every helper below measures and builds text with this one style, so expected paths use the
    // same font as the painter.
    return drawingStyle("");
}

QFont font(double factor, bool italic = false)
{
    // The factor scales the label font: 1 for symbols, 0.7 for subscripts, charges and stereo
    // labels, and 0.6 for numbers in the tests below.
    QFont f = labelFont(acs(), factor);
    f.setItalic(italic);
    return f;
}

double advance(const QString& text, double factor)
{
    // Advances are used to centre a character's advance, not its ink, on an atom's x. For example,
    // x0 = -advance("N", 1) / 2 centres "N" on x 0.
    return QFontMetricsF(font(factor)).horizontalAdvance(text);
}

double capHeight(double factor, bool italic = false)
{
    // A baseline at y + capHeight / 2 puts the middle of the capitals on y. That is how every
    // expectation here centres text on an atom vertically.
    return QFontMetricsF(font(factor, italic)).capHeight();
}

QPainterPath textAt(const QString& text, double factor, double x, double y, bool italic = false)
{
    QPainterPath path;
    // addText takes the baseline's left end, so every caller passes a baseline position, not a box
    // corner.
    path.addText(x, y, font(factor, italic), text);
    return path;
}

std::vector<QPainterPath> pathsOf(const std::vector<Recorded>& items)
{
    std::vector<QPainterPath> paths;
    // Only path items are kept, in recorded order, so the indices in the tests follow paint order.
    for (const Recorded& item : ofKind(items, Kind::Path))
        paths.push_back(item.path);
    return paths;
}

// label is set on the atom and shown is the text expected on the page. reversed says whether the
// last character, rather than the first, is centred on the atom.
struct ReversalCase {
    const char* name;
    const char* label;
    std::vector<QPointF> neighbours;
    const char* shown;
    bool reversed;
};

class CustomLabel : public ::testing::TestWithParam<ReversalCase> {};

TEST_P(CustomLabel, ReversedLabelsReadTowardsTheirBond)
{
    // Element 0 with a custom label, so the drawn text comes from the label alone.
    Document doc = atomWithNeighbours(0, GetParam().neighbours);
    // The whole molecule moves to (30, 40), so the result must depend on the neighbour offsets
    // relative to the atom, not on absolute positions.
    doc.atoms[0].pos = QPointF(30, 40);
    for (size_t i = 1; i < doc.atoms.size(); ++i)
        doc.atoms[i].pos += QPointF(30, 40);
    doc.atoms[0].label = GetParam().label;
    // A charge is set, yet exactly one path is expected below.
    doc.atoms[0].charge = 1; // a custom label shows no charge
    const auto paths = pathsOf(recordPaint(doc));
    ASSERT_EQ(paths.size(), 1u);

    const QString shown = GetParam().shown;
    Text text;
    // The text's baseline is at the atom's y plus half a cap height, so only the horizontal
    // position is left for shift to set.
    text.pos = QPointF(0, 40 + capHeight(1) / 2);
    text.text = shown;
    // For a reversed label the right edge of the outline's box is moved to the end of the last
    // character's advance. With the atom at x 30, that edge lands at 30 + advance(last) / 2.
    const QPainterPath outline = textPath(text, acs());
    // The first character's advance is centred on the atom, or the last one's when reversed.
    const double shift = GetParam().reversed
                             ? 30 + advance(shown.back(), 1) / 2 - outline.boundingRect().right()
                             : 30 - advance(shown.front(), 1) / 2;
    // Only one path is expected, so the whole label is drawn as a single outline, not one path per
    // character.
    EXPECT_TRUE(samePath(paths[0], outline.translated(shift, 0)));
}

// These cases show the following: OMe swaps to MeO by table lookup, "Boc" and "ome" are not
// swapped yet are still aligned as reversed, and "ome" shows the lookup is case-sensitive. A bond
// at (4, 14) counts as reversed, but one at (0.05, 14.4) does not.
INSTANTIATE_TEST_SUITE_P(
    LabelPainter, CustomLabel,
    ::testing::Values(ReversalCase{"bondOnTheRight", "OMe", {QPointF(14.4, 0)}, "MeO", true},
                      ReversalCase{"bondOnTheLeft", "OMe", {QPointF(-14.4, 0)}, "OMe", false},
                      ReversalCase{"flanked", "OMe", {QPointF(-14.4, 0), QPointF(14.4, 0)}, "OMe", false},
                      ReversalCase{"slightlyRight", "OMe", {QPointF(4, 14)}, "MeO", true},
                      ReversalCase{"straightDown", "OMe", {QPointF(0.05, 14.4)}, "OMe", false},
                      ReversalCase{"notInTheTable", "Boc", {QPointF(14.4, 0)}, "Boc", true},
                      ReversalCase{"subscript", "CO2H", {QPointF(12.47, 7.2)}, "HO2C", true},
                      ReversalCase{"caseMatters", "ome", {QPointF(14.4, 0)}, "ome", true}),
    NamedCase());

TEST(LabelPainter, ReversalTableHoldsFourteenEntries)
{
    // The table maps a label to the text shown when it reads towards a bond on its right.
    const auto& table = labelReversals();
    EXPECT_EQ(table.size(), 14);
    EXPECT_EQ(table.value("CO2Et"), "EtO2C");
    EXPECT_EQ(table.value("Bpin"), "pinB");
    EXPECT_EQ(table.value("OTBS"), "TBSO");
}

struct SidesCase {
    const char* name;
    std::vector<QPointF> neighbours;
    bool right, left, above, flanked, reversed;
};

class NeighbourAnalysis : public ::testing::TestWithParam<SidesCase> {};

TEST_P(NeighbourAnalysis, FlagsFollowTheOffsetsStrictly)
{
    const Document doc = atomWithNeighbours(7, GetParam().neighbours);
    // The flags come from neighbourSides for atom 0, given the document's bonds per atom.
    const NeighbourSides sides = neighbourSides(doc, doc.bondsAt(), 0);
    EXPECT_EQ(sides.right, GetParam().right);
    EXPECT_EQ(sides.left, GetParam().left);
    EXPECT_EQ(sides.above, GetParam().above);
    EXPECT_EQ(sides.flanked, GetParam().flanked);
    EXPECT_EQ(sides.reversed, GetParam().reversed);
}

// An offset of 4.32 in x and y, which is 0.3 × 14.4, sets neither right nor above, while 4.33 sets
// both, so the comparison is strict. reversed is true in both cases. Bonds at ±14.4 on one line
// are flanked, and a slope up to (14.5, -9) adds above.
INSTANTIATE_TEST_SUITE_P(
    LabelPainter, NeighbourAnalysis,
    ::testing::Values(
        SidesCase{"alone", {}, false, false, false, false, false},
        SidesCase{"atTheThreshold", {QPointF(4.32, -4.32)}, false, false, false, false, true},
        SidesCase{"justPastIt", {QPointF(4.33, -4.33)}, true, false, true, false, true},
        SidesCase{"flanked", {QPointF(-14.4, 0), QPointF(14.4, 0)}, true, true, false, true, false},
        SidesCase{"flankedAndAbove", {QPointF(-14.4, 0), QPointF(14.5, -9)}, true, true, true, true, false},
        SidesCase{"nearlyStraightDown", {QPointF(0.1, 14.4)}, false, false, false, false, false}),
    NamedCase());

struct ChargeCase {
    int charge;
    // The expected text is UTF-8, and the minus sign is U+2212, not a hyphen.
    const char* text;
};

class ChargeText : public ::testing::TestWithParam<ChargeCase> {};

TEST_P(ChargeText, MagnitudeBeforeTheSign)
{
    EXPECT_EQ(chargeText(GetParam().charge), QString::fromUtf8(GetParam().text));
}

// The magnitude comes before the sign. The INT_MIN case expects "2147483648", a magnitude that
// negating an int cannot hold.
INSTANTIATE_TEST_SUITE_P(LabelPainter, ChargeText,
                         ::testing::Values(ChargeCase{0, ""}, ChargeCase{1, "+"}, ChargeCase{-1, "\u2212"},
                                           ChargeCase{2, "2+"}, ChargeCase{-3, "3\u2212"},
                                           ChargeCase{INT_MIN, "2147483648\u2212"}),
                         [](const auto& info) {
                             // The charge is widened to long long so that -charge for INT_MIN
                             // gives 2147483648 in the test name.
                             const long long charge = info.param.charge;
                             return charge == 0  ? std::string("zero")
                                    : charge > 0 ? "plus" + std::to_string(charge)
                                                 : "minus" + std::to_string(-charge);
                         });

TEST(LabelPainter, HydrogensStandLeftOfASymbolWhoseBondIsOnTheRight)
{
    // The bond on the right sends NH2 leftward, giving three paths in the order N, H, subscript 2.
    const auto paths = pathsOf(recordPaint(atomWithNeighbours(7, {QPointF(14.4, 0)})));
    ASSERT_EQ(paths.size(), 3u);
    const double base = capHeight(1) / 2;
    const double x0 = -advance("N", 1) / 2;
    // The hydrogens end where N's advance starts. H starts at x0 less the widths of "H" and a 0.7
    // "2", and the "2" follows straight after H.
    const double xH = x0 - advance("H", 1) - advance("2", 0.7);
    EXPECT_TRUE(samePath(paths[0], textAt("N", 1, x0, base)));
    EXPECT_TRUE(samePath(paths[1], textAt("H", 1, xH, base)));
    // The subscript's baseline sits 0.35 cap heights below the symbol's.
    EXPECT_TRUE(samePath(paths[2], textAt("2", 0.7, xH + advance("H", 1), base + 0.35 * capHeight(1))));
}

TEST(LabelPainter, FlankedHydrogenGoesAboveOrBelowTheSymbol)
{
    const double cap = capHeight(1);
    const double xH = -advance("H", 1) / 2;
    // Neighbours left and right on a line: above; both raised above the atom: below.
    for (double y : {0.0, -7.2}) {
        const auto paths =
            pathsOf(recordPaint(atomWithNeighbours(7, {QPointF(-12.47, y), QPointF(12.47, y)})));
        // Two bonds to nitrogen leave one hydrogen, so there is no subscript path.
        ASSERT_EQ(paths.size(), 2u);
        // With y = 0 the baseline is cap/2 - 1.35 cap (above). With y = -7.2 (bonds raised, since
        // page y grows downward) it is cap/2 + 1.35 cap (below).
        const double yH = cap / 2 + (y < 0 ? 1.35 : -1.35) * cap;
        EXPECT_TRUE(samePath(paths[1], textAt("H", 1, xH, yH))) << y;
    }
}

TEST(LabelPainter, ChargeIsRaisedAfterTheHydrogensOnTheRight)
{
    // C=OH+ drawn with its carbon on the left.
    Document doc = atomWithNeighbours(8, {QPointF(-14.4, 0)}, 2);
    doc.atoms[0].charge = 1;
    const auto paths = pathsOf(recordPaint(doc));
    ASSERT_EQ(paths.size(), 3u);
    const double base = capHeight(1) / 2;
    const double x0 = -advance("O", 1) / 2;
    // H follows O's advance on the side away from the bond.
    EXPECT_TRUE(samePath(paths[1], textAt("H", 1, x0 + advance("O", 1), base)));
    EXPECT_TRUE(samePath(
        paths[2], textAt("+", 0.7, x0 + advance("O", 1) + advance("H", 1), base - 0.7 * capHeight(1))));
}

TEST(LabelPainter, HiddenHydrogensAreNotDrawn)
{
    Document doc = atomWithNeighbours(7, {QPointF(14.4, 0)});
    doc.hideImplicitH = true;
    const auto paths = pathsOf(recordPaint(doc));
    // With hidden hydrogens both the H and its count disappear, leaving only N.
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_TRUE(samePath(paths[0], textAt("N", 1, -advance("N", 1) / 2, capHeight(1) / 2)));
}

TEST(LabelPainter, ChargeOfAnUnlabelledCarbonSitsUpAndRight)
{
    // Element 6 is an unlabelled vertex, so the charge is the only path drawn.
    Document doc = atomWithNeighbours(6, {QPointF(-12.47, 7.2), QPointF(12.47, 7.2)});
    doc.atoms[0].charge = -1;
    const auto paths = pathsOf(recordPaint(doc));
    ASSERT_EQ(paths.size(), 1u);
    // The baseline is fixed at (2, -3), up and right of the vertex. Both bonds go downwards here.
    EXPECT_TRUE(samePath(paths[0], textAt("\u2212", 0.7, 2, -3)));
}

// Offsets at 14.4 from the origin at the given angles in degrees (clockwise on the page).
std::vector<QPointF> bondsAt(std::initializer_list<double> degrees)
{
    // Angle 0 points right and 90 points down, because page y grows downward. For example, -30
    // gives (12.47, -7.2), up and to the right.
    std::vector<QPointF> offsets;
    for (double d : degrees)
        offsets.push_back(14.4 * QPointF(std::cos(d * 3.14159265358979323846 / 180),
                                         std::sin(d * 3.14159265358979323846 / 180)));
    return offsets;
}

// BesideTheEnd: close beside a chain's end, off the line of its bond, upwards (else rightwards) first.
enum class Place { UpperRight, UpperLeft, LowerRight, LowerLeft, Above, Below, BesideTheEnd };

struct ChargePlaceCase {
    const char* name;
    // The tests below label elements with "N" advances, so the labelled cases use nitrogen.
    int z; // 6 for an unlabelled vertex, else a labelled element
    std::vector<QPointF> neighbours;
    Place place;
};

class ChargePlacement : public ::testing::TestWithParam<ChargePlaceCase> {};

// A charge takes the upper right unless a bond or the label is there, then the first free place of upper
// left, lower right, lower left, above and below: mirrors of the upper right about the atom, or centred
// beside the symbol.
TEST_P(ChargePlacement, FirstFreePlaceOfAFixedList)
{
    const ChargePlaceCase& c = GetParam();
    Document doc = atomWithNeighbours(c.z, c.neighbours);
    // Hiding hydrogens leaves only the symbol (if labelled) and the charge to be drawn.
    doc.hideImplicitH = true;
    doc.atoms[0].charge = 1;
    const auto paths = pathsOf(recordPaint(doc));
    const bool labelled = c.z != 6;
    ASSERT_EQ(paths.size(), labelled ? 2u : 1u);
    // The charge is painted after the symbol, so it is always the last path.
    const QPainterPath& charge = paths.back();

    const double cap = capHeight(1);
    const QRectF symbol = labelled ? paths[0].boundingRect() : QRectF();
    const QPainterPath preferred =
        labelled ? textAt("+", 0.7, advance("N", 1) / 2, cap / 2 - 0.7 * cap) : textAt("+", 0.7, 2, -3);
    const QRectF b = preferred.boundingRect();
    // -(right + left) mirrors the box about x = 0. For example, a box from 3 to 7 shifts by -10 to
    // span -7 to -3. low mirrors it about y = 0 in the same way.
    const double left = -b.right() - b.left();
    const double low = -b.bottom() - b.top();
    // For a labelled atom, Above puts the box's bottom 0.72 above the symbol's top and Below puts
    // its top 0.72 under the symbol's bottom. For a vertex, gap = -b.bottom makes Above keep the
    // preferred height and Below equal the vertical mirror.
    const double gap = labelled ? 0.72 : -b.bottom();
    const double top = labelled ? symbol.top() : 0;
    const double bottom = labelled ? symbol.bottom() : 0;
    // The shifts are listed in the order of Place, so int(c.place) indexes them. BesideTheEnd has
    // no fixed shift.
    const QPointF shifts[] = {QPointF(0, 0),
                              QPointF(left, 0),
                              QPointF(0, low),
                              QPointF(left, low),
                              QPointF(-b.center().x(), top - gap - b.bottom()),
                              QPointF(-b.center().x(), bottom + gap - b.top())};
    // BesideTheEnd is checked by its properties. The centre must be within 4.32 (0.3 × 14.4) of
    // the atom, and the angle from the direction away from the bond must have a cosine near 0.5.
    // The box must also lie up (y < 0) or else to the right.
    if (c.place == Place::BesideTheEnd) {
        const QPointF at = charge.boundingRect().center();
        EXPECT_LT(std::hypot(at.x(), at.y()), 0.3 * 14.4);
        const QPointF away = -c.neighbours.front() / 14.4;
        EXPECT_NEAR(QPointF::dotProduct(at, away) / std::hypot(at.x(), at.y()), 0.5, 0.05);
        EXPECT_TRUE(at.y() < -1e-6 || at.x() > 1e-6) << at.x() << ", " << at.y();
    } else {
        EXPECT_TRUE(samePath(charge, preferred.translated(shifts[int(c.place)])))
            << charge.boundingRect().x() << ", " << charge.boundingRect().y();
    }
    // Every bond line must clear the charge's box by more than 0.3, whichever place was chosen.
    for (QPointF n : c.neighbours)
        EXPECT_GT(distanceToRect(QLineF(QPointF(0, 0), n), charge.boundingRect()), 0.3)
            << n.x() << ", " << n.y();
}

// Each added bond blocks the next place in the list: -30 blocks upper right, -150 upper left, 30
// lower right, 150 lower left and -90 above. A terminal vertex whose bond comes from 135 (lower
// left) keeps the plain upper right.
INSTANTIATE_TEST_SUITE_P(
    LabelPainter, ChargePlacement,
    ::testing::Values(
        ChargePlaceCase{"freeUpperRight", 7, bondsAt({180}), Place::UpperRight},
        ChargePlaceCase{"bondUpRight", 7, bondsAt({-30, 180}), Place::UpperLeft},
        ChargePlaceCase{"bondsUpOnBothSides", 7, bondsAt({-30, -150}), Place::LowerRight},
        ChargePlaceCase{"onlyTheLowerLeftFree", 7, bondsAt({-30, -150, 30}), Place::LowerLeft},
        ChargePlaceCase{"onlyAboveFree", 7, bondsAt({-30, -150, 30, 150}), Place::Above},
        ChargePlaceCase{"onlyBelowFree", 7, bondsAt({-30, -150, 30, 150, -90}), Place::Below},
        ChargePlaceCase{"vertexFree", 6, bondsAt({150, 30}), Place::UpperRight},
        ChargePlaceCase{"vertexBondUpRight", 6, bondsAt({-30, 180}), Place::UpperLeft},
        // Upper right of a bond end coming from above reads as the bond's charge, not its end's: the charge
        // goes close beside the end, lower right.
        ChargePlaceCase{"terminalVertexBondFromAbove", 6, bondsAt({-90}), Place::BesideTheEnd},
        ChargePlaceCase{"terminalVertexBondFromTheRight", 6, bondsAt({-20}), Place::BesideTheEnd},
        ChargePlaceCase{"terminalVertexBondFromTheLowerLeft", 6, bondsAt({135}), Place::UpperRight}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LabelPainter, CrowdedChargeGoesIntoTheWidestGapNearItsAtom)
{
    // Four bonds leave none of the six places free round a sulfur carrying 2+.
    Document doc = atomWithNeighbours(16, bondsAt({-120, -30, 60, 150}));
    doc.hideImplicitH = true;
    doc.atoms[0].charge = 2;
    const auto paths = pathsOf(recordPaint(doc));
    ASSERT_EQ(paths.size(), 2u);
    const QRectF charge = paths[1].boundingRect();
    for (const Atom& n : doc.atoms) {
        // Atom 0 is skipped so that only real bonds are measured.
        if (n.pos == QPointF(0, 0))
            continue;
        // The box must clear each bond by 0.3 plus the 0.72 gap.
        EXPECT_GT(distanceToRect(QLineF(QPointF(0, 0), n.pos), charge), 0.3 + 0.72);
        // The centre must stay closer to the sulfur than 1.35 times its distance from any
        // neighbour.
        EXPECT_LT(std::hypot(charge.center().x(), charge.center().y()),
                  1.35 * std::hypot(charge.center().x() - n.pos.x(), charge.center().y() - n.pos.y()));
    }
    // The charge must not overlap the symbol's box.
    EXPECT_FALSE(charge.intersects(paths[0].boundingRect()));
}

TEST(LabelPainter, ValenceErrorColoursALabelButNotItsElectronsOrNumbers)
{
    // Four single bonds to a neutral nitrogen. The label is then expected in the style's error
    // colour.
    Document doc =
        atomWithNeighbours(7, {QPointF(14.4, 0), QPointF(-14.4, 0), QPointF(0, 14.4), QPointF(0, -14.4)});
    doc.atoms[0].color = Qt::blue;
    doc.atoms[0].lonePairs = 1;
    doc.atoms[0].map = 3;
    RenderStyle style;
    style.errorColor = Qt::magenta;
    const auto items = recordPaint(doc, style);
    const auto paths = ofKind(items, Kind::Path);
    ASSERT_EQ(paths.size(), 2u); // "N" and the map number
    EXPECT_EQ(paths[0].brush.color(), QColor(Qt::magenta));
    // The map number keeps the atom's own colour, blue, and is not given the error colour.
    EXPECT_EQ(paths[1].brush.color(), QColor(Qt::blue));
    const auto dots = ofKind(items, Kind::Ellipse);
    ASSERT_EQ(dots.size(), 2u); // the lone pair, no ring
    for (const Recorded& dot : dots)
        EXPECT_EQ(dot.brush.color(), QColor(Qt::blue));
}

std::vector<QPointF> dotCentres(const std::vector<Recorded>& items)
{
    std::vector<QPointF> centres;
    for (const Recorded& item : ofKind(items, Kind::Ellipse)) {
        // Every electron dot is unstroked with radius 0.94. The centres come back in paint order,
        // so tests can check their sequence.
        EXPECT_EQ(item.pen.style(), Qt::NoPen);
        EXPECT_NEAR(item.rect.width(), 2 * 0.94, 1e-12);
        EXPECT_NEAR(item.rect.height(), 2 * 0.94, 1e-12);
        centres.push_back(item.rect.center());
    }
    return centres;
}

bool near(QPointF a, QPointF b)
{
    // The tolerance is absolute, 1e-9, in page units.
    return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-9;
}

TEST(ElectronLayer, RadicalUpThenLonePairsIntoTheWidestGaps)
{
    Document doc;
    doc.hideImplicitH = true;
    doc.addAtom(QPointF(0, 0), 8);
    doc.atoms[0].radicals = 1;
    doc.atoms[0].lonePairs = 2;
    const auto centres = dotCentres(recordPaint(doc));
    // r is the distance of every dot from the atom in this test.
    const double r = 9.504;
    // The radical goes straight up. Then each lone pair goes into the widest free gap: first
    // below, then to the right. Its two dots lie 3.2 apart across the direction.
    const std::vector<QPointF> want = {QPointF(0, -r), QPointF(1.6, r), QPointF(-1.6, r), QPointF(r, -1.6),
                                       QPointF(r, 1.6)};
    ASSERT_EQ(centres.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(near(centres[i], want[i])) << i;
}

TEST(ElectronLayer, DotsAvoidBondsHydrogensAndCharge)
{
    // Unlabelled carbon with a bond to the right: the radical goes left, close in.
    Document carbon = atomWithNeighbours(6, {QPointF(14.4, 0)});
    carbon.atoms[0].radicals = 1;
    auto centres = dotCentres(recordPaint(carbon));
    ASSERT_EQ(centres.size(), 1u);
    // With no label to clear, the radical sits 4.32 from the vertex, on the side opposite the
    // bond.
    EXPECT_TRUE(near(centres[0], QPointF(-4.32, 0)));

    // NH with its bond on the left and hydrogen on the right: the radical goes down, away from both.
    Document nitrogen = atomWithNeighbours(7, {QPointF(-14.4, 0)});
    nitrogen.atoms[0].radicals = 1;
    centres = dotCentres(recordPaint(nitrogen));
    ASSERT_EQ(centres.size(), 1u);
    // The bond on the left and the hydrogen drawn on the right leave the dot straight below, at
    // 9.504.
    EXPECT_TRUE(near(centres[0], QPointF(0, 9.504)));

    // Hidden hydrogens leave their side free; a charge blocks the upper right.
    nitrogen.hideImplicitH = true;
    nitrogen.atoms[0].charge = 1;
    centres = dotCentres(recordPaint(nitrogen));
    ASSERT_EQ(centres.size(), 1u);
    // With the charge taking the upper right, near -pi/4, and the bond at pi, the widest gap runs
    // clockwise from -pi/4 to pi. Its middle is (-pi/4 + pi) / 2 = 3pi/8.
    const double a = 3 * 3.14159265358979323846 / 8; // middle of the gap from -pi/4 round to pi
    EXPECT_TRUE(near(centres[0], 9.504 * QPointF(std::cos(a), std::sin(a))));
}

TEST(ElectronLayer, NegativeCountsDrawNothing)
{
    Document doc;
    doc.addAtom(QPointF(0, 0), 0);
    // The negative radical count is dropped, while the two lone pairs still give four dots.
    doc.atoms[0].radicals = -1;
    doc.atoms[0].lonePairs = 2;
    EXPECT_EQ(dotCentres(recordPaint(doc)).size(), 4u);
}

TEST(ElectronLayer, PartialChargeIsCentredBeyondTheDots)
{
    for (int partial : {1, -1}) {
        // Fluorine with its bond on the left. The partial charge goes to the right, on the atom's
        // line.
        Document doc = atomWithNeighbours(9, {QPointF(-14.4, 0)});
        doc.atoms[0].partial = partial;
        doc.atoms[0].color = Qt::darkGreen;
        const auto items = recordPaint(doc);
        const auto paths = ofKind(items, Kind::Path);
        ASSERT_EQ(paths.size(), 2u);
        const QString text = partial > 0 ? "\u03B4+" : "\u03B4\u2212";
        EXPECT_TRUE(
            samePath(paths[1].path, textAt(text, 0.7, 12.004 - advance(text, 0.7) / 2, capHeight(0.7) / 2)));
        EXPECT_EQ(paths[1].brush.color(), QColor(Qt::darkGreen));
        // A partial charge adds no dots.
        EXPECT_TRUE(ofKind(items, Kind::Ellipse).empty());
    }
}

// The points of a path's elements.
std::vector<QPointF> pointsOf(const QPainterPath& path)
{
    // elementAt returns each element's point, including curve control points, so for straight
    // paths these are the corners in drawing order.
    std::vector<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i)
        points.push_back(path.elementAt(i));
    return points;
}

TEST(BracketLayer, SquareBracketsWithTheirLabel)
{
    Document doc;
    doc.addAtom(QPointF(0, 0), 0);
    // The bracket encloses atoms at (0, 0) and (28.8, 14.4). Element 0 atoms add no items here, so
    // the three items are the two halves and the label.
    doc.addAtom(QPointF(28.8, 14.4), 0);
    Bracket bracket;
    bracket.atoms = {0, 1};
    bracket.square = true;
    bracket.label = "n";
    doc.brackets.push_back(bracket);
    RenderStyle style;
    style.ink = QColor(40, 50, 60);
    const auto items = recordPaint(doc, style);
    ASSERT_EQ(items.size(), 3u);
    // The left half's spine is at x -7.92, with ticks reaching in to -5.04. It runs from y -8.64
    // to 23.04, which is 14.4 + 8.64. The right half mirrors this beyond x 28.8.
    const std::vector<QPointF> left = {QPointF(-5.04, -8.64), QPointF(-7.92, -8.64), QPointF(-7.92, 23.04),
                                       QPointF(-5.04, 23.04)};
    const std::vector<QPointF> right = {QPointF(33.84, -8.64), QPointF(36.72, -8.64), QPointF(36.72, 23.04),
                                        QPointF(33.84, 23.04)};
    const auto same = [](const std::vector<QPointF>& a, const std::vector<QPointF>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), near);
    };
    EXPECT_TRUE(same(pointsOf(items[0].path), left));
    EXPECT_TRUE(same(pointsOf(items[1].path), right));
    for (int i : {0, 1}) {
        EXPECT_EQ(items[i].pen.color(), style.ink);
        EXPECT_EQ(items[i].pen.capStyle(), Qt::SquareCap);
        EXPECT_EQ(items[i].brush.style(), Qt::NoBrush);
    }
    // The label "n" at 0.7 size has its baseline at (38.22, 24.04), to the right of and below the
    // right half's lower tick.
    EXPECT_TRUE(samePath(items[2].path, textAt("n", 0.7, 38.22, 24.04)));
    EXPECT_EQ(items[2].brush.color(), style.ink);
}

TEST(BracketLayer, RoundBracketsBowOutwards)
{
    Document doc;
    doc.addAtom(QPointF(0, 0), 0);
    Bracket bracket;
    // A round bracket is the default, and here it encloses a single atom.
    bracket.atoms = {0};
    doc.brackets.push_back(bracket);
    const auto paths = ofKind(recordPaint(doc), Kind::Path);
    ASSERT_EQ(paths.size(), 2u);
    // Both halves run tick to tick; the curve passes outside the bracket's edge at mid height.
    EXPECT_TRUE(near(paths[0].path.pointAtPercent(0), QPointF(-5.04, -8.64)));
    EXPECT_TRUE(near(paths[0].path.pointAtPercent(1), QPointF(-5.04, 8.64)));
    // At mid length the curve's x is halfway between the tick end -5.04 and -9.648.
    EXPECT_NEAR(paths[0].path.pointAtPercent(0.5).x(), (-5.04 + -9.648) / 2, 1e-9);
    EXPECT_TRUE(near(paths[1].path.pointAtPercent(0), QPointF(5.04, -8.64)));
    EXPECT_NEAR(paths[1].path.pointAtPercent(0.5).x(), (5.04 + 9.648) / 2, 1e-9);
}

TEST(NumberLayer, AtomAndMapNumbersAwayFromTheBond)
{
    Document doc;
    // A straight chain of five carbons 14.4 apart, with atom numbers shown and a map number on the
    // last atom, so each atom gives one path.
    for (int i = 0; i < 5; ++i)
        doc.addAtom(QPointF(14.4 * i, 0), 6);
    for (int i = 0; i < 4; ++i)
        addBond(doc, i, i + 1);
    doc.showAtomNumbers = true;
    doc.atoms[4].map = 2;
    doc.atoms[4].color = Qt::darkBlue;
    const auto items = recordPaint(doc);
    const auto paths = ofKind(items, Kind::Path);
    ASSERT_EQ(paths.size(), 5u);
    // "1" fits at its place beyond the chain's end.
    EXPECT_TRUE(samePath(paths[0].path, textAt("1", 0.6, -5.76 - advance("1", 0.6) / 2, capHeight(0.6) / 2)));
    // "5 :2" is too wide for its place beyond the chain's end, where it would cover the bond's end: it goes
    // to the first free place round the atom at the same distance, above it, clear of the bond.
    const QString text = "5 :2";
    const QPainterPath preferred =
        textAt(text, 0.6, 57.6 + 5.76 - advance(text, 0.6) / 2, capHeight(0.6) / 2);
    // The text moves from centred at 63.36 to centred over the atom at 57.6, and 5.76 up, so it
    // stays at the same distance.
    EXPECT_TRUE(samePath(paths[4].path, preferred.translated(-5.76, -5.76)));
    // The moved text must clear the last bond by the 0.3 clearance plus the 0.72 gap.
    EXPECT_GT(distanceToRect(QLineF(43.2, 0, 57.6, 0), paths[4].path.boundingRect()), 0.3 + 0.72);
    EXPECT_EQ(paths[4].brush.color(), QColor(Qt::darkBlue));
}

TEST(NumberLayer, EqualGapsChooseTheOneFacingAwayFromTheCentroid)
{
    for (double far : {-50.0, 50.0}) {
        Document doc;
        for (int i = 0; i < 3; ++i)
            doc.addAtom(QPointF(14.4 * i, 0), 6);
        addBond(doc, 0, 1);
        addBond(doc, 1, 2);
        // The extra element 0 atom draws nothing but pulls the centroid above (-50) or below (50)
        // the chain.
        doc.addAtom(QPointF(14.4, far), 0); // moves the centroid, draws nothing
        // Without atom numbers a map number shows as ":1".
        doc.atoms[1].map = 1;
        const auto paths = ofKind(recordPaint(doc), Kind::Path);
        ASSERT_EQ(paths.size(), 1u);
        // The middle atom's gaps above and below are equal. The label goes opposite the centroid:
        // below (5.76) when the centroid is above.
        const double y = far < 0 ? 5.76 : -5.76;
        EXPECT_TRUE(
            samePath(paths[0].path, textAt(":1", 0.6, 14.4 - advance(":1", 0.6) / 2, y + capHeight(0.6) / 2)))
            << far;
    }
}

// (R/S)-CHFClBr with a wedge to the fluorine, the halogens at the offsets.
Document halomethane(const std::vector<QPointF>& offsets)
{
    // Atom 0 is the carbon, and atoms 1 to 3 are F, Cl and Br at the given offsets. Bond 0, carbon
    // to fluorine, carries the wedge.
    Document doc;
    doc.showStereo = true;
    doc.hideImplicitH = true;
    doc.addAtom(QPointF(0, 0), 6);
    const int elements[] = {9, 17, 35};
    for (int i = 0; i < 3; ++i)
        addBond(doc, 0, doc.addAtom(offsets[i], elements[i]));
    doc.bonds[0].stereo = BondStereo::Wedge;
    return doc;
}

// The stereo label's text placed with its advance and cap height centred on at, whichever label it is.
bool stereoLabelAt(const QPainterPath& path, QPointF at)
{
    // Either descriptor is accepted, so the test checks position, not which one was assigned.
    for (const QString text : {"(R)", "(S)"}) {
        const double w = QFontMetricsF(font(0.7, true)).horizontalAdvance(text);
        if (samePath(path, textAt(text, 0.7, at.x() - w / 2, at.y() + capHeight(0.7, true) / 2, true)))
            return true;
    }
    return false;
}

TEST(StereoLayer, AtomLabelLiesAlongTheFreeDirectionInInk)
{
    // All three bonds point down: the label goes straight up.
    Document doc = halomethane({QPointF(0, 14.4), QPointF(-12.47, 7.2), QPointF(12.47, 7.2)});
    RenderStyle style;
    style.ink = QColor(1, 2, 3);
    const auto paths = ofKind(recordPaint(doc, style), Kind::Path);
    // The paths are the three halogen symbols and then the stereo label.
    ASSERT_EQ(paths.size(), 4u);
    // The label is 7.92 from the atom along awayDirection(0), with its italic advance and capitals
    // centred there.
    EXPECT_TRUE(stereoLabelAt(paths[3].path, 7.92 * doc.awayDirection(0)));
    EXPECT_EQ(paths[3].brush.color(), style.ink);

    doc.showStereo = false;
    // With stereo hidden only the three symbols remain.
    EXPECT_EQ(ofKind(recordPaint(doc), Kind::Path).size(), 3u);
}

TEST(StereoLayer, AtomLabelMovesOffTheWedge)
{
    // Bonds 120 degrees apart, the wedge down: the free direction (down and to the right, in the widest gap
    // by a hair) lies beside the wide end of the wedge, and so does the gap down and to the left; the label
    // takes the gap above, between the two halogens, at the same distance.
    const Document doc = halomethane({QPointF(0, 14.4), QPointF(-12.47, -7.2), QPointF(12.47, -7.2)});
    const auto paths = ofKind(recordPaint(doc), Kind::Path);
    ASSERT_EQ(paths.size(), 4u);
    // The away direction points downward, yet the label is expected straight up, at the same 7.92
    // distance.
    EXPECT_GT(doc.awayDirection(0).y(), 0);
    EXPECT_TRUE(stereoLabelAt(paths[3].path, QPointF(0, -7.92)));
}

TEST(StereoLayer, BondLabelLiesAwayFromTheSecondLine)
{
    // (E)-but-2-ene, its double bond from (0, 0) to (14.4, 0) with both methyls below.
    for (BondPosition position : {BondPosition::Auto, BondPosition::Centre}) {
        Document doc;
        doc.showStereo = true;
        doc.addAtom(QPointF(0, 0), 6);
        doc.addAtom(QPointF(14.4, 0), 6);
        doc.addAtom(QPointF(-7.2, 12.47), 6);
        doc.addAtom(QPointF(21.6, -12.47), 6);
        // Bond 0 is the double bond from atom 0 to atom 1. Every atom is an unlabelled carbon, so
        // the (E) label is the only path.
        addBond(doc, 0, 1, 2);
        addBond(doc, 0, 2);
        addBond(doc, 1, 3);
        doc.bonds[0].position = position;
        const auto paths = ofKind(recordPaint(doc), Kind::Path);
        ASSERT_EQ(paths.size(), 1u);
        // doubleBondSide gives the side of the second line. The label is expected 6.48 from the
        // bond's midpoint (7.2, 0) on the side away from it, and the test runs for both the Auto
        // and Centre positions.
        const int side = doubleBondSide(doc, doc.bonds[0], doc.bondsAt());
        // n = (0, 1); side +1 puts the label above, a centred bond below.
        const double y = side == 1 ? -6.48 : 6.48;
        const double w = QFontMetricsF(font(0.7, true)).horizontalAdvance("(E)");
        EXPECT_TRUE(
            samePath(paths[0].path, textAt("(E)", 0.7, 7.2 - w / 2, y + capHeight(0.7, true) / 2, true)))
            << int(position);
    }
}

} // namespace
