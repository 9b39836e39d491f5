#include "document/document.h"
#include "render/bounds.h"
#include "render/drawing_style.h"
#include "render/geometry.h"
#include "support/test_names.h"
#include "tests/render/recording_device.h"

#include <gtest/gtest.h>

namespace {

// Exact comparison of corners; QRectF's own operator== is fuzzy.
void expectSpan(const QRectF& r, double left, double top, double right, double bottom)
{
    EXPECT_DOUBLE_EQ(r.left(), left);
    EXPECT_DOUBLE_EQ(r.top(), top);
    EXPECT_DOUBLE_EQ(r.right(), right);
    EXPECT_DOUBLE_EQ(r.bottom(), bottom);
}

// Atom 0 at the origin with the given bond count to carbons far enough away not to matter.
Document centreAtom(int z, const QString& label, int bonds)
{
    Document doc;
    doc.addAtom({0, 0}, z);
    doc.atoms[0].label = label;
    for (int i = 0; i < bonds; ++i) {
        const int other = doc.addAtom({0, 0}, 6);
        doc.bonds.push_back(Bond{0, other});
    }
    return doc;
}

struct AtomBoxCase {
    const char* what;
    int z;
    const char* label;
    int bonds;
    CarbonLabels carbonLabels;
    double halfWidth;
    double halfHeight;
};

} // namespace

class AtomBox : public testing::TestWithParam<AtomBoxCase> {};

TEST_P(AtomBox, SizeFollowsLabelAndDegree)
{
    const AtomBoxCase& c = GetParam();
    Document doc = centreAtom(c.z, QString::fromUtf8(c.label), c.bonds);
    doc.carbonLabels = c.carbonLabels;
    // The other atoms sit on atom 0 and have at most one bond, so atom 0's box is the whole extent.
    const double otherHalfWidth = 15, otherHalfHeight = 10;
    expectSpan(documentBounds(doc), -std::max(c.halfWidth, otherHalfWidth),
               -std::max(c.halfHeight, otherHalfHeight), std::max(c.halfWidth, otherHalfWidth),
               std::max(c.halfHeight, otherHalfHeight));
}

INSTANTIATE_TEST_SUITE_P(
    Atoms, AtomBox,
    testing::Values(AtomBoxCase{"lone carbon", 6, "", 0, CarbonLabels::None, 15, 10},
                    AtomBoxCase{"three-unit label, two bonds", 7, "NMe", 2, CarbonLabels::None, 21, 22},
                    AtomBoxCase{"three-unit label, one bond", 7, "NMe", 1, CarbonLabels::None, 21, 10},
                    AtomBoxCase{"plain carbon, two bonds", 6, "", 2, CarbonLabels::None, 15, 10},
                    AtomBoxCase{"carbon shown by All", 6, "", 2, CarbonLabels::All, 15, 22},
                    AtomBoxCase{"Terminal does not count", 6, "", 2, CarbonLabels::Terminal, 15, 10},
                    AtomBoxCase{"labelled carbon", 6, "CH", 3, CarbonLabels::None, 15, 22},
                    AtomBoxCase{"nitrogen without label", 7, "", 2, CarbonLabels::None, 15, 22},
                    AtomBoxCase{"pseudo atom without label", 0, "", 2, CarbonLabels::None, 15, 10},
                    AtomBoxCase{"pseudo atom with label", 0, "R", 2, CarbonLabels::None, 15, 22},
                    // Length counts UTF-16 code units: one character outside the BMP is two.
                    AtomBoxCase{"astral label", 0, "\xF0\x9D\x90\x80xx", 0, CarbonLabels::None, 28, 10}),
    [](const auto& info) { return testName(info.param.what); });

TEST(DocumentBounds, EmptyDrawingIsTheNullRectangle)
{
    expectSpan(documentBounds(Document{}), 0, 0, 0, 0);
    // Brackets and fills refer to atoms, so without atoms nothing is measured.
    Document doc;
    doc.page = Page{"A4", 100, 100};
    expectSpan(documentBounds(doc), 0, 0, 0, 0);
}

TEST(DocumentBounds, ArrowsAreTheirOutlineGrownByFour)
{
    Document doc;
    Arrow straight;
    straight.end = {100, 0};
    doc.arrows.push_back(straight);
    expectSpan(documentBounds(doc), -4, -4, 104, 4);

    // A bent arrow is measured along its arc: a half circle of radius 14.4 reaches 14.4 up.
    Arrow bent;
    bent.end = {28.8, 0};
    bent.bend = 14.4;
    doc.arrows = {bent};
    const QRectF r = documentBounds(doc);
    EXPECT_NEAR(r.top(), -18.4, 1e-9);
    EXPECT_NEAR(r.bottom(), 4, 1e-9);
}

TEST(DocumentBounds, TextIsItsOutlineGrownByTwo)
{
    for (const char* style : {"ACS 1996", "KLV"}) {
        Document doc;
        doc.style = style;
        Text t;
        t.pos = {50, 60};
        t.text = "CH3\nOH";
        doc.texts.push_back(t);
        const QRectF outline = textPath(t, drawingStyle(style)).boundingRect();
        ASSERT_FALSE(outline.isEmpty());
        expectSpan(documentBounds(doc), outline.left() - 2, outline.top() - 2, outline.right() + 2,
                   outline.bottom() + 2);
    }
}

TEST(DocumentBounds, BracketsGrowUnevenly)
{
    Document doc;
    doc.addAtom({0, 0}, 6);
    doc.addAtom({20, 10}, 6);
    doc.bonds.push_back(Bond{0, 1});
    doc.brackets.push_back(Bracket{{0, 1}, true, ""});
    expectSpan(documentBounds(doc), -15, -10.08, 37.28, 22.96);
}

TEST(DocumentBounds, HoldWhatTheLabelsPaintBeyondTheAtomBoxes)
{
    // NH4+ alone: "NH4" and the raised "+" run past the atom's box of 15 on the right; atom and map numbers
    // and a radical stand beyond it too.
    Document doc = centreAtom(7, "", 0);
    doc.atoms[0].charge = 1;
    doc.atoms[0].map = 12;
    doc.atoms[0].radicals = 1;
    doc.showAtomNumbers = true;
    const QRectF bounds = documentBounds(doc);
    EXPECT_GT(bounds.right(), 15);
    const std::vector<Recorded> items = recordPaint(doc);
    ASSERT_EQ(ofKind(items, Recorded::Kind::Path).size(), 5u); // N, H, 4, +, "1 :12"
    for (const Recorded& item : items) {
        const QRectF painted = item.kind == Recorded::Kind::Path ? item.path.boundingRect() : item.rect;
        EXPECT_TRUE(bounds.contains(painted))
            << painted.left() << ", " << painted.top() << ", " << painted.right() << ", " << painted.bottom();
    }
}

TEST(DocumentBounds, FontSizeComesFromTheDrawingsStyle)
{
    Document doc = centreAtom(6, "", 0);
    doc.style = "RSC";
    const double fs = drawingStyle("RSC").fontSize;
    expectSpan(documentBounds(doc), -1.5 * fs, -fs, 1.5 * fs, fs);
    doc.style = "rsc";
    expectSpan(documentBounds(doc), -15, -10, 15, 10);
}
