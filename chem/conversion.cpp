#include "chem/conversion.h"

#include "chem/abbreviations.h"
#include "chem/elements.h"
#include "chem/projections.h"

#include <GraphMol/Conformer.h>
#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/FileParsers/MolFileStereochem.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>

#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

constexpr double pointsPerUnit = 9.6;
constexpr double meanBond = 14.4;

// Points per toolkit unit that make the mean bond of the conformer 14.4; 9.6 when the bonds have no length.
double normalisingScale(const RDKit::ROMol& mol, const RDKit::Conformer& conf)
{
    double total = 0;
    for (const RDKit::Bond* bond : mol.bonds())
        total += (conf.getAtomPos(bond->getBeginAtomIdx()) - conf.getAtomPos(bond->getEndAtomIdx())).length();
    const unsigned count = mol.getNumBonds();
    return count != 0 && total > 1e-6 ? meanBond * count / total : pointsPerUnit;
}

// Label of a pseudo atom: its alias, else its R-group number as "R<n>", else nothing.
QString pseudoLabel(const RDKit::Atom& atom)
{
    std::string alias;
    if (atom.getPropIfPresent("molFileAlias", alias) && !alias.empty())
        return QString::fromStdString(alias);
    unsigned rgroup = 0;
    if (atom.getPropIfPresent("_MolFileRLabel", rgroup) && rgroup != 0)
        return QStringLiteral("R%1").arg(rgroup);
    return {};
}

BondStereo stereoOfDirection(RDKit::Bond::BondDir dir)
{
    switch (dir) {
    case RDKit::Bond::BEGINWEDGE:
        return BondStereo::Wedge;
    case RDKit::Bond::BEGINDASH:
        return BondStereo::Hash;
    case RDKit::Bond::UNKNOWN:
        return BondStereo::Wavy;
    default:
        return BondStereo::None;
    }
}

// R-group number of a label "R<digits>"; empty for any other label, 0 when the number exceeds 32 bits.
std::optional<std::uint32_t> rgroupNumber(const QString& label)
{
    static const QRegularExpression rlabel(QStringLiteral("\\AR([0-9]+)\\z"));
    const QRegularExpressionMatch match = rlabel.match(label);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const std::uint32_t number = match.captured(1).toUInt(&ok);
    return ok ? number : 0;
}

// Toolkit atom of a drawing atom; label is the drawn label of a pseudo atom.
RDKit::Atom* toolkitAtom(const Atom& atom, const QString& label)
{
    auto* result = new RDKit::Atom(atom.z);
    result->setFormalCharge(atom.charge);
    result->setNumRadicalElectrons(unsigned(std::max(atom.radicals, 0)));
    if (atom.map > 0)
        result->setProp("molAtomMapNumber", atom.map);
    if (atom.z == 0 && !label.isEmpty()) {
        if (const auto rgroup = rgroupNumber(label)) {
            result->setProp("_MolFileRLabel", unsigned(*rgroup));
            result->setIsotope(*rgroup);
        } else {
            result->setProp("molFileAlias", label.toStdString());
        }
    }
    return result;
}

// Bonds drawn only as a picture, with no chemical bond behind them.
bool drawingOnly(const Bond& bond)
{
    return bond.stereo == BondStereo::Interaction || (bond.stereo == BondStereo::Partial && bond.order == 1);
}

RDKit::Bond::BondType toolkitBondType(int order)
{
    switch (order) {
    case 2:
        return RDKit::Bond::DOUBLE;
    case 3:
        return RDKit::Bond::TRIPLE;
    default:
        return RDKit::Bond::SINGLE;
    }
}

} // namespace

Document documentFromMol(RDKit::RWMol& mol, double scale)
{
    try {
        RDKit::MolOps::Kekulize(mol, true, 100);
    } catch (...) {
        // An aromatic system without a Kekulé form keeps its aromatic bonds, drawn as single bonds.
    }
    const RDKit::Conformer& conf = mol.getConformer();
    if (scale == 0)
        scale = normalisingScale(mol, conf);

    Document drawing;
    drawing.atoms.reserve(mol.getNumAtoms());
    for (const RDKit::Atom* source : mol.atoms()) {
        const RDGeom::Point3D& p = conf.getAtomPos(source->getIdx());
        Atom atom;
        atom.pos = QPointF(scale * p.x, -scale * p.y);
        atom.z = source->getAtomicNum();
        atom.charge = source->getFormalCharge();
        if (atom.z == 0)
            atom.label = pseudoLabel(*source);
        source->getPropIfPresent("molAtomMapNumber", atom.map);
        atom.radicals = int(std::min(source->getNumRadicalElectrons(), 2u));
        drawing.atoms.push_back(atom);
    }
    drawing.bonds.reserve(mol.getNumBonds());
    for (const RDKit::Bond* source : mol.bonds()) {
        Bond bond;
        bond.a = int(source->getBeginAtomIdx());
        bond.b = int(source->getEndAtomIdx());
        bond.order = source->getBondType() == RDKit::Bond::DOUBLE   ? 2
                     : source->getBondType() == RDKit::Bond::TRIPLE ? 3
                                                                    : 1;
        bond.stereo = stereoOfDirection(source->getBondDir());
        drawing.bonds.push_back(bond);
    }
    return drawing;
}

