// The ChemDraw files of other toolkits' test suites, read from the shared folder.
#include "chem/cdxml_reader.h"

#include "chem/formats.h"
#include "chemdraw_support.h"

#include "chem/cdx_codec.h"

#include <map>
#include <set>
#include <string>

namespace {

// Files in which the drawing has molecules that the toolkit's own reader drops, and why.
struct Gained {
    const char* file;
    std::multiset<std::string> molecules;
    const char* why;
};

const std::vector<Gained>& gained()
{
    static const std::vector<Gained> files{
        {"chemdraw-more/rdkit/anybond.cdxml",
         {"C1CCCCC1"},
         "the toolkit drops a fragment with a bond of order any; it is drawn as a single bond"},
        {"chemdraw-more/rdkit/chain4.cdxml",
         {"CCOC"},
         "the toolkit drops a fragment with a dative bond; it is drawn as a single bond"},
        {"chemdraw-samples/rdkit/github7501-dative.cdxml",
         {"CC(C)[Os]12CCCN1CC=N2"},
         "the toolkit drops a fragment with dative bonds; they are drawn as single bonds"},
        {"chemdraw-samples/indigo/bonds.cdx",
         {"C=C", "C=C", "CC", "CC"},
         "the toolkit drops the fragments of a lone \"1.5\" bond (partial double bonds here) and of a dative "
         "bond and a bond of order any (single bonds here)"},
    };
    return files;
}

std::string joined(const std::multiset<std::string>& molecules)
{
    std::string out;
    for (const std::string& smiles : molecules)
        out += smiles + " ";
    return out;
}

} // namespace

TEST(ChemDrawPeers, MoleculesAreTheToolkits)
{
    PEER_FILES_OR_SKIP(files);
    // A flat cage whose atoms of four bonds look like Fischer projections, which SMILES reads as stereo
    // centres.
    const std::set<std::string> projections{"chemdraw-more/rdkit/quilt.cdxml"};
    for (const PeerFile& file : files) {
        if (projections.count(file.name))
            continue;
        const std::optional<Document> doc = chem::fromChemDraw(file.bytes);
        std::multiset<std::string> theirs =
            toolkitPieces(isCdxml(file) ? file.bytes : chem::cdxToCdxml(file.bytes));
        // Pieces with a labelled atom show the file's label nodes, which the toolkit reads as atoms.
        std::multiset<std::string> ours;
        if (doc)
            for (const Document& piece : chem::moleculeDrawings(*doc))
                if (std::none_of(piece.atoms.begin(), piece.atoms.end(),
                                 [](const Atom& a) { return !a.label.isEmpty(); }))
                    ours.insert(canonical(chem::toSmiles(piece)));
        const auto more = std::find_if(gained().begin(), gained().end(),
                                       [&](const Gained& g) { return g.file == file.name; });
        if (more != gained().end()) {
            EXPECT_TRUE(
                std::includes(ours.begin(), ours.end(), more->molecules.begin(), more->molecules.end()))
                << file.name << ": " << more->why << "\n ours " << joined(ours);
            theirs.insert(more->molecules.begin(), more->molecules.end());
        }
        EXPECT_TRUE(std::includes(theirs.begin(), theirs.end(), ours.begin(), ours.end()))
            << file.name << "\n ours   " << joined(ours) << "\n theirs " << joined(theirs);
    }
}

