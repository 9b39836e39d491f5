/*
 * Tests the native JSON reader, Document::fromJson. The envelope cases check which format and
 * version it accepts. The value cases check how each member of atoms, bonds, arrows, texts, fills,
 * brackets, overrides and settings is taken, clamped or defaulted. The reject cases check which
 * values refuse the whole document, and the exact reason given. RecordCount is checked to count
 * every value below the top-level object, whether the text is fed whole or byte by byte, and
 * fromJson is checked to refuse texts past maxDrawingRecords. The round-trip tests write documents
 * with toJson, read them back and compare, and ruleViolation is checked against each rule the
 * reader enforces.
 */
#include "document/budget.h"
#include "document/document.h"
#include "document_samples.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A native document with the given members after the envelope.
QByteArray wrapped(const char* members)
{
    // The comma is added only when members is non-empty, so wrapped("") gives the bare envelope
    // and wrapped("\"atoms\": []") gives the envelope followed by ", \"atoms\": []". members must
    // be a non-null C string because its first byte is read.
    return QByteArray("{\"format\": \"vorlane\", \"version\": 1") + (members[0] ? ", " : "") + members + "}";
}

// ---- envelope ----

struct EnvelopeCase {
    // The whole input text, passed to fromJson unwrapped so the envelope itself can be malformed.
    const char* text;
    // Whether fromJson is expected to return a value; the rejection reason is not compared in this
    // suite.
    bool accepted;
};

class ReaderEnvelope : public testing::TestWithParam<EnvelopeCase> {};

TEST_P(ReaderEnvelope, AcceptsOnlyFormatVorlaneVersionOne)
{
    // Streaming the text names the failing case, since the suite uses default numeric test names.
    EXPECT_EQ(Document::fromJson(GetParam().text).has_value(), GetParam().accepted) << GetParam().text;
}

// The format string must match exactly, so a capital letter or a trailing space fails. The version
// must be the number 1, and 1.0 counts as 1, while 2, "1", 1.5 and true fail. Both members are
// required, their order is free and extra members such as "x" are ignored. Truncated JSON, a
// top-level array, empty text and null all fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderEnvelope,
    testing::Values(EnvelopeCase{R"({"format": "vorlane", "version": 1})", true},
                    EnvelopeCase{R"({"version": 1.0, "format": "vorlane", "x": [1]})", true},
                    EnvelopeCase{R"({"format": "Vorlane", "version": 1})", false},
                    EnvelopeCase{R"({"format": "vorlane ", "version": 1})", false},
                    EnvelopeCase{R"({"format": "vorlane", "version": 2})", false},
                    EnvelopeCase{R"({"format": "vorlane", "version": "1"})", false},
                    EnvelopeCase{R"({"format": "vorlane", "version": 1.5})", false},
                    EnvelopeCase{R"({"format": "vorlane", "version": true})", false},
                    EnvelopeCase{R"({"format": "vorlane"})", false}, EnvelopeCase{R"({"version": 1})", false},
                    EnvelopeCase{R"({"format": "vorlane", "version": 1)", false},
                    EnvelopeCase{R"([{"format": "vorlane", "version": 1}])", false}, EnvelopeCase{"", false},
                    EnvelopeCase{"null", false}));

TEST(Reader, EnvelopeAloneIsTheEmptyDocument)
{
    // An envelope with no other members must read as a document identical to a default-constructed
    // one.
    const Result<Document> doc = Document::fromJson(wrapped(""));
    ASSERT_TRUE(doc);
    // Comparing the written text covers every serialised field at once, not just the ones checked
    // below.
    EXPECT_EQ(doc->toJson(), Document().toJson());
    EXPECT_TRUE(doc->page.name.isEmpty());
    EXPECT_EQ(doc->page.x, 0);
}

// ---- values that are taken, clamped or defaulted ----

struct ValueCase {
    // Becomes the test-name suffix through the generator lambda, so it must be a valid identifier
    // and unique within its instantiation.
    const char* name;
    // Member text placed after the envelope by wrapped.
    const char* members;
    // Runs on the parsed document; it is only reached once the read has succeeded.
    std::function<void(const Document&)> check;
};

class ReaderValues : public testing::TestWithParam<ValueCase> {};

TEST_P(ReaderValues, ReadsByTheTables)
{
    const Result<Document> doc = Document::fromJson(wrapped(GetParam().members));
    // ASSERT stops the test here, so check is never given a missing document.
    ASSERT_TRUE(doc) << GetParam().members;
    GetParam().check(*doc);
}

const Atom& atom0(const Document& d)
{
    // at throws instead of reading past the end when the reader produced no atoms, and gtest
    // reports the exception as a failure.
    return d.atoms.at(0);
}