void standardLayout2D(RDKit::RWMol& mol)
{
    RDDepict::compute2DCoords(mol, nullptr, true, true, 0, 0, 0, false, false);
    RDKit::WedgeMolBonds(mol, &mol.getConformer());
}

std::unique_ptr<RDKit::RWMol> moleculeFromDocument(const Document& drawing, bool expand)
{
    // The toolkit keeps atomic numbers in eight bits: a larger one would silently become another element.
    for (std::size_t i = 0; i < drawing.atoms.size(); ++i) {
        const int z = drawing.atoms[i].z;
        if (!chem::knownAtomicNumber(z))
            throw std::invalid_argument("atom " + std::to_string(i) + " has atomic number " +
                                        std::to_string(z) + ", which names no element");
    }
    const Document work = chem::projectionsAsWedges(expand ? chem::expanded(drawing) : drawing);
    auto mol = std::make_unique<RDKit::RWMol>();
    auto conf = std::make_unique<RDKit::Conformer>(unsigned(work.atoms.size()));
    const int drawnAtoms = int(drawing.atoms.size());
    for (int i = 0; i < int(work.atoms.size()); ++i) {
        const Atom& atom = work.atoms[i];
        const QString label = i < drawnAtoms ? drawing.atoms[i].label : QString();
        mol->addAtom(toolkitAtom(atom, label), true, true);
        conf->setAtomPos(unsigned(i),
                         RDGeom::Point3D(atom.pos.x() / pointsPerUnit, -atom.pos.y() / pointsPerUnit, 0));
    }
    for (const Bond& bond : work.bonds) {
        // A bond of an atom to itself, or a second bond between two atoms, adds no chemistry.
        if (drawingOnly(bond) || bond.a == bond.b ||
            mol->getBondBetweenAtoms(unsigned(bond.a), unsigned(bond.b)))
            continue;
        mol->addBond(unsigned(bond.a), unsigned(bond.b), toolkitBondType(bond.order));
        RDKit::Bond* added = mol->getBondBetweenAtoms(unsigned(bond.a), unsigned(bond.b));
        switch (bond.stereo) {
        case BondStereo::Wedge:
            added->setBondDir(RDKit::Bond::BEGINWEDGE);
            added->setProp("_MolFileBondStereo", 1u);
            break;
        case BondStereo::Hash:
            added->setBondDir(RDKit::Bond::BEGINDASH);
            added->setProp("_MolFileBondStereo", 6u);
            break;
        case BondStereo::Wavy:
            added->setBondDir(RDKit::Bond::UNKNOWN);
            added->setProp("_MolFileBondStereo", 4u);
            break;
        default:
            break;
        }
    }
    conf->set3D(false);
    mol->addConformer(conf.release(), true);
    return mol;
}

bool prepareMolecule(RDKit::RWMol& mol, bool aromatize)
{
    unsigned ops = RDKit::MolOps::SANITIZE_ALL;
    if (!aromatize)
        ops ^= RDKit::MolOps::SANITIZE_SETAROMATICITY;
    try {
        unsigned failed = 0;
        RDKit::MolOps::sanitizeMol(mol, failed, ops);
    } catch (...) {
        mol.updatePropertyCache(false);
        RDKit::MolOps::fastFindRings(mol);
        return false;
    }
    RDKit::MolOps::assignChiralTypesFromBondDirs(mol, -1, true);
    // The wedges have done their work; left in place they would break double-bond perception and SMILES
    // output. A wavy bond stays marked as unknown stereo, as the MOL reader leaves it.
    for (RDKit::Bond* bond : mol.bonds()) {
        const RDKit::Bond::BondDir dir = bond->getBondDir();
        if (dir == RDKit::Bond::UNKNOWN)
            bond->setProp("_UnknownStereo", 1);
        if (dir == RDKit::Bond::BEGINWEDGE || dir == RDKit::Bond::BEGINDASH || dir == RDKit::Bond::UNKNOWN)
            bond->setBondDir(RDKit::Bond::NONE);
    }
    if (mol.getNumConformers() > 0)
        RDKit::MolOps::detectBondStereochemistry(mol, -1);
    RDKit::MolOps::assignStereochemistry(mol, true, true, false);
    return true;
}
