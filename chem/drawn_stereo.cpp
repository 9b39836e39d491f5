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

// What the rounding of the written formats can do to a drawing of a layout whose mean bond is 14.4 pt: move
// each point by up to half of 0.01 pt in each coordinate. A bond shorter than a fifth of the mean bond
// decides nothing; two bond directions are in line where rounding could turn them past each other, with room
// to spare, or within the least angle given.
struct Tolerance {
    double mean = 0;
    double shortest = 0;
    // The most that rounding moves one end of a bond against the other, in layout units.
    double play = 0;

    explicit Tolerance(const RDKit::ROMol& mol, const RDKit::Conformer& conf)
        : mean(meanBondLength(mol, conf)), shortest(0.2 * mean), play(2 * 0.005 * M_SQRT2 / 14.4 * mean)
    {
    }

    bool inLine(double sine, const Spoke& a, const Spoke& b, double leastDegrees) const
    {
        const double margin = std::max(leastDegrees * M_PI / 180, 2 * (play / a.length + play / b.length));
        return std::abs(sine) < margin;
    }
};

// The least angle between two bonds of a centre that keeps them apart.
constexpr double centreDegrees = 0.1;
// The least angle of a double bond's neighbour off its line: the toolkit reads a neighbour within about 2.3
// degrees of it as in line, and the double bond as of no configuration.
constexpr double doubleBondDegrees = 3;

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
                            const Tolerance& tolerance)
{
    const unsigned c = centre->getIdx();
    std::vector<Spoke> plain;
    bool wedged = false;
    for (const RDKit::Bond* bond : mol.atomBonds(centre)) {
        const Spoke s = spoke(conf, c, bond->getOtherAtomIdx(c));
        if (s.length < tolerance.shortest)
            return true;
        if (wedgedFrom(bond, c) && !wedged)
            wedged = true;
        else
            plain.push_back(s);
    }
    const bool threeBonds = centre->getDegree() == 3;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        for (std::size_t j = i + 1; j < plain.size(); ++j) {
            const bool inLine = tolerance.inLine(sine(plain[i], plain[j]), plain[i], plain[j], centreDegrees);
            if (inLine && (cosine(plain[i], plain[j]) > 0 || threeBonds))
                return true;
        }
    }
    return false;
}

bool centreUndecided(const RDKit::ROMol& mol, const RDKit::Conformer& conf, const RDKit::Atom* centre,
                     const Tolerance& tolerance, const std::vector<RDKit::Atom::ChiralType>& read)
{
    const unsigned c = centre->getIdx();
    return c >= read.size() || read[c] != centre->getChiralTag() ||
           wedgeOnDegenerateBonds(mol, conf, centre, tolerance);
}

