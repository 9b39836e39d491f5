#pragma once

#include <QByteArray>
#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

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
inline constexpr std::array<const char*, 21> enumNames = {
    "auto",   "left",        "centre",    "right",                                        // BondPosition
    "none",   "wedge",       "hash",      "bold",   "dashed", "wavy", "interaction", "partial", // BondStereo
    "reaction", "equilibrium", "resonance", "retro", "fishhook", "line", "box", "roundedbox",
    "ellipse"}; // ArrowKind
inline constexpr int positionNamesAt = 0;
inline constexpr int positionNameCount = 4;
inline constexpr int stereoNamesAt = 4;
inline constexpr int stereoNameCount = 8;
inline constexpr int arrowNamesAt = 12;
inline constexpr int arrowNameCount = 9;
inline constexpr const char* carbonLabelsTerminalName = "terminal";
inline constexpr const char* carbonLabelsAllName = "all";

inline const char* enumName(BondPosition v) { return enumNames[positionNamesAt + int(v)]; }
inline const char* enumName(BondStereo v) { return enumNames[stereoNamesAt + int(v)]; }
inline const char* enumName(ArrowKind v) { return enumNames[arrowNamesAt + int(v)]; }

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
    // Appends copies of every record of other, moved by offset, with indices renumbered.
    void append(const Document& other, QPointF offset);
    // Index of the first bond joining a and b in either direction, or -1.
    int bondBetween(int a, int b) const;
    // The atoms bonded to atom, in bond order.
    std::vector<int> neighbors(int atom) const;
    // For each atom, the indices of its bonds in bond order.
    std::vector<std::vector<int>> bondsAt() const;
    // Removes one bond; an index outside the bond list changes nothing.
    void removeBond(int bond);
    // Removes atoms, their bonds and every reference to them, renumbering the rest.
    void removeAtoms(const std::vector<int>& atoms);
    // Unit direction at atom pointing away from its neighbours.
    QPointF awayDirection(int atom) const;
    // The native .vorl document.
    QByteArray toJson() const;
    // Reads a native document; empty when the text is not one.
    static std::optional<Document> fromJson(const QByteArray& json);
    // Reads the drawing carried inside an exported SVG, PNG or PDF picture.
    static std::optional<Document> fromEmbedded(const QByteArray& data);
};
