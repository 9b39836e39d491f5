/*
 * Fuzzes Document::fromJson with damaged versions of the documents that randomDocument produces.
 * One test edits the parsed JSON tree: collectPaths lists every path, and replaced swaps the value
 * at one of them for a value from pick. Another test damages the raw bytes with byteMutation.
 * expectSound checks every text either way: any text the reader accepts must pass ruleViolation
 * and must come back byte for byte through toJson and a second reading. A last test covers nesting
 * beyond and within what the parser takes.
 */
#include "document/document.h"
#include "document_samples.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using Path = std::vector<QJsonValue>; // object keys (strings) and array positions (numbers)

// Walks depth-first and records each node before its children. The empty root path is therefore
// always paths[0]. pop_back after each child restores prefix, so the caller's prefix ends as it
// began.
void collectPaths(const QJsonValue& v, Path& prefix, std::vector<Path>& out)
{
    out.push_back(prefix);
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            prefix.push_back(it.key());
            collectPaths(it.value(), prefix, out);
            prefix.pop_back();
        }
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            prefix.push_back(double(i));
            collectPaths(a.at(i), prefix, out);
            prefix.pop_back();
        }
    }
}

// v with the value at path[depth..] replaced; a null replacement of an object member removes the member.
QJsonValue replaced(const QJsonValue& v, const Path& path, std::size_t depth, const QJsonValue& with)
{
    // The end of the path has been reached, so the replacement stands in for the whole subtree.
    if (depth == path.size())
        return with;
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        const QString key = path[depth].toString();
        const QJsonValue inner = replaced(o.value(key), path, depth + 1, with);
        // Only an Undefined replacement, which pick can return from its pool, removes the member.
        // A Null replacement is inserted as a JSON null.
        if (inner.isUndefined())
            o.remove(key);
        else
            o.insert(key, inner);
        return o;
    }
    // Any node that is not an object is taken as an array. The paths are collected afresh from the
    // current root before each edit, so every index exists.
    QJsonArray a = v.toArray();
    const qsizetype i = qsizetype(path[depth].toDouble());
    a.replace(i, replaced(a.at(i), path, depth + 1, with));
    return a;
}

// Wraps [0] depth times; for example, depth 2 gives [[[0]]], with depth + 1 array levels.
QJsonValue deepArray(int depth)
{
    QJsonValue v = QJsonArray{0};
    for (int i = 0; i < depth; ++i)
        v = QJsonArray{v};
    return v;
}

// Values near every boundary the reader tests, and of every JSON type.
QJsonValue pick(std::mt19937& rng, int atomCount)
{
    static const std::vector<QJsonValue> pool = {-1,
                                                 0,
                                                 1,
                                                 2,
                                                 3,
                                                 4,
                                                 5,
                                                 9,
                                                 -2,
                                                 1.5,
                                                 -0.5,
                                                 2147483647.0,
                                                 2147483648.0,
                                                 -2147483649.0,
                                                 9007199254740993.0,
                                                 1e308,
                                                 -1e308,
                                                 1e-310,
                                                 QJsonValue::Null,
                                                 true,
                                                 false,
                                                 "",
                                                 "1",
                                                 "wedge",
                                                 "Wedge",
                                                 "right",
                                                 "reaction",
                                                 "roundedbox",
                                                 "ellipse",
                                                 "all",
                                                 "terminal",
                                                 "#ff0000",
                                                 "#80112233",
                                                 "red",
                                                 "nonsense",
                                                 QJsonArray{},
                                                 QJsonArray{0, 1, 2},
                                                 QJsonArray{2, 1, 0},
                                                 QJsonArray{0, 0, 1},
                                                 QJsonArray{"a"},
                                                 QJsonObject{},
                                                 QJsonObject{{"a", 0}, {"b", 1}},
                                                 QJsonValue::Undefined};
    // Of ten equal draws, one gives atomCount (one past the last atom index) and one gives
    // atomCount - 1 (the last index, or -1 when there are no atoms). One gives an array 2 to 61
    // levels deep, and the other seven pick from the pool.
    switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
    case 0:
        return atomCount;
    case 1:
        return atomCount - 1;
    case 2:
        return deepArray(std::uniform_int_distribution<int>(1, 60)(rng));
    default:
        return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)];
    }
}

