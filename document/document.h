#pragma once

#include <QByteArray>
#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QString>

#include "document/result.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Length of every bond in drawing points: construction and layout draw bonds this long, and a drawing style's
// bond length only sets the printed size.
inline constexpr double internalBondLength = 14.4;

enum class BondStereo : std::int32_t { None, Wedge, Hash, Bold, Dashed, Wavy, Interaction, Partial };
enum class BondPosition : std::int32_t { Auto, Left, Centre, Right };
enum class ArrowKind : std::int32_t {
    Reaction,
    Equilibrium,
    Resonance,
    Retro,
    Fishhook,
    Line,
    Box,
    RoundedBox,
    Ellipse
};
enum class CarbonLabels : std::int32_t { None, Terminal, All };

// Native-format names: the BondPosition, BondStereo and ArrowKind groups, each in value order.
// clang-format off
inline constexpr std::array<const char*, 21> enumNames = {
    // BondPosition
    "auto", "left", "centre", "right",
    // BondStereo
    "none", "wedge", "hash", "bold", "dashed", "wavy", "interaction", "partial",
    // ArrowKind
    "reaction", "equilibrium", "resonance", "retro", "fishhook", "line", "box", "roundedbox", "ellipse"};
// clang-format on
inline constexpr int positionNamesAt = 0;
inline constexpr int positionNameCount = 4;
inline constexpr int stereoNamesAt = 4;
inline constexpr int stereoNameCount = 8;
inline constexpr int arrowNamesAt = 12;
inline constexpr int arrowNameCount = 9;
inline constexpr const char* carbonLabelsTerminalName = "terminal";
inline constexpr const char* carbonLabelsAllName = "all";

inline const char* enumName(BondPosition v)
{
    return enumNames[positionNamesAt + int(v)];
}
inline const char* enumName(BondStereo v)
{
    return enumNames[stereoNamesAt + int(v)];
}
inline const char* enumName(ArrowKind v)
{
    return enumNames[arrowNamesAt + int(v)];
}

// Formal charges the chemistry holds: a signed byte, as SMILES, InChI and CDX store it.
inline constexpr int minAtomCharge = -128;
inline constexpr int maxAtomCharge = 127;
// Highest atom-atom map number: the three digits of MOL and RXN files.
inline constexpr int maxAtomMap = 999;
// Longest label an atom holds, in UTF-16 code units: a SMILES fragment of this length still lays out in a
// fraction of a second, where the layout's time grows with about the cube of the length.
inline constexpr int maxLabelLength = 256;

struct Atom {
    QPointF pos;
    int z = 0;
    int charge = 0;
    QString label;
    QColor color;
    int map = 0;
    int lonePairs = 0;
    int radicals = 0;
    int partial = 0;
};

// Why an atom's charge or map number lies outside what the chemistry holds, or its label is longer than
// maxLabelLength ("has charge 200, outside -128 to 127"); empty when all lie within.
std::string atomValueFault(const Atom& atom);
// Why the first atom of atoms refused by atomValueFault is refused ("atom 3 has charge 200, outside -128 to
// 127"); empty when there is none.
std::string atomsValueFault(const std::vector<Atom>& atoms);
// Why a formal charge lies outside what the chemistry holds, in the words of atomValueFault; empty when it
// lies within.
std::string chargeFault(long long charge);

struct Bond {
    int a = 0;
    int b = 0;
    int order = 1;
    BondStereo stereo = BondStereo::None;
    BondPosition position = BondPosition::Auto;
    QColor color;
};

struct Arrow {
    QPointF start;
    QPointF end;
    ArrowKind kind = ArrowKind::Reaction;
    double bend = 0;
    QColor color;
    bool dashed = false;
};

struct Text {
    QPointF pos;
    QString text;
    double scale = 1;
    QColor color;
};

struct Fill {
    std::vector<int> atoms;
    QColor color;
};

struct Bracket {
    std::vector<int> atoms;
    bool square = false;
    QString label;
};

struct Page {
    QString name;
    double x = 0;
    double y = 0;
};

// What a picture can paint: every coordinate (atom positions, arrow ends and bends, text positions, the page
// corner) at most this far from the origin, and text scales within these bounds. A font of a smaller scale
// has no whole pixel, and beyond them sizes and positions no longer fit the int of fonts and raster devices;
// readers and exports refuse a drawing that lies outside.
inline constexpr double maxPaintableCoordinate = 1e6;
inline constexpr double minTextScale = 0.1;
inline constexpr double maxTextScale = 100;

// Whether a coordinate is finite and within the paintable range.
inline bool paintableCoordinate(double v)
{
    return std::isfinite(v) && std::abs(v) <= maxPaintableCoordinate;
}

