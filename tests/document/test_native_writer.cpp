#include "document/document.h"
#include "document_samples.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace {

// One record of every kind with most optional members set; the fill colour is invalid and the override is
// written as stored although no reader would take it.
Document everyKind()
{
    Document d;
    d.addAtom(QPointF(0, 0), 6);
    Atom& a = d.atoms[d.addAtom(QPointF(12.5, -3), 8)];
    a.charge = -1;
    a.label = "OMe";
    a.color = QColor(255, 128, 0, 128);
    a.map = 3;
    a.lonePairs = 2;
    a.radicals = 1;
    a.partial = -1;
    d.bonds.push_back(Bond{0, 1, 2, BondStereo::Wedge, BondPosition::Centre, QColor(0, 0, 255)});
    d.bonds.push_back(Bond{1, 0, 1, BondStereo::None, BondPosition::Auto, QColor()});
    d.arrows.push_back(Arrow{{1, 2}, {3.25, 4}, ArrowKind::Reaction, -0.5, QColor(), true});
    d.arrows.push_back(Arrow{{0, 0}, {10, 20}, ArrowKind::RoundedBox, 0, QColor("#123456"), false});
    d.texts.push_back(Text{{5, 6}, "two\nlines", 1, QColor()});
    d.texts.push_back(Text{{0.1, 1e21}, "", 0.75, QColor(1, 2, 3)});
    d.fills.push_back(Fill{{1, 0, 1}, QColor()});
    d.brackets.push_back(Bracket{{0}, true, ""});
    d.brackets.push_back(Bracket{{1, 0}, false, "n"});
    d.style = "RSC";
    d.carbonLabels = CarbonLabels::Terminal;
    d.hideImplicitH = true;
    d.aromaticCircles = true;
    d.page = Page{"A4", -10, 20.5};
    d.aromaticCircleOverrides = {{5, 3, 4}};
    return d;
}

const char* const everyKindText = R"({
    "aromaticCircleOverrides": [
        [
            5,
            3,
            4
        ]
    ],
    "aromaticCircles": true,
    "arrows": [
        {
            "bend": -0.5,
            "dashed": true,
            "kind": "reaction",
            "x1": 1,
            "x2": 3.25,
            "y1": 2,
            "y2": 4
        },
        {
            "color": "#123456",
            "kind": "roundedbox",
            "x1": 0,
            "x2": 10,
            "y1": 0,
            "y2": 20
        }
    ],
    "atoms": [
        {
            "x": 0,
            "y": 0,
            "z": 6
        },
        {
            "charge": -1,
            "color": "#ff8000",
            "label": "OMe",
            "lonePairs": 2,
            "map": 3,
            "partial": -1,
            "radicals": 1,
            "x": 12.5,
            "y": -3,
            "z": 8
        }
    ],
    "bonds": [
        {
            "a": 0,
            "b": 1,
            "color": "#0000ff",
            "order": 2,
            "position": "centre",
            "stereo": "wedge"
        },
        {
            "a": 1,
            "b": 0,
            "order": 1
        }
    ],
    "brackets": [
        {
            "atoms": [
                0
            ]
        },
        {
            "atoms": [
                1,
                0
            ],
            "label": "n",
            "round": true
        }
    ],
    "carbonLabels": "terminal",
    "fills": [
        {
            "atoms": [
                1,
                0,
                1
            ],
            "color": "#000000"
        }
    ],
    "format": "vorlane",
    "hideImplicitH": true,
    "page": {
        "name": "A4",
        "x": -10,
        "y": 20.5
    },
    "style": "RSC",
    "texts": [
        {
            "text": "two\nlines",
            "x": 5,
            "y": 6
        },
        {
            "color": "#010203",
            "scale": 0.75,
            "text": "",
            "x": 0.1,
            "y": 1e+21
        }
    ],
    "version": 1
}
)";

TEST(NativeWriter, WritesSortedIndentedTextWithOnlyNonDefaultKeys)
{
    EXPECT_EQ(everyKind().toJson(), QByteArray(everyKindText));
}

TEST(NativeWriter, EmptyDocumentHasOnlyTheEnvelope)
{
    EXPECT_EQ(Document().toJson(), QByteArray("{\n    \"atoms\": [\n    ],\n    \"bonds\": [\n    ],\n"
                                              "    \"format\": \"vorlane\",\n    \"version\": 1\n}\n"));
}

