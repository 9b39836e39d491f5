// The ChemDraw files of other toolkits' test suites, read from the shared folder.
#include "chem/cdxml_reader.h"

#include "chem/formats.h"
#include "chemdraw_support.h"

#include "chem/cdx_codec.h"

#include <map>
#include <set>
#include <string>

namespace {

// The drawing of the file of files with that name; a failure when files hold no such file.
Result<Document> readFile(const std::vector<PeerFile>& files, const std::string& name)
{
    // Exact name match against the folder's relative path; only the first file of that name is
    // read.
    const auto file =
        std::find_if(files.begin(), files.end(), [&](const PeerFile& f) { return f.name == name; });
    // A missing file is a failure like an unreadable one, so callers asserting on the result stop
    // rather than test an empty drawing.
    if (file == files.end())
        return Failure{"no such file"};
    return chem::fromChemDraw(file->bytes);
}

// Files in which the drawing has molecules that the toolkit's own reader drops, and why.
struct Gained {
    // Relative path as readFile matches it.
    const char* file;
    // Canonical SMILES the drawing must hold at least; repeats count, so {"C=C", "C=C"} needs two
    // such molecules.
    std::multiset<std::string> molecules;
    // Printed only when the check fails, to say why the toolkit misses these molecules.
    const char* why;
};

// Built once on first call and kept for the run.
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
        {"chemdraw-samples/rdkit/ferrocene.cdxml",
         {"*[Fe]*", "C1CCCC1", "C1CCCC1"},
         "the toolkit finds no molecule; the drawing has the iron bonded to the rings' multi-centre nodes, "
         "and the rings, which have no Kekulé form, with single bonds"},
        {"chemdraw-more/rdkit/sandwich.cdxml",
         {"*[Fe]*[Fe]*", "C1CCCC1", "C1CCCC1", "C1CCCC1"},
         "the toolkit cannot sanitise its fragments"},
        {"chemdraw-more/indigo/sa-mono.cdxml",
         {"C[C@H](Nc1ccccc1)C(=O)O"},
         "the toolkit fails to join the superatom groups"},
    };
    return files;
}

// Each SMILES is followed by a space, so the failure message reads "C=C C=C CC "; an empty set
// gives an empty string.
std::string joined(const std::multiset<std::string>& molecules)
{
    std::string out;
    for (const std::string& smiles : molecules)
        out += smiles + " ";
    return out;
}

} // namespace

// Each drawing's molecules are canonicalised and must include the listed ones, so extra molecules
// in the drawing never fail the check.
TEST(ChemDrawPeers, MoleculesTheToolkitDrops)
{
    PEER_FILES_OR_SKIP(files);
    for (const Gained& g : gained()) {
        const Result<Document> doc = readFile(files, g.file);
        // An unreadable file ends the whole test here, not only this entry.
        ASSERT_TRUE(doc) << g.file << ": " << doc.reason();
        std::multiset<std::string> ours;
        for (const Document& piece : chem::moleculeDrawings(*doc))
            ours.insert(canonical(chem::toSmiles(piece).value()));
        // std::includes works because both multisets sort by the same string order; a listed
        // SMILES not in canonical form would never match.
        EXPECT_TRUE(std::includes(ours.begin(), ours.end(), g.molecules.begin(), g.molecules.end()))
            << g.file << ": " << g.why << "\n ours " << joined(ours);
    }
}

