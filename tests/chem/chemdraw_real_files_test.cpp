// What the reader makes of the label groups and wrapped texts of the real ChemDraw files of the shared
// folder, checked against the files' own XML.
#include "chem/analysis.h"
#include "chem/cdx_codec.h"
#include "chem/cdxml_reader.h"
#include "chem/cdxml_tree.h"
#include "chemdraw_support.h"

#include <QHash>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A file's XML tree: the file's own for CDXML, the conversion's for CDX.
chem::xml::Tree treeOf(const PeerFile& file)
{
    const QByteArray cdxml = isCdxml(file) ? file.bytes : chem::cdxToCdxml(file.bytes).value_or(QByteArray());
    return chem::xml::parseCdxml(cdxml).value_or(chem::xml::Tree());
}

QByteArray attribute(const chem::xml::Tree& tree, int element, const char* name)
{
    for (const chem::xml::Attribute* a = tree.begin(element); a != tree.end(element); ++a)
        if (a->name == name)
            return a->value;
    return QByteArray();
}

bool hasAttribute(const chem::xml::Tree& tree, int element, const char* name)
{
    for (const chem::xml::Attribute* a = tree.begin(element); a != tree.end(element); ++a)
        if (a->name == name)
            return true;
    return false;
}

// The valence of a bond of the file at each of its ends, by its order.
double valenceOf(const QByteArray& order)
{
    if (order.isEmpty())
        return 1;
    if (order.startsWith("0.5") || order.startsWith("hydrogen"))
        return 0;
    return std::max(1.0, order.split(' ').front().toDouble());
}

// Whether an atom of element z and the charge with bonds of the given valence in all has a valence error.
bool overValent(int z, int charge, double valence)
{
    Document star;
    star.atoms.resize(1);
    star.atoms[0].z = z;
    star.atoms[0].charge = charge;
    for (int b = 0; b < int(std::ceil(valence - 1e-9)); ++b) {
        star.atoms.emplace_back().pos = QPointF(b + 1, 0);
        Bond bond;
        bond.b = b + 1;
        star.bonds.push_back(bond);
    }
    return chem::atomInfo(star).front().valenceError;
}

using ElementAndCharge = std::pair<int, int>;

// The element nodes of a file that the file itself draws with more bonds than their element takes, by
// element and charge.
std::map<ElementAndCharge, int> overValentNodes(const chem::xml::Tree& tree)
{
    QHash<QByteArray, double> valence;
    for (int i = 0; i < int(tree.elements.size()); ++i)
        if (tree.elements[i].name == "b")
            for (const char* end : {"B", "E"})
                valence[attribute(tree, i, end)] += valenceOf(attribute(tree, i, "Order"));
    std::map<ElementAndCharge, int> found;
    for (int i = 0; i < int(tree.elements.size()); ++i) {
        if (tree.elements[i].name != "n" || hasAttribute(tree, i, "NodeType"))
            continue;
        const int z = hasAttribute(tree, i, "Element") ? attribute(tree, i, "Element").toInt() : 6;
        const int charge = attribute(tree, i, "Charge").toInt();
        if (z > 0 && z <= 118 && overValent(z, charge, valence.value(attribute(tree, i, "id"))))
            ++found[{z, charge}];
    }
    return found;
}

// The lines of a free text that ChemDraw wrapped, as the file's LineStarts gives them (the offsets of the
// lines' ends, counted in UTF-8 bytes or, with utf8 false, in characters), each without the line break it
// ends in; empty when the offsets do not end at the text's end.
QStringList wrappedLines(const chem::xml::Tree& tree, int t, bool utf8)
{
    QByteArray bytes;
    for (int i = t + 1; i < tree.elements[t].end; ++i)
        if (tree.elements[i].name == "s")
            bytes += tree.elements[i].text;
    const QString text = QString::fromUtf8(bytes);
    const qsizetype length = utf8 ? bytes.size() : text.size();
    QStringList lines;
    qsizetype from = 0;
    for (const QByteArray& part : attribute(tree, t, "LineStarts").split(' ')) {
        const qsizetype end = part.toLongLong();
        if (end <= from || end > length)
            return {};
        QString line = utf8 ? QString::fromUtf8(bytes.mid(from, end - from)) : text.mid(from, end - from);
        while (line.endsWith(u'\n') || line.endsWith(u'\r'))
            line.chop(1);
        lines.push_back(line);
        from = end;
    }
    return from == length ? lines : QStringList();
}