// The keys of the one object of a one-record document in the array key.
QStringList keysOf(const Document& doc, const char* key)
{
    const QJsonObject top = QJsonDocument::fromJson(doc.toJson()).object();
    return top.value(key).toArray().at(0).toObject().keys();
}

TEST(NativeWriter, LeavesOutDefaults)
{
    Document d;
    d.addAtom(QPointF(1, 2), 0);
    d.addAtom(QPointF(1, 2), 6);
    d.bonds.push_back(Bond{0, 1, 1, BondStereo::None, BondPosition::Auto, QColor()});
    d.arrows.push_back(Arrow{{0, 0}, {1, 1}, ArrowKind::Reaction, 0, QColor(), false});
    d.texts.push_back(Text{{0, 0}, "", 1, QColor()});
    d.brackets.push_back(Bracket{{0}, true, ""});
    d.carbonLabels = CarbonLabels::All;
    d.page = Page{"", 5, 6};
    EXPECT_EQ(keysOf(d, "atoms"), (QStringList{"x", "y", "z"}));
    EXPECT_EQ(keysOf(d, "bonds"), (QStringList{"a", "b", "order"}));
    EXPECT_EQ(keysOf(d, "arrows"), (QStringList{"kind", "x1", "x2", "y1", "y2"}));
    EXPECT_EQ(keysOf(d, "texts"), (QStringList{"text", "x", "y"}));
    EXPECT_EQ(keysOf(d, "brackets"), (QStringList{"atoms"}));
    const QJsonObject top = QJsonDocument::fromJson(d.toJson()).object();
    EXPECT_EQ(top.keys(), (QStringList{"arrows", "atoms", "bonds", "brackets", "carbonLabels", "format",
                                       "texts", "version"}));
    EXPECT_EQ(top.value("carbonLabels").toString(), "all");
}

TEST(NativeWriter, NonFiniteNumbersAreNull)
{
    const double inf = std::numeric_limits<double>::infinity();
    Document d;
    d.addAtom(QPointF(std::nan(""), -inf), 6);
    d.arrows.push_back(Arrow{{inf, 0}, {0, 0}, ArrowKind::Line, std::nan(""), QColor(), false});
    d.texts.push_back(Text{{0, inf}, "t", inf, QColor()});
    const QByteArray text = d.toJson();
    EXPECT_EQ(text.count("null"), 6);
    // An atom so written does not read back; arrows and texts read null as their defaults.
    EXPECT_FALSE(Document::fromJson(text));
    d.atoms.clear();
    const Result<Document> back = Document::fromJson(d.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->arrows[0].start, QPointF(0, 0));
    EXPECT_EQ(back->arrows[0].bend, 0);
    EXPECT_EQ(back->texts[0].pos, QPointF(0, 0));
    EXPECT_EQ(back->texts[0].scale, 1);
}

TEST(NativeWriter, NumbersUseShortestRoundTripForm)
{
    const double values[] = {0.1 + 0.2, 1.0 / 3, -1e-300, 5e-324, 999999.99999999988, 123456.789, -0.5};
    for (double v : values) {
        Document d;
        d.addAtom(QPointF(v, 0), 6);
        const Result<Document> back = Document::fromJson(d.toJson());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->atoms[0].pos.x(), v) << v;
    }
    // The largest double is written as such, and refused on reading as beyond the paintable range.
    Document huge;
    huge.addAtom(QPointF(1.7976931348623157e308, 0), 6);
    EXPECT_TRUE(huge.toJson().contains("1.7976931348623157e+308"));
    EXPECT_FALSE(Document::fromJson(huge.toJson()));
    Document d;
    d.addAtom(QPointF(0.1 + 0.2, 123456789), 6);
    EXPECT_TRUE(d.toJson().contains("\"x\": 0.30000000000000004,"));
    EXPECT_TRUE(d.toJson().contains("\"y\": 123456789,"));
}

