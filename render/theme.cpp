/*
 * Builds the built-in theme table once and looks a theme up in it by name. The table is a
 * function-local static, so every caller shares one copy that lives for the whole program. Lookup
 * goes through findByName; when no theme matches, the first entry is returned.
 */
#include "render/theme.h"

#include "render/find_by_name.h"

namespace {

// QColor::fromString reads "#RRGGBB" text. Text it cannot parse gives an invalid QColor, which
// theme.h treats as a slot the theme leaves unset.
QColor hex(const char* text)
{
    return QColor::fromString(QLatin1String(text));
}

// A Catppuccin flavour; its interface text is its ink.
Theme catppuccin(const QString& name, bool dark, const char* canvas, const char* panel, const char* surface,
                 const char* ink, const char* errorColor, const char* accent, const char* accent2)
{
    // The flavour's arguments arrive in a different order from Theme's fields: canvas, panel,
    // surface, ink, and so on. This brace list puts them back into Theme's order, and ink fills
    // both the ink and the uiText slots.
    return {name,        dark,         hex(canvas), hex(ink),     hex(errorColor),
            hex(accent), hex(accent2), hex(panel),  hex(surface), hex(ink)};
}

} // namespace

// The "System" entry passes default QColor() for panel, surface and uiText, so those three slots
// are left unset.
const std::vector<Theme>& themes()
{
    // name, dark, canvas, ink, errorColor, accent, accent2, panel, surface, uiText
    // (Catppuccin: name, dark, canvas, panel, surface, ink, errorColor, accent, accent2)
    static const std::vector<Theme> table = {
        {"System", false, Qt::white, Qt::black, QColor(220, 40, 40), QColor(40, 120, 255),
         QColor(40, 170, 60), QColor(), QColor(), QColor()},
        {"Light", false, hex("#FBF8F1"), hex("#2C2C2A"), QColor(220, 40, 40), hex("#0F6E56"), hex("#0F6E56"),
         hex("#FBF8F1"), hex("#FFFFFF"), hex("#2C2C2A")},
        {"Dark", true, hex("#22211F"), hex("#F1EFE8"), QColor(255, 105, 97), hex("#5DCAA5"), hex("#5DCAA5"),
         hex("#22211F"), hex("#2C2C2A"), hex("#F1EFE8")},
        catppuccin(QStringLiteral("Catppuccin Latte"), false, "#eff1f5", "#e6e9ef", "#ccd0da", "#4c4f69",
                   "#d20f39", "#1e66f5", "#179299"),
        catppuccin(QStringLiteral("Catppuccin Frapp\u00e9"), true, "#303446", "#292c3c", "#414559", "#c6d0f5",
                   "#e78284", "#8caaee", "#a6d189"),
        catppuccin(QStringLiteral("Catppuccin Macchiato"), true, "#24273a", "#1e2030", "#363a4f", "#cad3f5",
                   "#ed8796", "#8aadf4", "#a6da95"),
        catppuccin(QStringLiteral("Catppuccin Mocha"), true, "#1e1e2e", "#181825", "#313244", "#cdd6f4",
                   "#f38ba8", "#89b4fa", "#a6e3a1"),
    };
    return table;
}

const Theme& theme(const QString& name)
{
    const std::vector<Theme>& table = themes();
    const Theme* found = findByName(table, name);
    // If no theme has that name, or the name is empty, the caller gets the first entry, "System".
    // The table is never empty, so front() is always valid.
    return found ? *found : table.front();
}
