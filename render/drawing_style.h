#pragma once

#include "document/document.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <vector>

// How a drawing looks in print; every length but bondLength is in drawing units.
struct DrawingStyle {
    QString name;
    double bondLength = internalBondLength;
    double lineWidth = 0;
    double boldWidth = 0;
    double wedgeWidth = 0;
    double hashSpacing = 0;
    double bondSpacing = 0;
    double labelMargin = 0;
    QString fontFamily;
    int fontWeight = 400;
    double fontSize = 0;
};

// A named page, in points.
struct PageSize {
    QString name;
    double width = 0;
    double height = 0;
    double margin = 0;
};

// The built-in drawing styles; the first is the default.
const std::vector<DrawingStyle>& drawingStyles();
// The style of that exact name, else the first style.
const DrawingStyle& drawingStyle(const QString& name);
// The style's label font with its pixel size scaled by factor.
QFont labelFont(const DrawingStyle& style, double factor);
// The built-in page presets.
const std::vector<PageSize>& pageSizes();
// The drawing's page in drawing coordinates, or an empty rectangle when it has none.
QRectF pageRect(const Document& doc);
// Points per drawing unit of the drawing's style.
double exportScale(const Document& doc);