// The text is QJsonDocument's indented form, as the native format has always been written: read into a JSON
// tree and written again it gives the same bytes, over random documents and strings of every class of
// character the escapes treat apart; numbers of every form come out as Qt writes the same values.
TEST(NativeWriter, TextIsTheIndentedFormOfQtJson)
{
    std::vector<Document> docs = {Document(), everyKind()};
    std::mt19937 rng(20);
    for (int i = 0; i < 400; ++i)
        docs.push_back(randomDocument(rng));
    QString every;
    for (char16_t c = 0; c < 0x100; ++c)
        every += QChar(c);
    const QString surrogates[] = {QString(QChar(0xd83d)) + QChar(0xde00), QString(QChar(0xd800)),
                                  QString(QChar(0xdfff)), QString(QChar(0xdc00)) + QChar(0xd800)};
    Document strings;
    strings.addAtom(QPointF(-0.0, 1e-300), 6);
    strings.atoms[0].label = every; // as long as a label may be
    for (const QString& s : surrogates)
        strings.texts.push_back(Text{{0, 0}, "a" + s + "b", 1, QColor()});
    strings.style = every + QStringLiteral("\u2212\u03b4\uffff");
    docs.push_back(strings);
    for (const Document& d : docs) {
        const QByteArray text = d.toJson();
        EXPECT_EQ(text, QJsonDocument::fromJson(text).toJson(QJsonDocument::Indented));
    }
    // Numbers of every magnitude and form, as Qt writes them: random bits, whole numbers beyond 2^53 (which
    // it would read back as integers), powers of ten.
    Document numbers;
    QJsonArray atoms;
    std::uniform_int_distribution<std::uint64_t> bits;
    const auto add = [&](double x, double y) {
        numbers.addAtom(QPointF(x, y), 6);
        atoms.append(QJsonObject{{"x", x}, {"y", y}, {"z", 6}});
    };
    for (int i = 0; i < 4000; ++i) {
        const std::uint64_t b = bits(rng);
        double v;
        std::memcpy(&v, &b, sizeof v);
        add(std::isfinite(v) ? v : 0.0, std::round(std::uniform_real_distribution<double>(-2000, 2000)(rng)) *
                                            std::pow(10.0, std::uniform_int_distribution<int>(0, 30)(rng)));
    }
    const double whole = 9007199254740992.0;
    for (double v : {whole, whole + 2, -whole, -whole - 2, -0.0, 1e5, 1e6})
        add(v, -v);
    for (int e = -30; e <= 30; ++e)
        add(std::pow(10.0, e), -1.5 * std::pow(10.0, e));
    const QJsonObject top{{"atoms", atoms}, {"bonds", QJsonArray()}, {"format", "vorlane"}, {"version", 1}};
    EXPECT_EQ(numbers.toJson(), QJsonDocument(top).toJson(QJsonDocument::Indented));
    // The strings themselves come back, lone surrogates included.
    const Result<Document> back = Document::fromJson(strings.toJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->atoms[0].label, strings.atoms[0].label);
    EXPECT_EQ(back->style, strings.style);
    for (size_t i = 0; i < strings.texts.size(); ++i)
        EXPECT_EQ(back->texts[i].text, strings.texts[i].text) << i;
}

} // namespace

// Every string reads back as written: each UTF-16 unit alone, starting and ending a string and inside one,
// and characters of every plane past the first, in texts, and U+FEFF in the other strings too. Qt's parser
// dropped a raw U+FEFF that starts a string, and a label that was only U+FEFF vanished.
TEST(NativeWriter, EveryStringReadsBackAsWritten)
{
    Document d;
    for (char32_t c = 0; c <= 0xffff; ++c) {
        const QString unit = QChar(char16_t(c));
        for (const QString& s : {unit, unit + u'a', u'a' + unit, u'a' + unit + u'b'})
            d.texts.push_back(Text{{0, 0}, s, 1, QColor()});
    }
    for (char32_t c = 0x10000; c <= 0x10ffff; c += 61)
        d.texts.push_back(Text{{0, 0}, QString::fromUcs4(&c, 1), 1, QColor()});
    const QString bom(QChar(0xfeff));
    d.addAtom(QPointF(0, 0), 0);
    d.atoms[0].label = bom;
    d.style = bom + u'x';
    d.page.name = bom + bom;
    d.brackets.push_back(Bracket{{0}, true, u'n' + bom});
    const Result<Document> back = Document::fromJson(d.toJson());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->texts.size(), d.texts.size());
    for (std::size_t i = 0; i < d.texts.size(); ++i)
        ASSERT_EQ(back->texts[i].text, d.texts[i].text) << "text " << i;
    EXPECT_EQ(back->atoms[0].label, bom);
    EXPECT_EQ(back->style, d.style);
    EXPECT_EQ(back->page.name, d.page.name);
    EXPECT_EQ(back->brackets[0].label, d.brackets[0].label);
}
