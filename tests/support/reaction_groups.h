#pragma once

// Molecules of reaction groups as drawings and as canonical SMILES, for the reaction tests.

#include "chem/formats.h"
#include "support/drawings.h"

#include <GraphMol/ChemReactions/Reaction.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesWrite.h>

#include <exception>
#include <string>
#include <vector>

// Drawings of the SMILES, each laid out on its own.
inline std::vector<Document> molecules(const std::vector<std::string>& smiles)
{
    std::vector<Document> out;
    for (const std::string& s : smiles)
        out.push_back(smilesDrawing(s));
    return out;
}

// The engine's canonical SMILES of each drawing.
inline std::vector<std::string> smilesOf(const std::vector<Document>& group)
{
    std::vector<std::string> out;
    for (const Document& d : group)
        out.push_back(chem::toSmiles(d).value());
    return out;
}

// Canonical SMILES of the molecules RDKit read from an RXN text, each sanitised with its stereo; a molecule
// that does not sanitise gives the reason instead.
inline std::vector<std::string> templateSmiles(const RDKit::MOL_SPTR_VECT& templates)
{
    std::vector<std::string> out;
    for (const auto& t : templates) {
        RDKit::RWMol mol(*t);
        try {
            RDKit::MolOps::sanitizeMol(mol);
        } catch (const std::exception& e) {
            out.push_back(std::string("unsanitisable: ") + e.what());
            continue;
        }
        RDKit::MolOps::assignStereochemistry(mol, true, true);
        out.push_back(RDKit::MolToSmiles(mol));
    }
    return out;
}
