#include "render/drawing_style.h"

#include "document/document.h"
#include "render/find_by_name.h"

#include <algorithm>

const std::vector<DrawingStyle>& drawingStyles()
{
    // name, bondLength, lineWidth, boldWidth, wedgeWidth, hashSpacing, bondSpacing, labelMargin,
    // fontFamily, fontWeight, fontSize
    static const std::vector<DrawingStyle> styles = {
        {"ACS 1996", internalBondLength, 0.6, 2.0, 4.5, 2.2, 0.18, 5.5, "Arial", 400, 10.0},
        {"KLV", 14.17, 0.8932674664784757, 1.8434438955539874, 4.1477487649964715, 1.6222306280875092, 0.18,
         5.144163726182074, "IBM Plex Sans", 300, 10.162314749470713},
        {"RSC", 12.2, 0.5299672131147543, 1.8908852459016399, 4.25449180327869, 1.8177049180327876, 0.2,
         4.6977049180327874, "Helvetica", 400, 8.262295081967215},
    };
    return styles;
}

const DrawingStyle& drawingStyle(const QString& name)
{
    const auto& styles = drawingStyles();
    const DrawingStyle* found = findByName(styles, name);
    return found ? *found : styles.front();
}

QFont labelFont(const DrawingStyle& style, double factor)
{
    QFont font(style.fontFamily, -1, -1, false);
    font.setWeight(QFont::Weight(style.fontWeight));
    // Glyphs become outlines that are scaled for print: the shapes as designed, not snapped to a pixel grid,
    // and no hinting program run for every glyph.
    font.setHintingPreference(QFont::PreferNoHinting);
    // A whole pixel at least: Qt ignores a smaller size.
    font.setPixelSize(std::max(1, int(style.fontSize * factor)));
    return font;
}

const std::vector<PageSize>& pageSizes()
{
    // name, width, height, margin (points)
    static const std::vector<PageSize> pages = {
        {"A4", 595.3, 841.9, 72.0},
        {"US Letter", 612.0, 792.0, 72.0},
        {"ACS single column", 240.0, 684.0, 0.0},
        {"ACS double column", 504.0, 684.0, 0.0},
        {"RSC single column", 235.3, 660.5, 0.0},
        {"RSC double column", 484.7, 660.5, 0.0},
    };
    return pages;
}

QRectF pageRect(const Document& doc)
{
    const PageSize* page = findByName(pageSizes(), doc.page.name);
    if (!page)
        return QRectF(0, 0, 0, 0);
    const double s = exportScale(doc);
    return QRectF(doc.page.x, doc.page.y, page->width / s, page->height / s);
}

double exportScale(const Document& doc)
{
    return drawingStyle(doc.style).bondLength / internalBondLength;
}
