/*
 * Pins the drawing-style and page-size tables to exact values and checks the functions built on
 * them: style lookup by name, label fonts, page rectangles and export scale. Lookups match whole
 * names with case and spaces significant, and fall back to the first style or to no page. Page
 * sizes and export scale follow the style's bondLength over 14.4. Doubles are compared with
 * EXPECT_EQ, so any change to a table constant or to the arithmetic shows up.
 */
#include "document/document.h"
#include "render/drawing_style.h"
#include "support/test_names.h"

#include <gtest/gtest.h>

namespace {

// A document with only a style and a page placed at (x, y); the default empty page name matches no
// preset.
Document drawingIn(const QString& style, const QString& page = {}, double x = 0, double y = 0)
{
    Document doc;
    doc.style = style;
    doc.page = Page{page, x, y};
    return doc;
}

// Exact comparison; QRectF's own operator== is fuzzy.
void expectRect(const QRectF& r, double x, double y, double w, double h)
{
    EXPECT_EQ(r.x(), x);
    EXPECT_EQ(r.y(), y);
    EXPECT_EQ(r.width(), w);
    EXPECT_EQ(r.height(), h);
}

} // namespace

TEST(DrawingStyles, TableHoldsTheExactValuesInOrder)
{
    const auto& styles = drawingStyles();
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_EQ(styles[0].name, "ACS 1996");
    EXPECT_EQ(styles[1].name, "KLV");
    EXPECT_EQ(styles[2].name, "RSC");

    // These are compared exactly, so the table values must stay as written down to the last digit.
    const DrawingStyle& klv = styles[1];
    EXPECT_EQ(klv.bondLength, 14.17);
    EXPECT_EQ(klv.lineWidth, 0.8932674664784757);
    EXPECT_EQ(klv.boldWidth, 1.8434438955539874);
    EXPECT_EQ(klv.wedgeWidth, 4.1477487649964715);
    EXPECT_EQ(klv.hashSpacing, 1.6222306280875092);
    EXPECT_EQ(klv.bondSpacing, 0.18);
    EXPECT_EQ(klv.labelMargin, 5.144163726182074);
    EXPECT_EQ(klv.fontFamily, "IBM Plex Sans");
    EXPECT_EQ(klv.fontWeight, 300);
    EXPECT_EQ(klv.fontSize, 10.162314749470713);

    const DrawingStyle& rsc = styles[2];
    EXPECT_EQ(rsc.bondLength, 12.2);
    EXPECT_EQ(rsc.lineWidth, 0.5299672131147543);
    EXPECT_EQ(rsc.boldWidth, 1.8908852459016399);
    EXPECT_EQ(rsc.wedgeWidth, 4.25449180327869);
    EXPECT_EQ(rsc.hashSpacing, 1.8177049180327876);
    EXPECT_EQ(rsc.bondSpacing, 0.2);
    EXPECT_EQ(rsc.labelMargin, 4.6977049180327874);
    EXPECT_EQ(rsc.fontFamily, "Helvetica");
    EXPECT_EQ(rsc.fontSize, 8.262295081967215);

    // Printed at bondLength / 14.4 points per unit, KLV's lines and font come out at its nominal sizes.
    const double s = klv.bondLength / 14.4;
    EXPECT_NEAR(klv.lineWidth * s, 0.879, 1e-12);
    EXPECT_NEAR(klv.labelMargin * s, 5.062, 1e-12);
    EXPECT_NEAR(klv.fontSize * s, 10.0, 1e-12);
}

struct StyleLookup {
    const char* asked;
    const char* found;
};

class DrawingStyleLookup : public testing::TestWithParam<StyleLookup> {};