namespace {

// The peer files that give no drawing, and why.
const std::map<std::string, const char*>& unreadable()
{
    static const std::map<std::string, const char*> files{
        {"chemdraw-more/blueobelisk-chemdraw-converter/C00006.cdxml",
         "the toolkit finds no molecule under cdxList"},
        {"chemdraw-more/indigo/sa-mono.cdxml", "the toolkit fails to join the superatom groups"},
        {"chemdraw-more/indigo/x_subscript2.cdxml", "its one text lies inside a fragment"},
        {"chemdraw-more/openbabel/cve-2026-3408.cdxml", "infinite coordinates"},
        {"chemdraw-more/pycdxml/ACS 1996.cdxml", "a style document without page"},
        {"chemdraw-more/pycdxml/embedded_image_test.cdxml", "a picture only"},
        {"chemdraw-more/rdkit/Ti-sandwich.cdxml", "the toolkit finds no molecule"},
        {"chemdraw-more/rdkit/dative.cdxml", "without its dative bond the carbonyl cannot be sanitised"},
        {"chemdraw-more/rdkit/malformed.cdxml", "truncated"},
        {"chemdraw-more/rdkit/sandwich.cdxml", "the toolkit cannot sanitise its fragments"},
        {"chemdraw-samples/rdkit/atom-to-fragment.cdxml", "the toolkit fails to join the fragment"},
        {"chemdraw-samples/rdkit/ferrocene.cdxml", "the toolkit finds no molecule"},
        {"chemdraw-samples/indigo/x_sup.cdx", "its one text lies inside a fragment"},
        {"chemdraw-more/indigo/x_sup_sub_default_size.cdx", "its one text lies inside a fragment"},
        {"chemdraw-more/openbabel/MeCN.cdx", "the toolkit fails on groups joined only to each other"},
        {"chemdraw-more/pycdxml/embedded_image_test.cdx", "a picture only"},
        {"chemdraw-more/rdkit/US10329212-20190625-C00010.CDX", "the toolkit fails to join a group"},
        {"chemdraw-more/rdkit/US12128110-20241029-C00013.CDX", "the toolkit fails to join a group"},
        {"chemdraw-more/rdkit/US20050062906A1-20050324-C00002.CDX", "the toolkit fails to join a group"},
        {"chemdraw-samples/rdkit/US11149044-20211019-C00006.CDX", "the toolkit fails to join a group"},
    };
    return files;
}

struct Contents {
    const char* file;
    int texts;
    std::map<ArrowKind, int> arrows;
};

} // namespace

TEST(ChemDrawPeers, EveryFileOpensOrGivesNothing)
{
    PEER_FILES_OR_SKIP(files);
    int read = 0;
    for (const PeerFile& file : files) {
        const std::optional<Document> doc = chem::fromChemDraw(file.bytes);
        if (!isCdxml(file)) {
            EXPECT_FALSE(chem::cdxToCdxml(file.bytes).isEmpty()) << file.name;
        }
        const bool expected = !unreadable().count(file.name);
        EXPECT_EQ(doc.has_value(), expected) << file.name;
        read += doc.has_value();
    }
    EXPECT_EQ(read, int(files.size() - unreadable().size()));
}

TEST(ChemDrawPeers, TextsArrowsAndShapesOfTheReadmes)
{
    PEER_FILES_OR_SKIP(files);
    // Texts count the free texts that the README lists, without blank ones, and before them the labels of
    // groups that no bond ends at.
    const Contents expected[] = {
        {"chemdraw-samples/rdkit/rxn1.cdxml", 3, {{ArrowKind::Reaction, 1}}},
        {"chemdraw-samples/rdkit/github7467-grouped-fragments.cdxml", 6, {{ArrowKind::Reaction, 1}}},
        {"chemdraw-samples/rdkit/reaction-with-grouped-templates.cdxml", 1, {{ArrowKind::Reaction, 1}}},
        {"chemdraw-samples/rdkit/floating-protecting-group.cdxml", 2 + 1, {{ArrowKind::Box, 1}}},
        {"chemdraw-samples/indigo/sodium_hydroxide.cdxml", 2 + 2, {{ArrowKind::Reaction, 1}}},
        {"chemdraw-samples/indigo/3362_carbon_isotopes.cdxml", 1, {}},
        {"chemdraw-samples/indigo/test-multi.cdxml", 16, {{ArrowKind::Ellipse, 5}}},
        {"chemdraw-samples/indigo/Suzuki_Rxn1.cdxml",
         7 + 36,
         {{ArrowKind::Reaction, 1}, {ArrowKind::Line, 1}, {ArrowKind::RoundedBox, 1}}},
        {"chemdraw-samples/indigo/multiple_text.cdxml",
         3 + 34,
         {{ArrowKind::Reaction, 1}, {ArrowKind::Line, 1}, {ArrowKind::RoundedBox, 1}}},
        {"chemdraw-more/indigo/shapes.cdxml",
         0,
         {{ArrowKind::Ellipse, 1}, {ArrowKind::Line, 4}, {ArrowKind::Box, 2}}},
        {"chemdraw-more/indigo/pathway11.cdxml", 6, {{ArrowKind::Reaction, 6}, {ArrowKind::Line, 12}}},
        {"chemdraw-more/indigo/3261_cdxml_reaction_molecule.cdxml", 0, {{ArrowKind::Reaction, 1}}},
        // 73 arrow objects, each over a superseded line, with heads of every kind.
        {"chemdraw-samples/indigo/arrows.cdx",
         0,
         {{ArrowKind::Reaction, 15},
          {ArrowKind::Resonance, 27},
          {ArrowKind::Fishhook, 16},
          {ArrowKind::Retro, 15}}},
        {"chemdraw-samples/indigo/test-multi.cdx", 16, {{ArrowKind::Ellipse, 5}}},
        {"chemdraw-more/indigo/test_zero_id.cdx", 38, {{ArrowKind::Reaction, 14}}},
        // A Windows-1252 byte in an attribute near the top makes the file ill-formed UTF-8.
        {"chemdraw-more/indigo/rectangle.cdxml", 3 + 16, {{ArrowKind::RoundedBox, 1}}},
    };
    for (const Contents& c : expected) {
        const auto file =
            std::find_if(files.begin(), files.end(), [&](const PeerFile& f) { return f.name == c.file; });
        ASSERT_NE(file, files.end()) << c.file;
        const std::optional<Document> doc = chem::fromChemDraw(file->bytes);
        ASSERT_TRUE(doc) << c.file;
        EXPECT_EQ(int(doc->texts.size()), c.texts) << c.file;
        std::map<ArrowKind, int> arrows;
        for (const Arrow& arrow : doc->arrows)
            ++arrows[arrow.kind];
        EXPECT_EQ(arrows, c.arrows) << c.file;
    }
}

