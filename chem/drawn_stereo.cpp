#include "chem/drawn_stereo.h"

#include <GraphMol/Chirality.h>
#include <GraphMol/Conformer.h>
#include <GraphMol/FileParsers/MolFileStereochem.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/RingInfo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace chem {

namespace {

// Two bond directions closer than this are one to a reader. Rounding to 0.01 pt turns a bond of a fifth of
// the mean bond, the shortest that decides, by at most a quarter of it, so that two bonds that pass the
// margin keep their order.
const double sinMargin = std::sin(1.0 * M_PI / 180);
constexpr double shortestDecidingBond = 0.2;

double meanBondLength(const RDKit::ROMol& mol, const RDKit::Conformer& conf)
{
    double total = 0;
    for (const RDKit::Bond* bond : mol.bonds())
        total += (conf.getAtomPos(bond->getBeginAtomIdx()) - conf.getAtomPos(bond->getEndAtomIdx())).length();
    return mol.getNumBonds() == 0 ? 0 : total / mol.getNumBonds();
}

// Direction from one atom to another in the plane, and its length.
struct Spoke {
    double x = 0, y = 0, length = 0;
};

Spoke spoke(const RDKit::Conformer& conf, unsigned from, unsigned to)
{
    const RDGeom::Point3D d = conf.getAtomPos(to) - conf.getAtomPos(from);
    Spoke s;
    s.length = std::hypot(d.x, d.y);
    if (s.length > 0) {
        s.x = d.x / s.length;
        s.y = d.y / s.length;
    }
    return s;
}

double sine(const Spoke& a, const Spoke& b)
{
    return a.x * b.y - a.y * b.x;
}

double cosine(const Spoke& a, const Spoke& b)
{
    return a.x * b.x + a.y * b.y;
}

bool isCentre(const RDKit::Atom* atom)
{
    const RDKit::Atom::ChiralType tag = atom->getChiralTag();
    return tag == RDKit::Atom::CHI_TETRAHEDRAL_CW || tag == RDKit::Atom::CHI_TETRAHEDRAL_CCW;
}

bool wedgedFrom(const RDKit::Bond* bond, unsigned atom)
{
    const RDKit::Bond::BondDir dir = bond->getBondDir();
    return bond->getBeginAtomIdx() == atom &&
           (dir == RDKit::Bond::BEGINWEDGE || dir == RDKit::Bond::BEGINDASH);
}

// The configurations that the toolkit reads from the wedges of mol alone, as a reader of the drawing reads
// them: the bond directions of double-bond neighbours are not drawn.
std::vector<RDKit::Atom::ChiralType> configurationsOfWedges(const RDKit::ROMol& mol)
{
    RDKit::RWMol copy(mol);
    for (RDKit::Bond* bond : copy.bonds()) {
        const RDKit::Bond::BondDir dir = bond->getBondDir();
        if (dir != RDKit::Bond::BEGINWEDGE && dir != RDKit::Bond::BEGINDASH && dir != RDKit::Bond::UNKNOWN)
            bond->setBondDir(RDKit::Bond::NONE);
    }
    for (RDKit::Atom* atom : copy.atoms())
        atom->setChiralTag(RDKit::Atom::CHI_UNSPECIFIED);
    std::vector<RDKit::Atom::ChiralType> read;
    try {
        RDKit::MolOps::assignChiralTypesFromBondDirs(copy, -1, true);
    } catch (...) {
        return read;
    }
    read.reserve(copy.getNumAtoms());
    for (const RDKit::Atom* atom : copy.atoms())
        read.push_back(atom->getChiralTag());
    return read;
}

// Whether the wedge of centre stands against two of its other bonds that lie in one direction, or with three
// bonds in opposite directions, where the least move of an atom decides the centre either way; or whether a
// neighbour lies on the centre.
bool wedgeOnDegenerateBonds(const RDKit::ROMol& mol, const RDKit::Conformer& conf, const RDKit::Atom* centre,
                            double shortest)
{
    const unsigned c = centre->getIdx();
    std::vector<Spoke> plain;
    bool wedged = false;
    for (const RDKit::Bond* bond : mol.atomBonds(centre)) {
        const Spoke s = spoke(conf, c, bond->getOtherAtomIdx(c));
        if (s.length < shortest)
            return true;
        if (wedgedFrom(bond, c) && !wedged)
            wedged = true;
        else
            plain.push_back(s);
    }
    const bool threeBonds = centre->getDegree() == 3;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        for (std::size_t j = i + 1; j < plain.size(); ++j) {
            const bool inLine = std::abs(sine(plain[i], plain[j])) < sinMargin;
            if (inLine && (cosine(plain[i], plain[j]) > 0 || threeBonds))
                return true;
        }
    }
    return false;
}