// Whether element i lies on a page outside every structure and object, where its texts are free texts.
bool onThePage(const chem::xml::Tree& tree, int i)
{
    for (int up = tree.elements[i].parent; up >= 0; up = tree.elements[up].parent)
        if (tree.elements[up].name != "page" && tree.elements[up].name != "group" &&
            tree.elements[up].name != "CDXML")
            return false;
    return true;
}

} // namespace

// Every atom of a drawing with more bonds than its element takes stands for a node that the file itself draws
// so: the reader joins each bond to a group at one connection point of its own, and a bond beyond the points
// to the group's anchor only where the anchor keeps its valence.
TEST(ChemDrawRealFiles, NoAtomGetsMoreBondsThanTheFileDraws)
{
    ALL_CHEMDRAW_FILES_OR_SKIP(files);
    // Atoms over their valence that come from the reading of bond orders, not from the joins to groups.
    const std::map<std::string, std::string> bondOrders{
        {"chemdraw-samples/rdkit/US20200222518A1-20200716-C00001.CDX",
         "a carboxylate drawn with two \"1.5\" bonds, each a partial double bond in the drawing"},
    };
    int checked = 0;
    for (const PeerFile& file : files) {
        if (bondOrders.count(file.name))
            continue;
        const Result<Document> doc = chem::fromChemDraw(file.bytes);
        if (!doc)
            continue;
        std::map<ElementAndCharge, int> ours;
        const std::vector<chem::AtomInfo> info = chem::atomInfo(*doc);
        for (std::size_t a = 0; a < info.size(); ++a)
            if (info[a].valenceError && doc->atoms[a].z > 0)
                ++ours[{doc->atoms[a].z, doc->atoms[a].charge}];
        const std::map<ElementAndCharge, int> drawn = overValentNodes(treeOf(file));
        for (const auto& [key, count] : ours) {
            checked += count;
            const auto found = drawn.find(key);
            EXPECT_LE(count, found == drawn.end() ? 0 : found->second)
                << file.name << ": atoms of element " << key.first << " and charge " << key.second
                << " with a valence error beyond the nodes the file draws so";
        }
    }
    std::printf("%d atoms with a valence error, of no element and charge more than the file draws so\n",
                checked);
    EXPECT_GT(checked, 0) << "no real file has an atom with a valence error to check";
}

// A free text that ChemDraw wrapped reads with the lines ChemDraw showed.
TEST(ChemDrawRealFiles, WrappedTextsKeepTheirLines)
{
    ALL_CHEMDRAW_FILES_OR_SKIP(files);
    int wrapped = 0;
    for (const PeerFile& file : files) {
        const chem::xml::Tree tree = treeOf(file);
        const Result<Document> doc = chem::fromChemDraw(file.bytes);
        std::set<QString> texts;
        for (const Text& text : doc.value_or(Document()).texts)
            texts.insert(text.text);
        for (int t = 0; t < int(tree.elements.size()); ++t) {
            if (tree.elements[t].name != "t" || !hasAttribute(tree, t, "WordWrapWidth") ||
                !onThePage(tree, t))
                continue;
            // CDXML counts UTF-8 bytes; CDX characters or UTF-8 bytes, as ChemDraw keeps the text.
            QStringList lines = isCdxml(file) ? QStringList() : wrappedLines(tree, t, false);
            if (lines.isEmpty())
                lines = wrappedLines(tree, t, true);
            if (lines.size() < 2)
                continue;
            ++wrapped;
            const QString expected = lines.join(u'\n').trimmed();
            EXPECT_TRUE(texts.count(expected)) << file.name << ": " << expected.toStdString();
        }
    }
    std::printf("%d wrapped texts, each read with its lines\n", wrapped);
    EXPECT_GT(wrapped, 0) << "no real file has a wrapped text";
}