namespace {

// The peer files that give no drawing, and why.
const std::map<std::string, const char*>& unreadable()
{
    // Keys are compared with the exact file name; the values must appear within the reader's
    // failure reason.
    static const std::map<std::string, const char*> files{
        {"chemdraw-more/blueobelisk-chemdraw-converter/C00006.cdxml",
         "its root element is cdxList, not CDXML"},
        {"chemdraw-more/pycdxml/ACS 1996.cdxml", "holds no structure, text or arrow"},
        {"chemdraw-more/pycdxml/embedded_image_test.cdxml", "holds no structure, text or arrow"},
        {"chemdraw-more/pycdxml/embedded_image_test.cdx", "holds no structure, text or arrow"},
        {"chemdraw-more/rdkit/malformed.cdxml", "a start tag that does not end"},
        {"chemdraw-extra/indigo/arom64.cdx", "base64 text, not a ChemDraw document"},
        {"chemdraw-extra/indigo/simple_rgrp64.cdx", "base64 text, not a ChemDraw document"},
        {"chemdraw-extra/indigo/test64.cdx", "base64 text, not a ChemDraw document"},
        {"chemdraw-extra/pycdxml/Angewandte.cdxml", "holds no structure, text or arrow"},
        {"chemdraw-extra/pycdxml/Comic.cdxml", "holds no structure, text or arrow"},
    };
    return files;
}

// Expected contents of one file; arrows maps each kind to how many the drawing holds.
struct Contents {
    const char* file;
    int texts;
    // Only kinds that occur may appear: the counted map never holds a zero, so an entry such as
    // {Ellipse, 0} could not match.
    std::map<ArrowKind, int> arrows;
};

} // namespace

// Files in the unreadable table must fail with the listed reason; every other file must give a
// drawing.
TEST(ChemDrawPeers, EveryFileOpensOrSaysWhyNot)
{
    ALL_CHEMDRAW_FILES_OR_SKIP(files);
    int read = 0;
    for (const PeerFile& file : files) {
        const Result<Document> doc = chem::fromChemDraw(file.bytes);
        const auto refused = unreadable().find(file.name);
        // Fails both ways: a listed file that reads, or an unlisted file that is refused.
        EXPECT_EQ(doc.has_value(), refused == unreadable().end()) << file.name;
        if (refused != unreadable().end()) {
            // Substring test, so the reason may carry more detail around the listed words.
            EXPECT_NE(doc.reason().find(refused->second), std::string::npos)
                << file.name << ": " << doc.reason();
        }
        read += doc.has_value();
    }
    // Also fails if a listed name is absent from the folder, since the table size is then
    // subtracted for a file that was never seen.
    EXPECT_EQ(read, int(files.size() - unreadable().size()));
}