bool centreUndecided(const RDKit::ROMol& mol, const RDKit::Conformer& conf, const RDKit::Atom* centre,
                     double shortest, const std::vector<RDKit::Atom::ChiralType>& read)
{
    const unsigned c = centre->getIdx();
    return c >= read.size() || read[c] != centre->getChiralTag() ||
           wedgeOnDegenerateBonds(mol, conf, centre, shortest);
}

// Whether a double bond with a configuration is drawn against it, or with a neighbour too short or so
// nearly in line with it that rounding could put it on either side.
bool doubleBondUndecided(const RDKit::ROMol& mol, const RDKit::Conformer& conf, const RDKit::Bond* bond,
                         double shortest)
{
    const unsigned begin = bond->getBeginAtomIdx(), end = bond->getEndAtomIdx();
    const Spoke along = spoke(conf, begin, end);
    if (along.length < shortest)
        return true;
    // The side of each neighbour of an end, seen along the bond from begin to end.
    const auto side = [&](unsigned own, unsigned neighbour) {
        return sine(along, spoke(conf, own, neighbour));
    };
    for (const unsigned own : {begin, end}) {
        const unsigned other = own == begin ? end : begin;
        double first = 0;
        for (const RDKit::Atom* neighbour : mol.atomNeighbors(mol.getAtomWithIdx(own))) {
            const unsigned n = neighbour->getIdx();
            if (n == other)
                continue;
            if (spoke(conf, own, n).length < shortest)
                return true;
            const double s = side(own, n);
            if (std::abs(s) < sinMargin || first * s > 0)
                return true;
            first = s;
        }
    }
    const RDKit::INT_VECT& stereoAtoms = bond->getStereoAtoms();
    const auto ownEnd = [&](int atom) {
        return mol.getBondBetweenAtoms(begin, unsigned(atom)) ? begin : end;
    };
    const bool sameSide = side(ownEnd(stereoAtoms[0]), unsigned(stereoAtoms[0])) *
                              side(ownEnd(stereoAtoms[1]), unsigned(stereoAtoms[1])) >
                          0;
    const RDKit::Bond::BondStereo stereo = bond->getStereo();
    return sameSide != (stereo == RDKit::Bond::STEREOZ || stereo == RDKit::Bond::STEREOCIS);
}

bool hasConfiguration(const RDKit::Bond* bond)
{
    return bond->getBondType() == RDKit::Bond::DOUBLE && bond->getStereo() >= RDKit::Bond::STEREOZ &&
           bond->getStereoAtoms().size() == 2;
}

bool hasCentre(const RDKit::ROMol& mol)
{
    for (const RDKit::Atom* atom : mol.atoms()) {
        if (isCentre(atom))
            return true;
    }
    return false;
}

// Undecided centres of mol, by index.
std::vector<unsigned> undecidedCentres(const RDKit::ROMol& mol, const RDKit::Conformer& conf, double shortest)
{
    std::vector<unsigned> undecided;
    if (!hasCentre(mol))
        return undecided;
    const std::vector<RDKit::Atom::ChiralType> read = configurationsOfWedges(mol);
    for (const RDKit::Atom* atom : mol.atoms()) {
        if (isCentre(atom) && centreUndecided(mol, conf, atom, shortest, read))
            undecided.push_back(atom->getIdx());
    }
    return undecided;
}

// Wedges bond from centre as centre's configuration says, its narrow end at centre.
void wedge(RDKit::Bond* bond, unsigned centre, const RDKit::Conformer& conf)
{
    bond->setBondDir(RDKit::DetermineBondWedgeState(bond, centre, &conf));
    if (bond->getBeginAtomIdx() != centre) {
        bond->setEndAtomIdx(bond->getBeginAtomIdx());
        bond->setBeginAtomIdx(centre);
    }
}

} // namespace