QByteArray byteMutation(std::mt19937& rng, QByteArray text)
{
    // Draws an index in [0, size - 1]. This needs size > 0, which is why the empty check comes
    // first.
    auto at = [&rng](qsizetype size) { return std::uniform_int_distribution<qsizetype>(0, size - 1)(rng); };
    if (text.isEmpty())
        return text;
    // Chooses one of four edits: flip 1 to 3 bits, delete up to 40 bytes from a random start, cut
    // the text to a random length (possibly zero), or copy up to 30 bytes to another position.
    switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
    case 0:
        for (int flips = std::uniform_int_distribution<int>(1, 3)(rng); flips > 0; --flips)
            text[at(text.size())] ^= char(1 << std::uniform_int_distribution<int>(0, 7)(rng));
        return text;
    case 1: {
        const qsizetype from = at(text.size());
        return text.remove(from, std::uniform_int_distribution<qsizetype>(1, 40)(rng));
    }
    case 2:
        return text.left(at(text.size()));
    default: {
        const qsizetype from = at(text.size());
        return text.insert(at(text.size()), text.mid(from, 30));
    }
    }
}

// Checks one reading: an accepted document obeys the rules and is written and read back unchanged.
void expectSound(const QByteArray& text, int& accepted)
{
    const Result<Document> doc = Document::fromJson(text);
    // Rejection is an allowed outcome; only accepted texts are checked.
    if (!doc)
        return;
    ++accepted;
    ASSERT_EQ(ruleViolation(*doc), "") << text.constData();
    const QByteArray written = doc->toJson();
    const Result<Document> again = Document::fromJson(written);
    ASSERT_TRUE(again) << text.constData();
    // The first writing must be a fixed point: reading it and writing again gives the same bytes.
    ASSERT_EQ(again->toJson(), written);
}

TEST(ReaderRobustness, StructuredMutationsNeverBreakTheRules)
{
    std::mt19937 rng(7);
    int accepted = 0;
    const int rounds = 6000;
    for (int i = 0; i < rounds; ++i) {
        const Document doc = randomDocument(rng);
        QJsonValue root = QJsonDocument::fromJson(doc.toJson()).object();
        for (int m = std::uniform_int_distribution<int>(1, 3)(rng); m > 0; --m) {
            std::vector<Path> paths;
            Path prefix;
            collectPaths(root, prefix, paths);
            // Keep the envelope most of the time so that the records are what gets tested.
            const Path& path = paths[std::uniform_int_distribution<std::size_t>(1, paths.size() - 1)(rng)];
            // This flags only the top-level format and version members. Nine times in ten, edits
            // to them are skipped.
            const bool envelope = path.size() == 1 && (path[0] == "format" || path[0] == "version");
            if (envelope && std::bernoulli_distribution(0.9)(rng))
                continue;
            root = replaced(root, path, 0, pick(rng, int(doc.atoms.size())));
        }
        // Compact form feeds the reader a layout other than the indented text toJson writes.
        const QByteArray text = QJsonDocument(root.toObject()).toJson(QJsonDocument::Compact);
        expectSound(text, accepted);
        // An ASSERT failing in expectSound returns only from that helper, so the loop checks for
        // it and stops.
        if (HasFatalFailure())
            return;
    }
    // Both outcomes must be well represented for the test to mean anything.
    EXPECT_GT(accepted, rounds / 10);
    // With 6000 rounds, the accepted count must fall strictly between 600 and 5400.
    EXPECT_LT(accepted, rounds * 9 / 10);
}

TEST(ReaderRobustness, DamagedBytesNeverBreakTheRules)
{
    std::mt19937 rng(11);
    int accepted = 0;
    const int rounds = 6000;
    for (int i = 0; i < rounds; ++i) {
        QByteArray text = randomDocument(rng).toJson();
        for (int m = std::uniform_int_distribution<int>(1, 2)(rng); m > 0; --m)
            text = byteMutation(rng, text);
        expectSound(text, accepted);
        if (HasFatalFailure())
            return;
    }
    // Byte damage only has to leave some texts accepted and some rejected.
    EXPECT_GT(accepted, 0);
    EXPECT_LT(accepted, rounds);
}

TEST(ReaderRobustness, DeepNestingIsRejectedOrIgnored)
{
    // These give 100000 levels of brackets, used bare, as the atoms value and unclosed.
    const QByteArray open(100000, '['), close(100000, ']');
    EXPECT_FALSE(Document::fromJson(open + close));
    EXPECT_FALSE(Document::fromJson(R"({"format": "vorlane", "version": 1, "atoms": )" + open + close + "}"));
    EXPECT_FALSE(Document::fromJson(open));
    // Nesting the parser takes is read by the tables: a nested array is not an atom object.
    const QByteArray nested = QJsonDocument(deepArray(500).toArray()).toJson();
    const Result<Document> doc =
        Document::fromJson(R"({"format": "vorlane", "version": 1, "atoms": [)" + nested + "]}");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->atoms.size(), 1u);
    EXPECT_EQ(doc->atoms[0].z, 6);
}

} // namespace