INSTANTIATE_TEST_SUITE_P(
    Atoms, ReaderValues,
    testing::Values(
        ValueCase{"notObjects", R"("atoms": [3, [1, 2], null, "O"])",
                  [](const Document& d) {
                      // Each of the four non-object entries still becomes an atom with defaults (z
                      // 6, position at the origin), so atom indices keep matching array positions.
                      ASSERT_EQ(d.atoms.size(), 4u);
                      for (const Atom& a : d.atoms) {
                          EXPECT_EQ(a.z, 6);
                          EXPECT_EQ(a.pos, QPointF(0, 0));
                      }
                  }},
        ValueCase{"clamps", R"("atoms": [{"lonePairs": 9, "radicals": -1, "partial": -5, "map": -3}])",
                  [](const Document& d) {
                      // Traced: lonePairs 9 clamps to 4, radicals -1 to 0, partial -5 to -1, and a
                      // negative map to 0.
                      EXPECT_EQ(atom0(d).lonePairs, 4);
                      EXPECT_EQ(atom0(d).radicals, 0);
                      EXPECT_EQ(atom0(d).partial, -1);
                      EXPECT_EQ(atom0(d).map, 0);
                  }},
        ValueCase{"clampsHigh",
                  R"("atoms": [{"lonePairs": -2, "radicals": 3, "partial": 2, "map": 999, "charge": 127},
                               {"charge": -128}])",
                  [](const Document& d) {
                      // The upper clamps are lonePairs 0..4, radicals 0..2 and partial -1..1. Map
                      // 999 and charges 127 and -128 are the inclusive edges and are kept
                      // unchanged.
                      EXPECT_EQ(atom0(d).lonePairs, 0);
                      EXPECT_EQ(atom0(d).radicals, 2);
                      EXPECT_EQ(atom0(d).partial, 1);
                      EXPECT_EQ(atom0(d).map, 999);
                      EXPECT_EQ(atom0(d).charge, 127);
                      EXPECT_EQ(d.atoms.at(1).charge, -128);
                  }},
        ValueCase{
            "wrongTypesDefault",
            R"("atoms": [{"z": "8", "charge": 1.5, "x": "3", "y": true, "label": 5, "map": 2147483648}])",
            [](const Document& d) {
                // Each wrongly typed field falls back to its default rather than rejecting: a
                // string z, a fractional charge, a string x, a boolean y and a numeric label. Map
                // 2147483648 does not fit an int and also becomes 0, whereas the integer 1000 is
                // rejected in the reject cases.
                EXPECT_EQ(atom0(d).z, 6);
                EXPECT_EQ(atom0(d).charge, 0);
                EXPECT_EQ(atom0(d).pos, QPointF(0, 0));
                EXPECT_TRUE(atom0(d).label.isEmpty());
                EXPECT_EQ(atom0(d).map, 0);
            }},
        ValueCase{"anyIntegers", R"("atoms": [{"z": -2147483648, "charge": 7.0, "x": -1e6, "y": 2}])",
                  [](const Document& d) {
                      // z has no range check, so the smallest int is kept. It is written as a
                      // subtraction because the literal 2147483648 does not fit in int.
                      EXPECT_EQ(atom0(d).z, -2147483647 - 1);
                      // 7.0 is a whole number and is read as the integer 7.
                      EXPECT_EQ(atom0(d).charge, 7);
                      // -1e6 lies exactly on the edge of the paintable range and is accepted.
                      EXPECT_EQ(atom0(d).pos, QPointF(-1e6, 2));
                  }},
        ValueCase{"colours",
                  R"("atoms": [{"color": "#80ff0000"}, {"color": "teal"}, {"color": "#12"}, {"color": 255}])",
                  [](const Document& d) {
                      // An eight-digit hex colour is read by QColor as alpha then RGB, so 80 gives
                      // alpha 128. A named colour is also accepted.
                      EXPECT_EQ(d.atoms[0].color, QColor(255, 0, 0, 128));
                      EXPECT_EQ(d.atoms[1].color, QColor(0, 128, 128));
                      // A malformed hex string or a non-string colour leaves the colour invalid
                      // without rejecting the atom.
                      EXPECT_FALSE(d.atoms[2].color.isValid());
                      EXPECT_FALSE(d.atoms[3].color.isValid());
                  }}),
    [](const testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

// Record rules: unknown or wrongly typed names and flags fall back to defaults. A page that is not
// an object, as in the last case, is ignored without rejecting.
INSTANTIATE_TEST_SUITE_P(
    Records, ReaderValues,
    testing::Values(
        ValueCase{"bondOrders",
                  R"("atoms": [{}, {}], "bonds": [{"a": 0, "b": 1, "order": 0}, {"a": 0, "b": 1, "order": -2},
                     {"a": 1, "b": 0, "order": 7}, {"a": 0, "b": 1, "order": "2"}, {"a": 0, "b": 1.0}])",
                  [](const Document& d) {
                      // Five bonds are read even though they repeat the same pair of atoms;
                      // duplicates are kept.
                      ASSERT_EQ(d.bonds.size(), 5u);
                      // Traced: order 0 and -2 become 1, 7 clamps to 3, the string "2" becomes 1
                      // and a missing order becomes 1. Index 1.0 counts as the integer 1.
                      const int orders[] = {1, 1, 3, 1, 1};
                      for (int i = 0; i < 5; ++i)
                          EXPECT_EQ(d.bonds[i].order, orders[i]) << i;
                      // Ends are kept in the order written; a bond from 1 to 0 is not swapped.
                      EXPECT_EQ(d.bonds[2].a, 1);
                  }},
        ValueCase{"bondNames",
                  R"("atoms": [{}, {}], "bonds": [{"a": 0, "b": 1, "stereo": "Wedge", "position": "Left"},
                     {"a": 0, "b": 1, "stereo": "partial", "position": "right"},
                     {"a": 0, "b": 1, "stereo": "left", "position": "wedge"},
                     {"a": 0, "b": 1, "stereo": 1, "position": "centre", "color": "#fff"}])",
                  [](const Document& d) {
                      // Stereo and position names are case-sensitive, and each field accepts only
                      // its own names. "Wedge", "left" as a stereo value and a numeric stereo all
                      // fall back to None or Auto without rejecting, unlike an unknown arrow kind.
                      EXPECT_EQ(d.bonds[0].stereo, BondStereo::None);
                      EXPECT_EQ(d.bonds[0].position, BondPosition::Auto);
                      EXPECT_EQ(d.bonds[1].stereo, BondStereo::Partial);
                      EXPECT_EQ(d.bonds[1].position, BondPosition::Right);
                      EXPECT_EQ(d.bonds[2].stereo, BondStereo::None);
                      EXPECT_EQ(d.bonds[2].position, BondPosition::Auto);
                      EXPECT_EQ(d.bonds[3].stereo, BondStereo::None);
                      EXPECT_EQ(d.bonds[3].position, BondPosition::Centre);
                      // The three-digit form "#fff" reads as opaque white.
                      EXPECT_EQ(d.bonds[3].color, QColor(255, 255, 255));
                  }},
        ValueCase{"bondsBeforeAtoms",
                  R"("bonds": [{"b": 2, "a": 0}, {"a": 0, "b": 2}], "atoms": [{}, {}, {}])",
                  [](const Document& d) { EXPECT_EQ(d.bonds.size(), 2u); }},
        ValueCase{"arrows",
                  R"("arrows": [{"x2": 5}, {"kind": 3}, {"kind": "ellipse", "x1": 10, "y1": 20, "bend": -2,
                     "dashed": 1, "color": "blue"}, {"kind": "line", "dashed": true}])",
                  [](const Document& d) {
                      ASSERT_EQ(d.arrows.size(), 4u);
                      // A missing kind and the non-string kind 3 both read as Reaction. A string
                      // that names no kind rejects instead.
                      EXPECT_EQ(d.arrows[0].kind, ArrowKind::Reaction);
                      // Only x2 was given, so the other end coordinate defaults to 0.
                      EXPECT_EQ(d.arrows[0].end, QPointF(5, 0));
                      EXPECT_EQ(d.arrows[1].kind, ArrowKind::Reaction);
                      EXPECT_EQ(d.arrows[2].kind, ArrowKind::Ellipse);
                      EXPECT_EQ(d.arrows[2].start, QPointF(10, 20));
                      EXPECT_EQ(d.arrows[2].bend, -2);
                      // dashed must be a JSON boolean; the number 1 reads as false.
                      EXPECT_FALSE(d.arrows[2].dashed);
                      EXPECT_EQ(d.arrows[2].color, QColor(Qt::blue));
                      EXPECT_TRUE(d.arrows[3].dashed);
                  }},
        ValueCase{"texts", R"("texts": [{"scale": "2", "text": 4}, {"text": "a\nb", "scale": 0.5, "x": 1}])",
                  [](const Document& d) {
                      // A string scale falls back to 1 and a numeric text to an empty string.
                      EXPECT_EQ(d.texts[0].scale, 1);
                      EXPECT_TRUE(d.texts[0].text.isEmpty());
                      // The escaped newline in the JSON string arrives as a real newline.
                      EXPECT_EQ(d.texts[1].text, "a\nb");
                      EXPECT_EQ(d.texts[1].scale, 0.5);
                      EXPECT_EQ(d.texts[1].pos, QPointF(1, 0));
                  }},
        ValueCase{"fillsAndBrackets",
                  R"("atoms": [{}, {}, {}], "fills": [{"atoms": [2, 0, 2], "color": "#00ff00"}],
                     "brackets": [{"atoms": [1], "round": 1}, {"atoms": [2, 2], "round": true, "label": "n"},
                     {"atoms": [0], "round": false}])",
                  [](const Document& d) {
                      // Fill atom lists keep their order and repeats as written, unlike overrides,
                      // which are sorted.
                      EXPECT_EQ(d.fills.at(0).atoms, (std::vector<int>{2, 0, 2}));
                      EXPECT_EQ(d.fills[0].color, QColor(0, 255, 0));
                      // square is false only when round is the boolean true. Round 1 is not a
                      // boolean, so the bracket stays square, as it does for round false.
                      EXPECT_TRUE(d.brackets.at(0).square);
                      EXPECT_FALSE(d.brackets.at(1).square);
                      EXPECT_EQ(d.brackets[1].atoms, (std::vector<int>{2, 2}));
                      EXPECT_EQ(d.brackets[1].label, "n");
                      EXPECT_TRUE(d.brackets.at(2).square);
                  }},
        ValueCase{
            "overridesSorted",
            R"("atoms": [{}, {}, {}, {}, {}, {}], "aromaticCircleOverrides": [[2, 0, 1], [5, 3, 4], [0, 1, 2]])",
            [](const Document& d) {
                // Each override is sorted ascending on its own. The list of overrides is neither
                // sorted nor deduplicated, so {0, 1, 2} appears twice.
                EXPECT_EQ(d.aromaticCircleOverrides,
                          (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4, 5}, {0, 1, 2}}));
            }},
        ValueCase{"settings",
                  R"("style": "KLV", "carbonLabels": "all", "hideImplicitH": true, "showStereo": 1,
                     "showAtomNumbers": "true", "aromaticCircles": true, "page": {"name": "Nowhere"}, "extra": {})",
                  [](const Document& d) {
                      // Settings flags are set only by JSON true, so showStereo 1 and the string
                      // "true" read as false. The unknown member "extra" is ignored.
                      EXPECT_EQ(d.style, "KLV");
                      EXPECT_EQ(d.carbonLabels, CarbonLabels::All);
                      EXPECT_TRUE(d.hideImplicitH);
                      EXPECT_FALSE(d.showStereo);
                      EXPECT_FALSE(d.showAtomNumbers);
                      EXPECT_TRUE(d.aromaticCircles);
                      EXPECT_EQ(d.page.name, "Nowhere");
                      // A page with only a name keeps a corner at 0.
                      EXPECT_EQ(d.page.x, 0);
                  }},
        ValueCase{"carbonLabelsFallBack", R"("carbonLabels": "All", "page": {"x": 3, "y": -4}, "style": 2)",
                  [](const Document& d) {
                      // carbonLabels names are case-sensitive, so "All" falls back to None. A page
                      // corner is read even with no name, and a numeric style becomes empty.
                      EXPECT_EQ(d.carbonLabels, CarbonLabels::None);
                      EXPECT_TRUE(d.page.name.isEmpty());
                      EXPECT_EQ(d.page.x, 3);
                      EXPECT_EQ(d.page.y, -4);
                      EXPECT_TRUE(d.style.isEmpty());
                  }},
        ValueCase{"carbonLabelsTerminal", R"("carbonLabels": "terminal", "page": 7)",
                  [](const Document& d) { EXPECT_EQ(d.carbonLabels, CarbonLabels::Terminal); }}),
    [](const testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

// ---- rejections ----

struct RejectCase {
    // Used as the test-name suffix, as in the value cases.
    const char* name;
    const char* members;
    // The exact text fromJson must report, including the index of the offending record.
    const char* reason;
};

class ReaderRejects : public testing::TestWithParam<RejectCase> {};

TEST_P(ReaderRejects, WholeDocumentSayingWhy)
{
    // One bad record fails the whole read; no partial document is returned.
    EXPECT_EQ(Document::fromJson(wrapped(GetParam().members)).reason(), GetParam().reason)
        << GetParam().members;
}

// Ends in a comma and space so it joins the next literal into one member list. Three atoms make
// indices 0 to 2 valid and 3 the first index past the end.
#define ATOMS3 R"("atoms": [{}, {}, {}], )"

// Built at namespace scope because its length is computed, and its c_str must stay valid for as
// long as the test parameters that point at it. 257 is one character past the 256 limit.
const std::string labelPastTheLongest = R"("atoms": [{"label": ")" + std::string(257, 'x') + R"("}])";

// A JSON null coordinate reads as NaN, unlike a string coordinate, which defaults to 0, so it
// fails the paintable range. A value printed as 1e+06 can still be past the edge, because
// 1000000.5 is rounded for the message. A bond end that is negative, fractional, missing, or in a
// non-object entry has "no a". A non-object override counts as 0 atoms. Charge and map reject
// out-of-range integers, where lonePairs, radicals and partial clamp.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderRejects,
    testing::Values(
        RejectCase{"atomXNull", R"("atoms": [{}, {"x": null, "y": 1}])",
                   "atom 1 has position (nan, 1) outside the paintable range of +-1e+06"},
        RejectCase{"atomYNull", R"("atoms": [{"x": 1, "y": null}])",
                   "atom 0 has position (1, nan) outside the paintable range of +-1e+06"},
        RejectCase{"bondToItself", ATOMS3 R"("bonds": [{"a": 1, "b": 1}])", "bond 0 joins atom 1 to itself"},
        RejectCase{"bondPastLastAtom", ATOMS3 R"("bonds": [{"a": 0, "b": 3}])",
                   "bond 0 has \"b\" 3, and the drawing has 3 atoms"},
        RejectCase{"bondNegative", ATOMS3 R"("bonds": [{"a": -1, "b": 0}])",
                   "bond 0 has no \"a\" that is an atom index"},
        RejectCase{"bondFraction", ATOMS3 R"("bonds": [{"a": 1.5, "b": 0}])",
                   "bond 0 has no \"a\" that is an atom index"},
        RejectCase{"bondMissingEnd", ATOMS3 R"("bonds": [{"b": 0}])",
                   "bond 0 has no \"a\" that is an atom index"},
        RejectCase{"bondNotObject", ATOMS3 R"("bonds": [{"a": 0, "b": 1}, 5])",
                   "bond 1 has no \"a\" that is an atom index"},
        RejectCase{"bondWithoutAtoms", R"("bonds": [{"a": 0, "b": 1}])",
                   "bond 0 has \"a\" 0, and the drawing has 0 atoms"},
        RejectCase{"arrowUnknownKind", R"("arrows": [{"kind": "curly"}])",
                   "arrow 0 has kind \"curly\", which names no arrow kind"},
        RejectCase{"arrowCapitalKind", R"("arrows": [{"kind": "Reaction"}])",
                   "arrow 0 has kind \"Reaction\", which names no arrow kind"},
        RejectCase{"textScaleZero", R"("texts": [{"scale": 0}])",
                   "text 0 has scale 0, outside the paintable range 0.1 to 100"},
        RejectCase{"textScaleNegative", R"("texts": [{"scale": -1}])",
                   "text 0 has scale -1, outside the paintable range 0.1 to 100"},
        RejectCase{"textScaleTooSmall", R"("texts": [{"scale": 0.09}])",
                   "text 0 has scale 0.09, outside the paintable range 0.1 to 100"},
        RejectCase{"textScaleTooLarge", R"("texts": [{"scale": 1e308}])",
                   "text 0 has scale 1e+308, outside the paintable range 0.1 to 100"},
        RejectCase{"atomBeyondPaintable", R"("atoms": [{"x": -1.5e300, "y": 2}])",
                   "atom 0 has position (-1.5e+300, 2) outside the paintable range of +-1e+06"},
        RejectCase{"atomJustBeyondPaintable", R"("atoms": [{"x": 0, "y": 1000000.5}])",
                   "atom 0 has position (0, 1e+06) outside the paintable range of +-1e+06"},
        RejectCase{"arrowBeyondPaintable", R"("arrows": [{"x2": 1e7}])",
                   "arrow 0 has end (1e+07, 0) outside the paintable range of +-1e+06"},
        RejectCase{"arrowBendBeyondPaintable", R"("arrows": [{"bend": -1e300}])",
                   "arrow 0 has bend -1e+300, outside the paintable range of +-1e+06"},
        RejectCase{"textBeyondPaintable", R"("texts": [{"x": 2e6}])",
                   "text 0 has position (2e+06, 0) outside the paintable range of +-1e+06"},
        RejectCase{"pageBeyondPaintable", R"("page": {"name": "A4", "y": 1e9})",
                   "the page corner lies at (0, 1e+09) outside the paintable range of +-1e+06"},
        RejectCase{"fillTwoAtoms", ATOMS3 R"("fills": [{"atoms": [0, 1], "color": "#000000"}])",
                   "fill 0 has 2 atoms, fewer than 3"},
        RejectCase{"fillNoColour", ATOMS3 R"("fills": [{"atoms": [0, 1, 2]}])",
                   "fill 0 has no colour that parses"},
        RejectCase{"fillBadColour", ATOMS3 R"("fills": [{"atoms": [0, 1, 2], "color": "#zz0000"}])",
                   "fill 0 has no colour that parses"},
        RejectCase{"fillPastAtoms", ATOMS3 R"("fills": [{"atoms": [0, 1, 3], "color": "red"}])",
                   "fill 0 names atom 3, and the drawing has 3 atoms"},
        RejectCase{"fillNonInteger", ATOMS3 R"("fills": [{"atoms": [0, 1, "2"], "color": "red"}])",
                   "fill 0 lists something that is not an atom index"},
        RejectCase{"bracketEmpty", ATOMS3 R"("brackets": [{"atoms": []}])", "bracket 0 has no atoms"},
        RejectCase{"bracketMissingAtoms", ATOMS3 R"("brackets": [{"label": "n"}])", "bracket 0 has no atoms"},
        RejectCase{"bracketPastAtoms", ATOMS3 R"("brackets": [{"atoms": [3]}])",
                   "bracket 0 names atom 3, and the drawing has 3 atoms"},
        RejectCase{"overrideRepeat", ATOMS3 R"("aromaticCircleOverrides": [[0, 1, 1]])",
                   "aromatic circle override 0 lists atom 1 twice"},
        RejectCase{"overrideTwoAtoms", ATOMS3 R"("aromaticCircleOverrides": [[0, 1]])",
                   "aromatic circle override 0 has 2 atoms, fewer than 3"},
        RejectCase{"overridePastAtoms", ATOMS3 R"("aromaticCircleOverrides": [[0, 1, 3]])",
                   "aromatic circle override 0 names atom 3, and the drawing has 3 atoms"},
        RejectCase{"overrideNegative", ATOMS3 R"("aromaticCircleOverrides": [[0, 1, 2, -1]])",
                   "aromatic circle override 0 lists something that is not an atom index"},
        RejectCase{"overrideNotArray", ATOMS3 R"("aromaticCircleOverrides": [{"0": 1}])",
                   "aromatic circle override 0 has 0 atoms, fewer than 3"},
        RejectCase{"overrideNull", ATOMS3 R"("aromaticCircleOverrides": [[0, 1, 2], null])",
                   "aromatic circle override 1 has 0 atoms, fewer than 3"},
        RejectCase{"chargeAbove", R"("atoms": [{}, {"charge": 128}])",
                   "atom 1 has charge 128, outside -128 to 127"},
        RejectCase{"chargeBelow", R"("atoms": [{"charge": -2147483648}])",
                   "atom 0 has charge -2147483648, outside -128 to 127"},
        RejectCase{"mapAbove", R"("atoms": [{"map": 1000}])", "atom 0 has map number 1000, above 999"},
        RejectCase{"labelPastTheLongest", labelPastTheLongest.c_str(),
                   "atom 0 has a label of 257 characters, more than the 256 a label holds"}),
    [](const testing::TestParamInfo<RejectCase>& info) { return info.param.name; });