// Whether a text scale is finite and within the paintable bounds.
inline bool paintableTextScale(double scale)
{
    return std::isfinite(scale) && scale >= minTextScale && scale <= maxTextScale;
}

// The words of messages about paintable values: a number to six significant digits ("1e+06"), a point of
// two ("(1e+07, 0)"), and the ranges ("the paintable range of +-1e+06", "the paintable range 0.1 to 100").
std::string numberWords(double v);
std::string pointWords(QPointF p);
std::string coordinateRangeWords();
std::string textScaleRangeWords();

// The drawing: structures, arrows, texts, fills, brackets and the display settings that travel with them.
struct Document {
    std::vector<Atom> atoms;
    std::vector<Bond> bonds;
    std::vector<Arrow> arrows;
    std::vector<Text> texts;
    std::vector<Fill> fills;
    std::vector<Bracket> brackets;
    QString style;
    CarbonLabels carbonLabels = CarbonLabels::None;
    bool hideImplicitH = false;
    bool showStereo = false;
    bool showAtomNumbers = false;
    bool aromaticCircles = false;
    Page page;
    std::vector<std::vector<int>> aromaticCircleOverrides;

    // Appends an atom of element z at p; returns its index.
    int addAtom(QPointF p, int z);
    // Appends copies of every record of other (which may be this drawing), moved by offset, renumbered.
    void append(const Document& other, QPointF offset);
    // Index of the first bond joining a and b in either direction, or -1.
    int bondBetween(int a, int b) const;
    // The atoms bonded to atom, in bond order.
    std::vector<int> neighbors(int atom) const;
    // For each atom, the indices of its bonds in bond order.
    std::vector<std::vector<int>> bondsAt() const;
    // Removes one bond and each end it held alone; an index outside the bond list changes nothing.
    void removeBond(int bond);
    // Removes atoms, their bonds and every reference to them, renumbering the rest; an index naming no atom
    // changes nothing.
    void removeAtoms(const std::vector<int>& atoms);
    // Unit direction at atom pointing away from its neighbours.
    QPointF awayDirection(int atom) const;
    // Unit direction at atom pointing away from around, the atoms bonded to it.
    QPointF awayDirection(int atom, const std::vector<int>& around) const;
    // Why the drawing cannot be painted, in a few words; empty when every coordinate and text scale is
    // paintable.
    std::string unpaintableReason() const;
    // The native .vorl document.
    QByteArray toJson() const;
    // Reads a native document, or says why the text is not one.
    static Result<Document> fromJson(const QByteArray& json);
    // Reads the drawing carried inside an exported SVG, PNG or PDF picture, or says why there is none.
    static Result<Document> fromEmbedded(const QByteArray& data);
};

// The other end of each bond in the atom's list of a bondsAt() table, in list order.
inline std::vector<int> neighborsVia(const Document& doc, const std::vector<std::vector<int>>& table,
                                     int atom)
{
    std::vector<int> result;
    result.reserve(table[atom].size());
    for (int k : table[atom]) {
        const Bond& bond = doc.bonds[k];
        result.push_back(bond.a == atom ? bond.b : bond.a);
    }
    return result;
}

// Side of a double bond's second line seen from a towards b: +1 right, -1 left, 0 centred.
inline int doubleBondSide(const Document& doc, const Bond& bond, const std::vector<std::vector<int>>& table)
{
    switch (bond.position) {
    case BondPosition::Auto:
        break;
    case BondPosition::Centre:
        return 0;
    case BondPosition::Right:
        return 1;
    default:
        return -1;
    }
    const std::vector<int> na = neighborsVia(doc, table, bond.a);
    const std::vector<int> nb = neighborsVia(doc, table, bond.b);
    if (na.size() == 1 || nb.size() == 1)
        return 0;
    // A triple bond or cumulated double bonds at either end centre the bond.
    for (int end : {bond.a, bond.b}) {
        int doubles = 0;
        for (int k : table[end]) {
            const int order = doc.bonds[k].order;
            if (order == 3)
                return 0;
            if (order == 2 && ++doubles >= 2)
                return 0;
        }
    }
    const QPointF a = doc.atoms[bond.a].pos;
    const QPointF d = doc.atoms[bond.b].pos - a;
    const double length = std::hypot(d.x(), d.y());
    const QPointF u = length > 1e-9 ? d / length : QPointF(1, 0);
    int votes = 0;
    for (const std::vector<int>* list : {&na, &nb}) {
        for (int n : *list) {
            if (n == bond.a || n == bond.b)
                continue;
            const QPointF p = doc.atoms[n].pos - a;
            votes += u.x() * p.y() - u.y() * p.x() > 0 ? 1 : -1;
        }
    }
    return votes >= 0 ? 1 : -1;
}