TEST_P(DrawingStyleLookup, MatchesWholeNamesExactly)
{
    // Names are matched case-sensitively and untrimmed; anything else, the empty name included,
    // yields the first table entry, ACS 1996.
    EXPECT_EQ(drawingStyle(QString::fromUtf8(GetParam().asked)).name, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Names, DrawingStyleLookup,
                         testing::Values(StyleLookup{"", "ACS 1996"}, StyleLookup{"acs 1996", "ACS 1996"},
                                         StyleLookup{"RSC ", "ACS 1996"}, StyleLookup{"rsc", "ACS 1996"},
                                         StyleLookup{"RSC", "RSC"}, StyleLookup{"KLV", "KLV"},
                                         StyleLookup{"ACS 1996", "ACS 1996"}),
                         [](const auto& info) {
                             // The index keeps apart names that differ only in case or spaces.
                             return testName(info.param.asked) + "_" + std::to_string(info.index);
                         });

TEST(DrawingStyles, LookupsReturnReferencesIntoTheTable)
{
    // Lookups hand back references into the table, not copies; an unknown name yields the very
    // object at index 0.
    EXPECT_EQ(&drawingStyle("KLV"), &drawingStyles()[1]);
    EXPECT_EQ(&drawingStyle("no such style"), &drawingStyles()[0]);
}

struct FontCase {
    const char* style;
    double factor;
    int pixelSize;
};

class LabelFont : public testing::TestWithParam<FontCase> {};

// labelFont truncates fontSize * factor rather than rounding: RSC 8.262 * 0.7 = 5.78 gives 5, and
// KLV 10.162 * 0.6 = 6.10 gives 6.
TEST_P(LabelFont, TruncatesThePixelSize)
{
    const DrawingStyle& style = drawingStyle(GetParam().style);
    const QFont font = labelFont(style, GetParam().factor);
    EXPECT_EQ(font.pixelSize(), GetParam().pixelSize);
    EXPECT_EQ(font.family(), style.fontFamily);
    EXPECT_EQ(font.weight(), style.fontWeight);
    EXPECT_FALSE(font.italic());
}

INSTANTIATE_TEST_SUITE_P(Factors, LabelFont,
                         testing::Values(FontCase{"KLV", 0.6, 6}, FontCase{"KLV", 1, 10},
                                         FontCase{"RSC", 1, 8}, FontCase{"RSC", 0.7, 5},
                                         FontCase{"ACS 1996", 0.7, 7}, FontCase{"ACS 1996", 0.6, 6},
                                         FontCase{"ACS 1996", 1, 10}),
                         [](const auto& info) {
                             // Names come from style and factor, e.g. RSC and 0.7 give RSC_0_7;
                             // QString::number prints 1 as 1, so KLV with factor 1 becomes KLV_1.
                             return testName(std::string(info.param.style) + " " +
                                             QString::number(info.param.factor).toStdString());
                         });

TEST(PageSizes, TableHoldsTheSixPresets)
{
    const auto& pages = pageSizes();
    ASSERT_EQ(pages.size(), 6u);
    const char* names[] = {"A4",
                           "US Letter",
                           "ACS single column",
                           "ACS double column",
                           "RSC single column",
                           "RSC double column"};
    // Width, height and margin for each name in order; only the two paper sizes carry a margin of
    // 72.
    const double sizes[][3] = {{595.3, 841.9, 72}, {612, 792, 72},    {240, 684, 0},
                               {504, 684, 0},      {235.3, 660.5, 0}, {484.7, 660.5, 0}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(pages[i].name, names[i]);
        EXPECT_EQ(pages[i].width, sizes[i][0]);
        EXPECT_EQ(pages[i].height, sizes[i][1]);
        EXPECT_EQ(pages[i].margin, sizes[i][2]);
    }
}

TEST(PageRect, PrintsAtTheNominalSizeInTheDrawingsStyle)
{
    // The page size is divided by the style's export scale: A4 in RSC is 595.3 / (12.2 / 14.4) =
    // 702.649 wide, the default style's scale of 1 leaves 595.3 by 841.9, and x and y pass through
    // unchanged.
    expectRect(pageRect(drawingIn("RSC", "A4", 10, 20)), 10, 20, 702.6491803278689, 993.7180327868854);
    expectRect(pageRect(drawingIn("", "A4", 10, 20)), 10, 20, 595.3, 841.9);
    expectRect(pageRect(drawingIn("KLV", "ACS single column", -5, 0)), -5, 0, 240 / (14.17 / 14.4),
               684 / (14.17 / 14.4));
    // The margin of a page is information only.
    expectRect(pageRect(drawingIn("ACS 1996", "US Letter")), 0, 0, 612, 792);
}

TEST(PageRect, UnknownPageNamesMeanNoPage)
{
    for (const char* name : {"", "a4", "A4 ", "Letter"}) {
        SCOPED_TRACE(name);
        // Page names match exactly, so lowercase, a trailing space or a partial name give an
        // all-zero rectangle, with the page's x and y dropped too.
        expectRect(pageRect(drawingIn("", name, 30, 40)), 0, 0, 0, 0);
    }
}

TEST(ExportScale, IsTheStylesBondLengthOverTheInternalOne)
{
    // 0.9840277777777777 is 14.17 / 14.4; a wrongly cased name such as Klv falls back to ACS 1996
    // and its scale of 1.
    EXPECT_EQ(exportScale(drawingIn("KLV")), 0.9840277777777777);
    EXPECT_EQ(exportScale(drawingIn("RSC")), 12.2 / 14.4);
    EXPECT_EQ(exportScale(drawingIn("ACS 1996")), 1);
    EXPECT_EQ(exportScale(drawingIn("Klv")), 1);
}
