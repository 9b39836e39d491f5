// The ChemDraw files of other toolkits' test suites, read from the shared folder.
#include "chem/cdxml_reader.h"

#include "chem/formats.h"
#include "chemdraw_support.h"

#include <set>
#include <string>

TEST(ChemDrawPeers, MoleculesAreTheToolkits)
{
    PEER_FILES_OR_SKIP(files);
    // A flat cage whose atoms of four bonds look like Fischer projections, which SMILES reads as stereo
    // centres.
    const std::set<std::string> projections{"chemdraw-more/rdkit/quilt.cdxml"};
    for (const PeerFile& file : files) {
        if (!isCdxml(file) || projections.count(file.name))
            continue;
        const std::optional<Document> doc = chem::fromChemDraw(file.bytes);
        const std::multiset<std::string> theirs = toolkitPieces(file.bytes);
        std::multiset<std::string> ours;
        if (doc)
            for (const Document& piece : pieces(*doc))
                ours.insert(canonical(chem::toSmiles(piece)));
        std::multiset<std::string> plain;
        for (const std::string& s : ours)
            if (s.find('*') == std::string::npos)
                plain.insert(s);
        if (!std::includes(theirs.begin(), theirs.end(), plain.begin(), plain.end())) {
            std::string o, t;
            for (auto& s : ours)
                o += s + " ";
            for (auto& s : theirs)
                t += s + " ";
            ADD_FAILURE() << file.name << "\n ours   " << o << "\n theirs " << t;
        }
    }
}
