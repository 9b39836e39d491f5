/*
 * Checks the theme table and its lookup: seven themes with System first, lookup by exact name
 * returning a reference into the table and falling back to System, which colours each theme sets,
 * and that an export paint uses only System's ink and error colour.
 */
#include "document/document.h"
#include "render/export.h"
#include "render/theme.h"
#include "support/drawings.h"
#include "tests/render/recording_device.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

TEST(Themes, EachIsFoundByItsExactName)
{
    const std::vector<Theme>& table = themes();
    ASSERT_EQ(table.size(), 7u);
    EXPECT_EQ(table.front().name, "System");
    for (const Theme& t : table)
        EXPECT_EQ(&theme(t.name), &t) << t.name.toStdString();
    EXPECT_EQ(table[4].name, QStringLiteral("Catppuccin Frapp\u00e9"));
}

TEST(Themes, AnUnknownNameMatchesNoThemeAndGivesSystem)
{
    for (const QString& name :
         {QString(), QStringLiteral("catppuccin mocha"), QStringLiteral("Catppuccin Frappe"),
          QStringLiteral(" Dark"), QStringLiteral("Nord")}) {
        // Confirms each probe really is absent from the table, so what gets tested is the fallback
        // to System.
        for (const Theme& t : themes())
            EXPECT_NE(t.name, name);
        EXPECT_EQ(&theme(name), &themes().front()) << name.toStdString();
    }
}

TEST(Themes, OnlySystemLeavesTheInterfaceColoursUnset)
{
    for (const Theme& t : themes()) {
        const bool system = t.name == "System";
        // System alone leaves these unset; the drawing colours below must be set and fully opaque
        // in every theme.
        for (const QColor& c : {t.panel, t.surface, t.uiText})
            EXPECT_EQ(c.isValid(), !system) << t.name.toStdString();
        for (const QColor& c : {t.canvas, t.ink, t.errorColor, t.accent, t.accent2}) {
            EXPECT_TRUE(c.isValid()) << t.name.toStdString();
            EXPECT_EQ(c.alpha(), 255) << t.name.toStdString();
        }
        if (t.name.startsWith("Catppuccin")) {
            EXPECT_EQ(t.uiText, t.ink) << t.name.toStdString();
        }
        // A dark theme draws light ink on a dark canvas.
        EXPECT_EQ(t.dark, t.canvas.lightnessF() < t.ink.lightnessF()) << t.name.toStdString();
    }
}

TEST(Themes, SystemInkAndErrorColourAreTheExportColours)
{
    // Carbon with five bonds: ink for the bonds, the error colour for the faulty atom.
    const Document doc = star(5);
    RecordingDevice device;
    QPainter painter(&device);
    paintForExport(painter, doc, ExportOptions(), 1);
    painter.end();
    std::set<QRgb> used;
    // Items with no pen or no brush are skipped, so the set holds only colours that show; it must
    // equal exactly ink and error colour, meaning both appear and no other does.
    for (const Recorded& item : device.items) {
        if (item.pen.style() != Qt::NoPen)
            used.insert(item.pen.color().rgba());
        if (item.brush.style() != Qt::NoBrush)
            used.insert(item.brush.color().rgba());
    }
    const Theme& system = theme("System");
    EXPECT_EQ(used, (std::set<QRgb>{system.ink.rgba(), system.errorColor.rgba()}));
}

} // namespace