// Counts of texts and of arrows by kind for files whose contents are known.
TEST(ChemDrawPeers, TextsArrowsAndShapesOfTheReadmes)
{
    PEER_FILES_OR_SKIP(files);
    // Texts count the free texts that the README lists, without blank ones, and before them the labels that
    // no bond ends at and that hold no group (a label with a group, a reagent over an arrow, is its group's
    // molecule).
    const Contents expected[] = {
        {"chemdraw-samples/rdkit/rxn1.cdxml", 3, {{ArrowKind::Reaction, 1}}},
        {"chemdraw-samples/rdkit/github7467-grouped-fragments.cdxml", 6, {{ArrowKind::Reaction, 1}}},
        {"chemdraw-samples/rdkit/reaction-with-grouped-templates.cdxml", 1, {{ArrowKind::Reaction, 1}}},
        {"chemdraw-samples/rdkit/floating-protecting-group.cdxml", 2, {{ArrowKind::Box, 1}}},
        {"chemdraw-samples/indigo/sodium_hydroxide.cdxml", 2, {{ArrowKind::Reaction, 1}}},
        {"chemdraw-samples/indigo/3362_carbon_isotopes.cdxml", 1, {}},
        {"chemdraw-samples/indigo/test-multi.cdxml", 16, {{ArrowKind::Ellipse, 5}}},
        {"chemdraw-samples/indigo/Suzuki_Rxn1.cdxml",
         7 + 30,
         {{ArrowKind::Reaction, 1}, {ArrowKind::Line, 1}, {ArrowKind::RoundedBox, 1}}},
        {"chemdraw-samples/indigo/multiple_text.cdxml",
         3 + 31,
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
        {"chemdraw-more/indigo/rectangle.cdxml", 1 + 16, {{ArrowKind::RoundedBox, 1}}},
    };
    // An entry whose file cannot be read stops the test, so later entries go unchecked.
    for (const Contents& c : expected) {
        const Result<Document> doc = readFile(files, c.file);
        ASSERT_TRUE(doc) << c.file;
        EXPECT_EQ(int(doc->texts.size()), c.texts) << c.file;
        // Tallied per kind as read, e.g. arrows.cdx gives 15 + 27 + 16 + 15 = 73, one per arrow
        // object.
        std::map<ArrowKind, int> arrows;
        for (const Arrow& arrow : doc->arrows)
            ++arrows[arrow.kind];
        EXPECT_EQ(arrows, c.arrows) << c.file;
    }
}

// Curved arrows are those with a nonzero bend.
TEST(ChemDrawPeers, CurvedArrowsAndLonePairs)
{
    PEER_FILES_OR_SKIP(files);
    // A missing or unreadable file yields an empty drawing, so both counts below fail at zero
    // instead of the test stopping.
    const Document template6 =
        readFile(files, "chemdraw-samples/rdkit/chemdraw_template6.cdxml").value_or(Document());
    EXPECT_EQ(std::count_if(template6.arrows.begin(), template6.arrows.end(),
                            [](const Arrow& a) { return a.bend != 0; }),
              10);
    // Lone pairs are summed over all atoms, so one atom with two would also give a different
    // total.
    int lonePairs = 0;
    for (const Atom& atom : template6.atoms)
        lonePairs += atom.lonePairs;
    EXPECT_EQ(lonePairs, 1);
}

// The binary and XML forms of one drawing must give the same molecules.
TEST(ChemDrawPeers, NearPairOfCdxAndCdxml)
{
    PEER_FILES_OR_SKIP(files);
    std::multiset<std::string> molecules[2];
    int i = 0;
    for (const char* name :
         {"chemdraw-samples/rdkit/ring-stereo1.cdx", "chemdraw-samples/rdkit/ring-stereo1.cdxml"}) {
        const Result<Document> doc = readFile(files, name);
        ASSERT_TRUE(doc) << name;
        // SMILES are kept as toSmiles writes them, not canonicalised, so both readers must yield
        // the same text, atom order included.
        for (const Document& piece : chem::moleculeDrawings(*doc))
            molecules[i].insert(chem::toSmiles(piece).value());
        ++i;
    }
    // Index 0 holds the CDX file's molecules, index 1 the CDXML file's, in loop order.
    EXPECT_EQ(molecules[0], molecules[1]);
    // The smallest SMILES of the CDXML drawing must carry an '@', so ring stereo is kept and not
    // only equal in both forms.
    EXPECT_NE(molecules[1].begin()->find('@'), std::string::npos);
}

// Labels are the non-empty atom labels in atom order; for some files the whole drawing's SMILES is
// checked too.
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
        // TES is no label of the table: its group is drawn with its atoms.
        {"chemdraw-more/rdkit/protecting-groups2.cdxml", nullptr, {}},
    };
    for (const auto& c : expected) {
        const Result<Document> doc = readFile(files, c.file);
        ASSERT_TRUE(doc) << c.file;
        // Compared as a vector, so order and repeats count: three "Et" atoms must give three
        // entries.
        std::vector<QString> labels;
        for (const Atom& atom : doc->atoms)
            if (!atom.label.isEmpty())
                labels.push_back(atom.label);
        EXPECT_EQ(labels, c.labels) << c.file;
        // A null SMILES skips this check for files where only the labels matter.
        if (c.smiles) {
            // The whole drawing is written at once, so separate molecules appear joined by '.', as
            // in "CC.CC[Si](C)(CC)CC".
            EXPECT_EQ(chem::toSmiles(*doc), c.smiles) << c.file;
        }
    }
}
