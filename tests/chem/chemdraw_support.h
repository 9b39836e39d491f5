#pragma once

// Helpers of the ChemDraw tests: the peer files of the shared folder and the toolkit's own reading of a file.

#include "chem/components.h"
#include "document/document.h"
#include "support/shared_data.h"

#include <GraphMol/FileParsers/CDXMLParser.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct PeerFile {
    std::string name; // path below ref/
    QByteArray bytes;
};

// Every .cdxml and .cdx file of the given folders under ref/, sorted by path (below ref/); nullopt when a
// folder is missing.
inline std::optional<std::vector<PeerFile>> chemDrawFiles(std::initializer_list<const char*> folders)
{
    std::vector<std::filesystem::path> roots;
    for (const char* folder : folders) {
        const auto root = sharedPath(std::string("ref/") + folder);
        if (!root)
            return std::nullopt;
        roots.push_back(*root);
    }
    std::vector<PeerFile> files;
    for (const std::filesystem::path& root : roots) {
        for (const std::filesystem::directory_entry& entry :
             std::filesystem::recursive_directory_iterator(root)) {
            std::string suffix = entry.path().extension().string();
            std::transform(suffix.begin(), suffix.end(), suffix.begin(), ::tolower);
            if (!entry.is_regular_file() || (suffix != ".cdxml" && suffix != ".cdx"))
                continue;
            QFile file(QString::fromStdString(entry.path().string()));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << entry.path();
            files.push_back(
                {std::filesystem::relative(entry.path(), root.parent_path()).string(), file.readAll()});
        }
    }
    std::sort(files.begin(), files.end(),
              [](const PeerFile& a, const PeerFile& b) { return a.name < b.name; });
    return files;
}

// The files of the folders under ref/ as `name`, which must be count; the test skips, saying it needs the
// folders (named in `needs`), when one is missing.
#define CHEMDRAW_FILES_OR_SKIP(name, count, needs, ...)                                                      \
    const auto name##Loaded = chemDrawFiles({__VA_ARGS__});                                                  \
    if (!name##Loaded)                                                                                       \
        GTEST_SKIP() << "needs ../shared/ref/" needs " beside the clone";                                    \
    ASSERT_EQ(name##Loaded->size(), std::size_t(count)) << "the folders hold " #count " ChemDraw files";     \
    const std::vector<PeerFile>& name = *name##Loaded

// Every .cdxml and .cdx file of both peer folders, sorted by path.
#define PEER_FILES_OR_SKIP(name)                                                                             \
    CHEMDRAW_FILES_OR_SKIP(name, 172, "chemdraw-samples and chemdraw-more", "chemdraw-samples",              \
                           "chemdraw-more")
// Every .cdxml and .cdx file of the peer folders and the extra one, sorted by path.
#define ALL_CHEMDRAW_FILES_OR_SKIP(name)                                                                     \
    CHEMDRAW_FILES_OR_SKIP(name, 310, "chemdraw-samples, chemdraw-more and chemdraw-extra",                  \
                           "chemdraw-samples", "chemdraw-more", "chemdraw-extra")

inline bool isCdxml(const PeerFile& file)
{
    return file.name.size() > 6 && file.name.compare(file.name.size() - 6, 6, ".cdxml") == 0;
}

// SMILES written again from its own parse, which settles ties that depend on atom order.
inline std::string canonical(const std::string& smiles)
{
    std::unique_ptr<RDKit::RWMol> mol;
    try {
        mol.reset(RDKit::SmilesToMol(smiles));
    } catch (...) {
    }
    return mol ? RDKit::MolToSmiles(*mol) : smiles;
}

// Every connected piece of the toolkit's molecules, as a drawing holds them: without isotopes, hydrogen
// counts or more than two radicals, with bonds of order 1 to 3 or aromatic.
inline std::vector<RDKit::RWMol> toolkitPieceMolecules(const QByteArray& cdxml)
{
    std::vector<RDKit::RWMol> out;
    std::vector<std::unique_ptr<RDKit::RWMol>> mols;
    try {
        // The toolkit passes over fragments inside groups.
        const std::string ungrouped = QString::fromUtf8(cdxml)
                                          .remove(QRegularExpression(QStringLiteral("</?group\\b[^>]*>")))
                                          .toStdString();
        mols = RDKit::CDXMLToMols(ungrouped, true, true);
    } catch (...) {
        return out;
    }
    for (const auto& mol : mols) {
        if (!mol || mol->getNumAtoms() == 0 || mol->getNumConformers() == 0)
            continue;
        for (const auto& frag : RDKit::MolOps::getMolFrags(*mol, false)) {
            RDKit::RWMol piece(*frag);
            for (RDKit::Atom* atom : piece.atoms()) {
                atom->setIsotope(0);
                if (!atom->getIsAromatic()) {
                    atom->setNumExplicitHs(0);
                    atom->setNoImplicit(false);
                }
                atom->setNumRadicalElectrons(std::min(atom->getNumRadicalElectrons(), 2u));
            }
            for (RDKit::Bond* bond : piece.bonds()) {
                const RDKit::Bond::BondType type = bond->getBondType();
                if (type != RDKit::Bond::DOUBLE && type != RDKit::Bond::TRIPLE &&
                    type != RDKit::Bond::AROMATIC)
                    bond->setBondType(RDKit::Bond::SINGLE);
            }
            out.push_back(std::move(piece));
        }
    }
    return out;
}