// Whether a double bond with a configuration is drawn against it, or with a neighbour too short or so
// nearly in line with it that rounding could put it on either side.
bool doubleBondUndecided(const RDKit::ROMol& mol, const RDKit::Conformer& conf, const RDKit::Bond* bond,
                         const Tolerance& tolerance)
{
    const unsigned begin = bond->getBeginAtomIdx(), end = bond->getEndAtomIdx();
    const Spoke along = spoke(conf, begin, end);
    if (along.length < tolerance.shortest)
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
            const Spoke out = spoke(conf, own, n);
            if (out.length < tolerance.shortest)
                return true;
            const double s = side(own, n);
            if (tolerance.inLine(s, along, out, doubleBondDegrees) || first * s > 0)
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
std::vector<unsigned> undecidedCentres(const RDKit::ROMol& mol, const RDKit::Conformer& conf,
                                       const Tolerance& tolerance)
{
    std::vector<unsigned> undecided;
    if (!hasCentre(mol))
        return undecided;
    const std::vector<RDKit::Atom::ChiralType> read = configurationsOfWedges(mol);
    for (const RDKit::Atom* atom : mol.atoms()) {
        if (isCentre(atom) && centreUndecided(mol, conf, atom, tolerance, read))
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

int undecidedDoubleBonds(const RDKit::ROMol& mol, const RDKit::Conformer& conf, const Tolerance& tolerance)
{
    int count = 0;
    for (const RDKit::Bond* bond : mol.bonds())
        count += hasConfiguration(bond) && doubleBondUndecided(mol, conf, bond, tolerance);
    return count;
}

// p mirrored in the line through a and b.
RDGeom::Point3D mirrored(const RDGeom::Point3D& p, const RDGeom::Point3D& a, const RDGeom::Point3D& b)
{
    RDGeom::Point3D along = b - a;
    along.z = 0;
    along.normalize();
    const RDGeom::Point3D to = p - a;
    const double t = to.x * along.x + to.y * along.y;
    return RDGeom::Point3D(2 * (a.x + t * along.x) - p.x, 2 * (a.y + t * along.y) - p.y, p.z);
}

// Whether every bond of the moved atoms keeps within half a mean bond of the mean, and no moved atom comes
// within the shortest deciding bond of another atom.
bool movesKeepTheDrawing(const RDKit::ROMol& mol, const RDKit::Conformer& conf,
                         const std::vector<unsigned>& moved, const Tolerance& tolerance)
{
    const double mean = tolerance.mean;
    for (const unsigned m : moved) {
        const RDGeom::Point3D& p = conf.getAtomPos(m);
        for (const RDKit::Atom* neighbour : mol.atomNeighbors(mol.getAtomWithIdx(m))) {
            const double length = (conf.getAtomPos(neighbour->getIdx()) - p).length();
            if (std::abs(length - mean) > 0.5 * mean)
                return false;
        }
        for (unsigned other = 0; other < mol.getNumAtoms(); ++other) {
            if (other != m && (conf.getAtomPos(other) - p).length() < tolerance.shortest)
                return false;
        }
    }
    return true;
}

} // namespace

int undecidedStereo(const RDKit::ROMol& mol)
{
    if (mol.getNumConformers() == 0)
        return 0;
    const RDKit::Conformer& conf = mol.getConformer();
    const Tolerance tolerance(mol, conf);
    return int(undecidedCentres(mol, conf, tolerance).size()) + undecidedDoubleBonds(mol, conf, tolerance);
}

void mirrorMisdrawnDoubleBondEnds(RDKit::ROMol& mol)
{
    if (mol.getNumConformers() == 0)
        return;
    RDKit::Conformer& conf = mol.getConformer();
    const Tolerance tolerance(mol, conf);
    int undecided = undecidedDoubleBonds(mol, conf, tolerance);
    for (const RDKit::Bond* bond : mol.bonds()) {
        if (undecided == 0)
            return;
        if (!hasConfiguration(bond) || !doubleBondUndecided(mol, conf, bond, tolerance))
            continue;
        const unsigned begin = bond->getBeginAtomIdx(), end = bond->getEndAtomIdx();
        for (const unsigned own : {end, begin}) {
            std::vector<unsigned> moved;
            std::vector<RDGeom::Point3D> before;
            for (const RDKit::Atom* neighbour : mol.atomNeighbors(mol.getAtomWithIdx(own))) {
                const unsigned n = neighbour->getIdx();
                if (n == begin || n == end)
                    continue;
                moved.push_back(n);
                before.push_back(conf.getAtomPos(n));
                conf.setAtomPos(n, mirrored(before.back(), conf.getAtomPos(begin), conf.getAtomPos(end)));
            }
            const int now = undecidedDoubleBonds(mol, conf, tolerance);
            if (now < undecided && movesKeepTheDrawing(mol, conf, moved, tolerance)) {
                undecided = now;
                break;
            }
            for (std::size_t i = 0; i < moved.size(); ++i)
                conf.setAtomPos(moved[i], before[i]);
        }
    }
}

void rewedgeUndecidedCentres(RDKit::ROMol& mol)
{
    if (mol.getNumConformers() == 0)
        return;
    const RDKit::Conformer& conf = mol.getConformer();
    const Tolerance tolerance(mol, conf);
    for (const unsigned c : undecidedCentres(mol, conf, tolerance)) {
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
            if (!centreUndecided(mol, conf, centre, tolerance, read)) {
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