// ---- record budget ----

struct RecordCase {
    // Used as the test-name suffix.
    const char* name;
    // A complete JSON text, fed to RecordCount directly without the envelope.
    const char* text;
    // Expected count of values below the top-level object.
    long records;
};

class RecordBudget : public testing::TestWithParam<RecordCase> {};

// Every value below the top-level object is a record, at any depth and whatever its type, known or not;
// what lies inside a string is none. Given in pieces, the text counts the same.
TEST_P(RecordBudget, CountsEveryValueAtAnyDepth)
{
    const QByteArray text = GetParam().text;
    // Counts the text in a single add call.
    RecordCount whole;
    whole.add(text.constData(), text.size());
    EXPECT_EQ(whole.records(), GetParam().records);
    RecordCount pieces;
    // Feeding one byte per call checks that RecordCount keeps its place inside strings and escapes
    // across calls. Otherwise a quote or backslash split between calls would shift the count.
    for (const char& c : text)
        pieces.add(&c, 1);
    EXPECT_EQ(pieces.records(), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordBudget,
    testing::Values(
        RecordCase{"objects", R"({"atoms": [{}, {"x": 1}], "bonds": [{"a": 0, "b": 1}]})", 8},
        RecordCase{"anyType", R"({"atoms": [0, "a", null, true, -1.5e3, [1, 2], {}]})", 10},
        RecordCase{"empty", "{\"atoms\": [], \"bonds\": [ ], \"texts\": [\n], \"page\": {\t}}", 4},
        RecordCase{"emptyDocument", "{ }", 0}, RecordCase{"deepArrays", R"({"p": [[[[1]]]]})", 5},
        RecordCase{"arraysOfArrays", R"({"p": [[1], [1], [1, [2, 3]]]})", 10},
        RecordCase{"objectsInUnknownMembers", R"({"atoms": [{"x": 1, "p": {"a": {"b": [1]}, "c": 2}}]})", 8},
        RecordCase{"fillIndices", R"({"fills": [{"atoms": [0, 1, 2], "color": "#ff0000"}]})", 7},
        RecordCase{"bracketAndOverrideIndices",
                   R"({"brackets": [{"atoms": [0, 1]}], "aromaticCircleOverrides": [[0, 1, 2]]})", 10},
        RecordCase{"bracketsInStrings", R"({"texts": [{"text": "{[,]}:"}], "style": "[{,"})", 4},
        RecordCase{"escapes", R"({"texts": [{"text": "\"{\\"}, {"text": "\\\"[,"}, "],"]})", 6},
        RecordCase{"whiteSpace", "{\"atoms\" :\n[ 0 ,\t0\r\n, 0 ]}", 4},
        RecordCase{"notUtf8InStrings", "{\"texts\": [{\"text\": \"\xff,\xc3(\xfe[\"}]}", 3},
        RecordCase{"notUtf8Outside", "{\"atoms\": [\xff\xfe, \xc3\x28]}", 3}),
    [](const testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

// Values nested in one record are refused with their count before any JSON is built: a million arrays inside
// arrays, which Qt's parser would build up to its nesting limit, and a million members of an unknown member.
TEST(RecordBudget, RefusesNestedValuesPastTheBudget)
{
    // Both cases hold the format string, the version, the atoms array and one atom object, which
    // is 4 records before the value under "p".
    const QByteArray head = "{\"format\": \"vorlane\", \"version\": 1, \"atoms\": [{\"p\": ";
    QByteArray members = "{\"a\": 1";
    // One object with maxDrawingRecords members, repeating the key "a". Every repeat is counted
    // even though a JSON object keeps only one.
    for (long i = 1; i < maxDrawingRecords; ++i)
        members += ", \"a\": 1";
    const std::pair<QByteArray, long> cases[] = {
        {head + QByteArray(maxDrawingRecords, '[') + "1" + QByteArray(maxDrawingRecords, ']') + "}]}",
         maxDrawingRecords + 5},
        {head + members + "}}]}", maxDrawingRecords + 5},
    };
    for (const auto& [text, records] : cases)
        EXPECT_EQ(Document::fromJson(text).reason(),
                  "past the budget of one call: " + std::to_string(records) + " records, at most " +
                      std::to_string(maxDrawingRecords));
}

// Numbers past the double range can only be given as text the JSON parser turns down; nothing is read then.
TEST(Reader, OutOfRangeNumbersRejectTheText)
{
    // 1e999 and -1e400 overflow a double, and the JSON parser refuses the text, so no document is
    // returned.
    EXPECT_FALSE(Document::fromJson(wrapped(R"("page": {"name": "A4", "x": 1e999})")));
    EXPECT_FALSE(Document::fromJson(wrapped(R"("atoms": [{"x": -1e400}])")));
}

// ---- round trip and robustness ----

TEST(RoundTrip, WriteReadWriteGivesTheSameBytes)
{
    // A fixed seed makes the 2000 documents the same on every run, so a failure can be reproduced.
    std::mt19937 rng(20261215);
    for (int i = 0; i < 2000; ++i) {
        const Document original = randomDocument(rng);
        // The generator must produce only documents that break no rule, since the reader would
        // refuse any other.
        ASSERT_EQ(ruleViolation(original), "");
        const QByteArray text = original.toJson();
        const Result<Document> back = Document::fromJson(text);
        ASSERT_TRUE(back) << text.constData();
        // Byte equality on the second write shows the reader restores every written field.
        ASSERT_EQ(back->toJson(), text);
        // Fields the text cannot show twice differently are also equal record by record.
        ASSERT_EQ(back->atoms.size(), original.atoms.size());
        for (std::size_t k = 0; k < original.atoms.size(); ++k) {
            ASSERT_EQ(back->atoms[k].pos, original.atoms[k].pos);
            ASSERT_EQ(back->atoms[k].label, original.atoms[k].label);
        }
        ASSERT_EQ(back->aromaticCircleOverrides, original.aromaticCircleOverrides);
    }
}

TEST(RoundTrip, ReaderRangesComeBackClamped)
{
    Document d;
    // addAtom returns the new atom's index. a is written only before the later addAtom calls,
    // which may grow atoms.
    Atom& a = d.atoms[d.addAtom(QPointF(0, 0), 6)];
    a.lonePairs = 6;
    a.radicals = 3;
    a.partial = 2;
    a.map = -4;
    d.addAtom(QPointF(1, 0), 6);
    d.addAtom(QPointF(2, 0), 6);
    // Bond fields in order: ends, order, stereo, position, colour; order 5 and a translucent
    // colour are outside what the reader keeps.
    d.bonds.push_back(Bond{0, 1, 5, BondStereo::None, BondPosition::Auto, QColor(1, 2, 3, 4)});
    d.aromaticCircleOverrides = {{2, 0, 1}};
    d.fills.push_back(Fill{{0, 1, 2}, QColor()});
    // A page with an empty name and corner (7, 8).
    d.page = Page{"", 7, 8};
    const Result<Document> back = Document::fromJson(d.toJson());
    ASSERT_TRUE(back);
    // Values set directly on fields bypass the reader, and reading them back applies its clamps: 6
    // to 4, 3 to 2, 2 to 1, -4 to 0.
    EXPECT_EQ(back->atoms[0].lonePairs, 4);
    EXPECT_EQ(back->atoms[0].radicals, 2);
    EXPECT_EQ(back->atoms[0].partial, 1);
    EXPECT_EQ(back->atoms[0].map, 0);
    EXPECT_EQ(back->bonds[0].order, 3);
    // The alpha of 4 is lost, so the bond colour comes back opaque.
    EXPECT_EQ(back->bonds[0].color, QColor(1, 2, 3));
    // The unsorted override {2, 0, 1} comes back sorted.
    EXPECT_EQ(back->aromaticCircleOverrides, (std::vector<std::vector<int>>{{0, 1, 2}}));
    // An invalid fill colour comes back as black.
    EXPECT_EQ(back->fills.at(0).color, QColor(Qt::black));
    // With an empty name the page corner does not survive the write and read, though a nameless
    // corner given directly in JSON is kept.
    EXPECT_EQ(back->page.x, 0);
}

TEST(RoundTrip, RecordsTheReaderRejectsAreWrittenButDoNotReadBack)
{
    const std::vector<std::function<void(Document&)>> breakers = {
        [](Document& d) {
            // A bond from atom 1 to itself.
            d.bonds.push_back(Bond{1, 1, 1, {}, {}, {}});
        },
        [](Document& d) {
            // Index 3 is past the three atoms added below.
            d.bonds.push_back(Bond{0, 3, 1, {}, {}, {}});
        },
        [](Document& d) {
            // Scale 0 is below the 0.1 minimum.
            d.texts.push_back(Text{{0, 0}, "t", 0, {}});
        },
        [](Document& d) {
            // Only two fill atoms; three are needed.
            d.fills.push_back(Fill{{0, 1}, Qt::red});
        },
        [](Document& d) {
            // A bracket with no atoms.
            d.brackets.push_back(Bracket{{}, true, "n"});
        },
        [](Document& d) {
            // An override with two atoms.
            d.aromaticCircleOverrides.push_back({0, 1});
        },
        [](Document& d) {
            // An override that repeats atom 2.
            d.aromaticCircleOverrides.push_back({0, 2, 2});
        },
    };
    for (std::size_t i = 0; i < breakers.size(); ++i) {
        Document d;
        // Three atoms make indices 0 to 2 valid for every breaker.
        for (int k = 0; k < 3; ++k)
            d.addAtom(QPointF(k, 0), 6);
        breakers[i](d);
        // The rule checker and the reader must agree that each of these documents is broken.
        EXPECT_NE(ruleViolation(d), "") << i;
        // toJson still writes the document, but fromJson must refuse the text.
        EXPECT_FALSE(Document::fromJson(d.toJson())) << i;
    }
}

// ruleViolation is stricter than the reader. It flags values the reader would clamp or sort, such
// as order 4, lonePairs 5 or an unsorted override. It also flags NaN, infinite values and enum
// values outside their named range, which cannot be given as JSON.
TEST(RuleChecker, NamesEveryBrokenRule)
{
    const std::vector<std::function<void(Document&)>> breakers = {
        [](Document& d) {
            d.bonds.push_back(Bond{0, 0, 1, {}, {}, {}});
        },
        [](Document& d) {
            d.bonds.push_back(Bond{0, 9, 1, {}, {}, {}});
        },
        [](Document& d) {
            d.bonds.push_back(Bond{0, 1, 4, {}, {}, {}});
        },
        [](Document& d) {
            d.bonds.push_back(Bond{0, 1, 1, BondStereo(8), {}, {}});
        },
        [](Document& d) {
            d.bonds.push_back(Bond{0, 1, 1, {}, BondPosition(-1), {}});
        },
        [](Document& d) {
            d.arrows.push_back(Arrow{{}, {}, ArrowKind(9), 0, {}, false});
        },
        [](Document& d) {
            d.arrows.push_back(Arrow{{}, {}, ArrowKind::Line, std::nan(""), {}, false});
        },
        [](Document& d) {
            d.fills.push_back(Fill{{0, 1, 3}, Qt::red});
        },
        [](Document& d) {
            d.brackets.push_back(Bracket{{}, true, {}});
        },
        [](Document& d) {
            d.aromaticCircleOverrides.push_back({2, 1, 0});
        },
        [](Document& d) { d.atoms[0].map = -1; },
        [](Document& d) { d.atoms[0].lonePairs = 5; },
        [](Document& d) { d.atoms[0].radicals = 3; },
        [](Document& d) { d.atoms[0].partial = -2; },
        [](Document& d) {
            d.texts.push_back(Text{{}, {}, -1, {}});
        },
        [](Document& d) {
            d.texts.push_back(Text{{0, HUGE_VAL}, {}, 1, {}});
        },
        [](Document& d) { d.page.y = std::nan(""); },
        [](Document& d) { d.atoms[1].pos.setY(std::nan("")); },
        [](Document& d) { d.atoms[2].pos.setX(-HUGE_VAL); },
    };
    for (std::size_t i = 0; i < breakers.size(); ++i) {
        Document d;
        for (int k = 0; k < 3; ++k)
            d.addAtom(QPointF(k, 0), 6);
        // The starting document must be valid, so each flagged violation comes only from its
        // breaker.
        EXPECT_EQ(ruleViolation(d), "");
        breakers[i](d);
        // Only a non-empty result is required; the wording of each message is not checked here.
        EXPECT_NE(ruleViolation(d), "") << i;
    }
}

} // namespace
