#pragma once

#include <QColor>
#include <QString>

#include <vector>

// Screen colours of the desktop application; an invalid colour is a slot the theme leaves unset.
struct Theme {
    QString name;
    bool dark = false;
    QColor canvas;
    QColor ink;
    QColor errorColor;
    QColor accent;
    QColor accent2;
    QColor panel;
    QColor surface;
    QColor uiText;
};

// The built-in themes; the first, "System", is the default.
const std::vector<Theme>& themes();
// The theme of that exact name, else the first theme.
const Theme& theme(const QString& name);
