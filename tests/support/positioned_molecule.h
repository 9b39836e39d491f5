#pragma once

// Toolkit molecules of chemistry tests, placed by hand.

#include <GraphMol/Conformer.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>

#include <memory>
#include <string>
#include <vector>

// Molecule of a SMILES with one conformer holding the given toolkit positions, atom by atom.
inline std::unique_ptr<RDKit::RWMol> withPositions(const std::string& smiles,
                                                   const std::vector<RDGeom::Point3D>& points)
{
    std::unique_ptr<RDKit::RWMol> mol(RDKit::SmilesToMol(smiles));
    auto* conf = new RDKit::Conformer(mol->getNumAtoms());
    for (unsigned i = 0; i < points.size(); ++i)
        conf->setAtomPos(i, points[i]);
    mol->addConformer(conf, true);
    return mol;
}