TEST(ChemDrawPeers, CurvedArrowsAndLonePairs)
{
    PEER_FILES_OR_SKIP(files);
    const auto find = [&](const std::string& name) {
        const auto file =
            std::find_if(files.begin(), files.end(), [&](const PeerFile& f) { return f.name == name; });
        return chem::fromChemDraw(file->bytes).value_or(Document());
    };
    const Document template6 = find("chemdraw-samples/rdkit/chemdraw_template6.cdxml");
    EXPECT_EQ(std::count_if(template6.arrows.begin(), template6.arrows.end(),
                            [](const Arrow& a) { return a.bend != 0; }),
              10);
    int lonePairs = 0;
    for (const Atom& atom : template6.atoms)
        lonePairs += atom.lonePairs;
    EXPECT_EQ(lonePairs, 1);
}

TEST(ChemDrawPeers, NearPairOfCdxAndCdxml)
{
    PEER_FILES_OR_SKIP(files);
    std::multiset<std::string> molecules[2];
    int i = 0;
    for (const char* name :
         {"chemdraw-samples/rdkit/ring-stereo1.cdx", "chemdraw-samples/rdkit/ring-stereo1.cdxml"}) {
        const auto file =
            std::find_if(files.begin(), files.end(), [&](const PeerFile& f) { return f.name == name; });
        const std::optional<Document> doc = chem::fromChemDraw(file->bytes);
        ASSERT_TRUE(doc) << name;
        for (const Document& piece : chem::moleculeDrawings(*doc))
            molecules[i].insert(chem::toSmiles(piece));
        ++i;
    }
    EXPECT_EQ(molecules[0], molecules[1]);
    EXPECT_NE(molecules[1].begin()->find('@'), std::string::npos);
}

TEST(ChemDrawPeers, LabelNodesOfTheReadmes)
{
    PEER_FILES_OR_SKIP(files);
    const struct {
        const char* file;
        const char* smiles;
        std::vector<QString> labels;
    } expected[] = {
        {"chemdraw-samples/rdkit/protecting-groups.cdxml", "CC.CC[Si](C)(CC)CC", {"Et", "Et", "Et"}},
        {"chemdraw-samples/rdkit/fusion-chiral.cdxml", nullptr, {"Me"}},
        {"chemdraw-samples/rdkit/query-atoms.cdxml", nullptr, {"R", "A", "Q"}},
        {"chemdraw-samples/rdkit/reaction-with-boc.cdxml", nullptr, {"Boc", "R1", "R1"}},
        {"chemdraw-more/indigo/unspecified_with_abbreviation.cdx",
         "CC(C)(C)OC(=O)N1CCCC([N+](=O)[O-])C1",
         {"NO2", "Boc"}},
        {"chemdraw-more/rdkit/protecting-groups2.cdxml", nullptr, {"TES"}},
    };
    for (const auto& c : expected) {
        const auto file =
            std::find_if(files.begin(), files.end(), [&](const PeerFile& f) { return f.name == c.file; });
        ASSERT_NE(file, files.end()) << c.file;
        const std::optional<Document> doc = chem::fromChemDraw(file->bytes);
        ASSERT_TRUE(doc) << c.file;
        std::vector<QString> labels;
        for (const Atom& atom : doc->atoms)
            if (!atom.label.isEmpty())
                labels.push_back(atom.label);
        EXPECT_EQ(labels, c.labels) << c.file;
        if (c.smiles) {
            EXPECT_EQ(chem::toSmiles(*doc), c.smiles) << c.file;
        }
    }
}