int undecidedStereo(const RDKit::ROMol& mol)
{
    if (mol.getNumConformers() == 0)
        return 0;
    const RDKit::Conformer& conf = mol.getConformer();
    const double shortest = shortestDecidingBond * meanBondLength(mol, conf);
    int count = int(undecidedCentres(mol, conf, shortest).size());
    for (const RDKit::Bond* bond : mol.bonds())
        count += hasConfiguration(bond) && doubleBondUndecided(mol, conf, bond, shortest);
    return count;
}

void rewedgeUndecidedCentres(RDKit::ROMol& mol)
{
    if (mol.getNumConformers() == 0)
        return;
    const RDKit::Conformer& conf = mol.getConformer();
    const double shortest = shortestDecidingBond * meanBondLength(mol, conf);
    for (const unsigned c : undecidedCentres(mol, conf, shortest)) {
        const RDKit::Atom* centre = mol.getAtomWithIdx(c);
        std::vector<RDKit::Bond*> wedged, free;
        for (RDKit::Bond* bond : mol.atomBonds(centre)) {
            const RDKit::Bond::BondDir dir = bond->getBondDir();
            if (wedgedFrom(bond, c))
                wedged.push_back(bond);
            else if (bond->getBondType() == RDKit::Bond::SINGLE && dir != RDKit::Bond::BEGINWEDGE &&
                     dir != RDKit::Bond::BEGINDASH && dir != RDKit::Bond::UNKNOWN)
                free.push_back(bond);
        }
        // A wedge whose wide end is no stereocentre reads the same to every reader.
        std::stable_partition(free.begin(), free.end(), [c](const RDKit::Bond* bond) {
            return !isCentre(bond->getOtherAtom(bond->getOwningMol().getAtomWithIdx(c)));
        });
        std::vector<RDKit::Bond::BondDir> kept;
        for (RDKit::Bond* bond : wedged) {
            kept.push_back(bond->getBondDir());
            bond->setBondDir(RDKit::Bond::NONE);
        }
        bool decided = false;
        for (RDKit::Bond* bond : free) {
            const RDKit::Bond::BondDir before = bond->getBondDir();
            const unsigned beginBefore = bond->getBeginAtomIdx(), endBefore = bond->getEndAtomIdx();
            wedge(bond, c, conf);
            const std::vector<RDKit::Atom::ChiralType> read = configurationsOfWedges(mol);
            if (!centreUndecided(mol, conf, centre, shortest, read)) {
                decided = true;
                break;
            }
            bond->setBondDir(before);
            bond->setBeginAtomIdx(beginBefore);
            bond->setEndAtomIdx(endBefore);
        }
        if (!decided) {
            for (std::size_t i = 0; i < wedged.size(); ++i)
                wedged[i]->setBondDir(kept[i]);
        }
    }
}

void markOpenDoubleBonds(RDKit::RWMol& mol)
{
    // The toolkit's own finder passes over ring bonds, which rings of 8 or more atoms let carry E/Z.
    RDKit::MolOps::findPotentialStereoBonds(mol, false);
    const RDKit::RingInfo& rings = *mol.getRingInfo();
    const auto openInLargeRing = [&rings](const RDKit::Bond* bond) {
        return rings.isInitialized() && bond->getBondType() == RDKit::Bond::DOUBLE &&
               bond->getStereo() == RDKit::Bond::STEREONONE && rings.numBondRings(bond->getIdx()) > 0 &&
               rings.minBondRingSize(bond->getIdx()) >= 8;
    };
    bool anyOpen = false;
    for (const RDKit::Bond* bond : mol.bonds())
        anyOpen = anyOpen || openInLargeRing(bond);
    if (anyOpen) {
        for (const RDKit::Chirality::StereoInfo& info : RDKit::Chirality::findPotentialStereo(mol)) {
            RDKit::Bond* bond = info.type == RDKit::Chirality::StereoType::Bond_Double
                                    ? mol.getBondWithIdx(info.centeredOn)
                                    : nullptr;
            if (bond && openInLargeRing(bond))
                bond->setStereo(RDKit::Bond::STEREOANY);
        }
    }
    RDKit::addWavyBondsForStereoAny(mol);
    // What no neighbour could take: the double bond itself, drawn crossed.
    for (RDKit::Bond* bond : mol.bonds()) {
        if (bond->getBondType() == RDKit::Bond::DOUBLE && bond->getStereo() == RDKit::Bond::STEREOANY)
            bond->setBondDir(RDKit::Bond::EITHERDOUBLE);
    }
}

} // namespace chem
