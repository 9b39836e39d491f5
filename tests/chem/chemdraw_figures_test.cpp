// What the reader keeps of the real ChemDraw files of the shared folder, in four figures: files with
// molecules that lose them all, the toolkit's own molecules found in the drawing, the drawing's molecules
// that are valid chemistry, and drawings that save and read back the same.
#include "chem/cdxml_reader.h"

#include "chem/cdx_codec.h"
#include "chem/cdxml_writer.h"
#include "chem/components.h"
#include "chem/formats.h"
#include "chemdraw_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

// Canonical SMILES of each connected molecule of a drawing, radicals left out when asked.
std::multiset<std::string> molecules(const Document& doc, bool radicals)
{
    std::multiset<std::string> out;
    for (Document piece : chem::moleculeDrawings(doc)) {
        if (!radicals)
            for (Atom& atom : piece.atoms)
                atom.radicals = 0;
        out.insert(canonical(chem::toSmiles(piece).value()));
    }
    return out;
}

// The toolkit's molecules of three atoms or more without a dummy atom, radicals left out: the toolkit gives
// radicals to atoms whose hydrogen count the file fixes, which the file does not draw.
std::multiset<std::string> toolkitMolecules(const QByteArray& cdxml)
{
    std::multiset<std::string> out;
    for (RDKit::RWMol& piece : toolkitPieceMolecules(cdxml)) {
        bool dummy = false;
        for (RDKit::Atom* atom : piece.atoms()) {
            dummy = dummy || atom->getAtomicNum() == 0;
            atom->setNumRadicalElectrons(0);
        }
        if (piece.getNumAtoms() < 3 || dummy)
            continue;
        try {
            RDKit::MolOps::sanitizeMol(piece);
        } catch (...) {
        }
        out.insert(canonical(RDKit::MolToSmiles(piece)));
    }
    return out;
}

std::multiset<std::string> texts(const Document& doc)
{
    std::multiset<std::string> out;
    for (const Text& text : doc.texts)
        out.insert(text.text.toStdString());
    return out;
}

std::multiset<int> arrows(const Document& doc)
{
    std::multiset<int> out;
    for (const Arrow& arrow : doc.arrows)
        out.insert(int(arrow.kind));
    return out;
}

struct Figures {
    int files = 0, refused = 0, withMolecules = 0, lostAll = 0;
    int toolkitMolecules = 0, found = 0;
    int molecules = 0, valid = 0;
    int read = 0, sameAfterSave = 0;
    std::vector<std::string> notes;
};

void measure(const std::vector<PeerFile>& files, Figures& f)
{
    for (const PeerFile& file : files) {
        ++f.files;
        const QByteArray cdxml =
            isCdxml(file) ? file.bytes : chem::cdxToCdxml(file.bytes).value_or(QByteArray());
        const Result<Document> doc = chem::fromChemDraw(file.bytes);
        const bool hasMolecules = cdxml.contains("<n");
        f.withMolecules += hasMolecules;
        if (!doc) {
            ++f.refused;
            f.lostAll += hasMolecules;
            f.notes.push_back(file.name + ": refused: " + doc.reason());
            continue;
        }
        f.lostAll += hasMolecules && doc->atoms.empty();
        const std::multiset<std::string> theirs = toolkitMolecules(cdxml);
        const std::multiset<std::string> ours = molecules(*doc, false);
        std::multiset<std::string> found;
        std::set_intersection(theirs.begin(), theirs.end(), ours.begin(), ours.end(),
                              std::inserter(found, found.begin()));
        f.toolkitMolecules += int(theirs.size());
        f.molecules += int(ours.size());
        f.valid += int(ours.size() - ours.count(""));
        f.found += int(found.size());
        for (const std::string& missing : theirs)
            if (!found.count(missing))
                f.notes.push_back(file.name + ": the toolkit's " + missing + " is not found");
        ++f.read;
        bool same = true;
        for (const auto write : {chem::toCdxml, chem::toCdx}) {
            const Result<QByteArray> bytes = write(*doc);
            const Result<Document> back =
                bytes ? chem::fromChemDraw(*bytes) : Result<Document>(bytes.failure());
            const bool kept = back && molecules(*back, true) == molecules(*doc, true) &&
                              texts(*back) == texts(*doc) && arrows(*back) == arrows(*doc);
            if (!kept)
                f.notes.push_back(file.name + ": changes through " +
                                  (write == chem::toCdx ? "CDX" : "CDXML") +
                                  (back ? "" : ": " + back.reason()));
            same = same && kept;
        }
        f.sameAfterSave += same;
    }
}

} // namespace

TEST(ChemDrawFigures, OverTheRealFiles)
{
    ALL_CHEMDRAW_FILES_OR_SKIP(files);
    Figures f;
    measure(files, f);
    for (const std::string& note : f.notes)
        std::printf("  %s\n", note.c_str());
    std::printf("%d files, %d refused; %d with molecules, %d of them lose all; %d of the toolkit's %d "
                "molecules found; %d of %d molecules valid chemistry; %d of %d read the same after save\n",
                f.files, f.refused, f.withMolecules, f.lostAll, f.found, f.toolkitMolecules, f.valid,
                f.molecules, f.sameAfterSave, f.read);
    EXPECT_LE(f.lostAll * 100, 3 * f.withMolecules);
    EXPECT_GE(f.found * 100, 90 * f.toolkitMolecules);
    EXPECT_GE(f.valid * 100, 95 * f.molecules);
    EXPECT_GE(f.sameAfterSave * 100, 98 * f.read);
}
