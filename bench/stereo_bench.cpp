// Whether every output of a drawing made from SMILES reads back with the molecule's stereo, over a file of
// molecules (one SMILES per line, the rest of the line a name), and the time the drawings take:
//     vorlane_stereo_bench [molecules.smi] [repeats] [--time]
// (--time: the time alone, for an instruction count under callgrind)
// For each molecule the toolkit's canonical SMILES is the reference; the drawing's own SMILES, its MOL block
// read by the toolkit and by the engine, its CDXML and CDX read by the engine, and its InChI are held
// against it, isotopes aside, which drawings do not carry. A difference in stereo alone is counted apart from
// any other.
#include "chem/cdxml_reader.h"
#include "chem/cdxml_writer.h"
#include "chem/conversion.h"
#include "chem/formats.h"
#include "chem/inchi_bridge.h"

#include <GraphMol/FileParsers/FileParsers.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Output {
    const char* name;
    // The canonical SMILES (or InChI) that the output of drawing reads back as; empty when it does not.
    std::function<std::string(const Document& drawing)> readBack;
    int stereoChanged = 0;
    int otherwise = 0;
};

std::string smilesOf(const Result<Document>& drawing)
{
    return drawing ? chem::toSmiles(*drawing).value_or(std::string()) : std::string();
}

std::string toolkitSmiles(const std::string& molBlock)
{
    try {
        const std::unique_ptr<RDKit::RWMol> mol(RDKit::MolBlockToMol(molBlock));
        return mol ? canonicalSmiles(*mol) : std::string();
    } catch (...) {
        return {};
    }
}

// The SMILES without its stereo marks, to tell a change of stereo from any other.
std::string withoutStereo(const std::string& smiles)
{
    try {
        std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(smiles));
        return mol ? RDKit::MolToSmiles(*mol, false) : std::string();
    } catch (...) {
        return {};
    }
}

std::string inchiWithoutStereo(std::string inchi)
{
    for (const char* layer : {"/b", "/t", "/m", "/s"}) {
        for (std::size_t at = inchi.find(layer); at != std::string::npos; at = inchi.find(layer)) {
            const std::size_t end = inchi.find('/', at + 1);
            inchi.erase(at, end == std::string::npos ? std::string::npos : end - at);
        }
    }
    return inchi;
}

} // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : VORLANE_SHARED_DIR "/data/drugs-1000.smi";
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const bool timeOnly = argc > 3 && std::string(argv[3]) == "--time";
    std::ifstream in(path);
    std::vector<std::string> smiles;
    for (std::string line; std::getline(in, line);) {
        line = line.substr(0, line.find_first_of(" \t"));
        if (!line.empty())
            smiles.push_back(line);
    }
    if (smiles.empty()) {
        std::fprintf(stderr, "no molecules in %s\n", path);
        return 1;
    }

    std::array<Output, 5> outputs{{
        {"SMILES", [](const Document& d) { return chem::toSmiles(d).value_or(std::string()); }},
        {"MOL, toolkit reader",
         [](const Document& d) { return toolkitSmiles(chem::toMolBlock(d, false).value_or(std::string())); }},
        {"MOL, engine reader",
         [](const Document& d) {
             return smilesOf(chem::fromMolBlock(chem::toMolBlock(d, false).value_or(std::string())));
         }},
        {"CDXML",
         [](const Document& d) {
             return smilesOf(chem::fromChemDraw(chem::toCdxml(d).value_or(QByteArray())));
         }},
        {"CDX",
         [](const Document& d) {
             return smilesOf(chem::fromChemDraw(chem::toCdx(d).value_or(QByteArray())));
         }},
    }};
    int inchiStereo = 0, inchiOtherwise = 0, unread = 0;
    for (const std::string& text : timeOnly ? std::vector<std::string>() : smiles) {
        std::unique_ptr<RDKit::RWMol> mol;
        try {
            mol.reset(RDKit::SmilesToMol(text));
        } catch (...) {
        }
        const Result<Document> drawing = chem::fromSmiles(text);
        if (!mol || !drawing) {
            ++unread;
            continue;
        }
        // Drawings carry no isotopes.
        for (RDKit::Atom* atom : mol->atoms())
            atom->setIsotope(0);
        const std::string reference = canonicalSmiles(*mol);
        for (Output& output : outputs) {
            const std::string back = output.readBack(*drawing);
            if (back == reference)
                continue;
            const bool stereoOnly = withoutStereo(back) == withoutStereo(reference);
            ++(stereoOnly ? output.stereoChanged : output.otherwise);
            std::printf("%-20s %s: %s\n", output.name, stereoOnly ? "stereo" : "other", text.c_str());
            if (stereoOnly)
                std::printf("%20s   want %s\n%20s   got  %s\n", "", reference.c_str(), "", back.c_str());
        }
        const std::string inchi = chem::toInchi(*drawing).value_or(std::string());
        const std::string wanted = chem::molToInchi(*mol);
        if (inchi != wanted) {
            const bool stereoOnly = inchiWithoutStereo(inchi) == inchiWithoutStereo(wanted);
            ++(stereoOnly ? inchiStereo : inchiOtherwise);
            std::printf("%-20s %s: %s\n", "InChI", stereoOnly ? "stereo" : "other", text.c_str());
        }
    }

    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < repeats; ++r)
        for (const std::string& text : smiles)
            (void)chem::fromSmiles(text);
    const double seconds = timer.nsecsElapsed() / 1e9;

    std::printf("\n%zu molecules, %d not read\n", smiles.size(), unread);
    std::printf("%-20s %8s %8s\n", "output", "stereo", "other");
    for (const Output& output : outputs)
        std::printf("%-20s %8d %8d\n", output.name, output.stereoChanged, output.otherwise);
    std::printf("%-20s %8d %8d\n", "InChI", inchiStereo, inchiOtherwise);
    std::printf("from_smiles: %.1f molecules/s (%.3f ms each, %d repeats)\n",
                double(smiles.size()) * repeats / seconds, seconds * 1e3 / (double(smiles.size()) * repeats),
                repeats);
    return 0;
}
