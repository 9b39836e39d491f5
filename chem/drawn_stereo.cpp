#include "chem/drawn_stereo.h"

#include <GraphMol/Chirality.h>
#include <GraphMol/Conformer.h>
#include <GraphMol/FileParsers/MolFileStereochem.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/RingInfo.h>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <optional>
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

// Whether the ring neighbours prev and next of a double bond's ends (prev beside own) lie on one side as
// the bond's configuration says: a stated neighbour that is not the ring's own lies on the other side.
bool ringNeighboursCis(const RDKit::ROMol& mol, const RDKit::Bond* bond, unsigned own, unsigned prev,
                       unsigned next)
{
    const RDKit::INT_VECT& stated = bond->getStereoAtoms();
    bool cis = bond->getStereo() == RDKit::Bond::STEREOZ || bond->getStereo() == RDKit::Bond::STEREOCIS;
    for (const int atom : stated) {
        const bool atOwn = mol.getBondBetweenAtoms(own, unsigned(atom)) != nullptr;
        cis = cis != (unsigned(atom) != (atOwn ? prev : next));
    }
    return cis;
}

double signedTurn(const RDGeom::Point3D& from, const RDGeom::Point3D& at, const RDGeom::Point3D& to)
{
    const double ax = at.x - from.x, ay = at.y - from.y, bx = to.x - at.x, by = to.y - at.y;
    return std::atan2(ax * by - ay * bx, ax * bx + ay * by);
}

bool segmentsCross(const RDGeom::Point2D& a, const RDGeom::Point2D& b, const RDGeom::Point2D& c,
                   const RDGeom::Point2D& d)
{
    const auto side = [](const RDGeom::Point2D& p, const RDGeom::Point2D& q, const RDGeom::Point2D& r) {
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

// Positions of a ring's atoms, bonds of length d, from the heading of its first bond and the turn at each
// atom (the turn at atom k between bonds k - 1 and k; the first turn closes the ring).
std::vector<RDGeom::Point2D> ringPath(const RDGeom::Point2D& start, double heading, double d,
                                      const std::vector<double>& turns)
{
    std::vector<RDGeom::Point2D> path{start};
    for (std::size_t k = 0; k + 1 < turns.size(); ++k) {
        heading += k == 0 ? 0 : turns[k];
        path.push_back(path.back() + RDGeom::Point2D(d * std::cos(heading), d * std::sin(heading)));
    }
    return path;
}

// Turns at the atoms of a ring as close to wanted as closes it, a ring of bonds of one length with a total
// turn of one revolution: the least weighted change, by Gauss-Newton steps on the closure. Empty where
// that does not converge.
std::vector<double> closedTurns(std::vector<double> turns, const std::vector<double>& weights)
{
    const std::size_t n = turns.size();
    for (int step = 0; step < 50; ++step) {
        // Residuals: the gap between the last atom's bond end and the first atom, and the total turn.
        double heading = 0, gx = 0, gy = 0, total = -2 * M_PI;
        std::vector<double> headings(n);
        for (std::size_t k = 0; k < n; ++k) {
            heading += k == 0 ? 0 : turns[k];
            headings[k] = heading;
            gx += std::cos(heading);
            gy += std::sin(heading);
            total += turns[k];
        }
        if (std::abs(gx) + std::abs(gy) + std::abs(total) < 1e-10)
            return turns;
        // Rows of the Jacobian: a turn at k moves the ends of bonds k and later.
        std::vector<double> jx(n, 0), jy(n, 0);
        for (std::size_t k = n - 1; k >= 1; --k) {
            jx[k] = (k + 1 < n ? jx[k + 1] : 0) - std::sin(headings[k]);
            jy[k] = (k + 1 < n ? jy[k + 1] : 0) + std::cos(headings[k]);
        }
        Eigen::Matrix3d m = Eigen::Matrix3d::Zero();
        for (std::size_t k = 0; k < n; ++k) {
            const Eigen::Vector3d row(jx[k], jy[k], 1);
            m += row * row.transpose() / weights[k];
        }
        if (std::abs(m.determinant()) < 1e-12)
            return {};
        // The multipliers of the constraints.
        const Eigen::Vector3d lambda = m.partialPivLu().solve(Eigen::Vector3d(-gx, -gy, -total));
        for (std::size_t k = 0; k < n; ++k)
            turns[k] += (jx[k] * lambda[0] + jy[k] * lambda[1] + lambda[2]) / weights[k];
    }
    return {};
}

// The least turn asked of each end of a double bond of a placed ring, at which an end is held where the
// closure would turn it the wrong way, and the least it keeps: twice the 3 degrees under which a neighbour
// reads as in line with the bond.
constexpr double leastEndTurn = 15 * M_PI / 180;
constexpr double leastKeptTurn = 6 * M_PI / 180;
// How closely the closure keeps a turn: that of an atom of no double bond, of a double bond's end, of the
// end turned the other way (so that the drawing shows the configuration plainly), of an end held.
constexpr double freeWeight = 1, endWeight = 4, turnedWeight = 16, heldWeight = 1000;

// Positions for the atoms of ring (in ring order) that draw each of its double bonds with a configuration as
// stated: its ring neighbours on one side for Z, on opposite sides for E, by the sign of the turn at each
// end. The turns as drawn where their signs serve, the end with the smaller turn turned the other way where
// they do not, then the least change that closes the ring; none where that ring crosses itself or puts two
// atoms closer than half a bond.
std::optional<RDGeom::INT_POINT2D_MAP> ringAsStated(const RDKit::ROMol& mol, const RDKit::Conformer& conf,
                                                    std::vector<int> ring)
{
    const std::size_t n = ring.size();
    const auto at = [&](std::size_t k) { return conf.getAtomPos(unsigned(ring[k % n])); };
    std::vector<double> turns(n);
    double total = 0, length = 0;
    for (std::size_t k = 0; k < n; ++k) {
        total += signedTurn(at(k + n - 1), at(k), at(k + 1));
        length += (at(k + 1) - at(k)).length() / double(n);
    }
    // Round the ring to the left.
    if (total < 0)
        std::reverse(ring.begin(), ring.end());
    for (std::size_t k = 0; k < n; ++k)
        turns[k] = signedTurn(at(k + n - 1), at(k), at(k + 1));

    std::vector<double> weights(n, freeWeight);
    std::vector<int> wantedSign(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const RDKit::Bond* bond = mol.getBondBetweenAtoms(unsigned(ring[k]), unsigned(ring[(k + 1) % n]));
        if (!bond || !hasConfiguration(bond))
            continue;
        const std::size_t next = (k + 1) % n;
        if (wantedSign[k] != 0 || wantedSign[next] != 0)
            return std::nullopt;
        const bool cis = ringNeighboursCis(mol, bond, unsigned(ring[k]), unsigned(ring[(k + n - 1) % n]),
                                           unsigned(ring[(k + 2) % n]));
        wantedSign[k] = turns[k] < 0 ? -1 : 1;
        wantedSign[next] = turns[next] < 0 ? -1 : 1;
        for (const std::size_t end : {k, next}) {
            turns[end] = wantedSign[end] * std::max(std::abs(turns[end]), leastEndTurn);
            weights[end] = endWeight;
        }
        if ((wantedSign[k] == wantedSign[next]) != cis) {
            const std::size_t turned = std::abs(turns[k]) < std::abs(turns[next]) ? k : next;
            wantedSign[turned] = -wantedSign[turned];
            turns[turned] = -turns[turned];
            weights[turned] = turnedWeight;
        }
    }
    // What the turned ends took from the revolution, given back evenly by the atoms that turn left.
    double deficit = 2 * M_PI;
    int left = 0;
    for (const double turn : turns) {
        deficit -= turn;
        left += turn > 0;
    }
    for (double& turn : turns)
        turn += turn > 0 ? deficit / std::max(left, 1) : 0;
    // An end that the closure turns the wrong way, or almost straight, is held at the least turn.
    std::vector<double> closed;
    for (std::size_t round = 0; round < n; ++round) {
        closed = closedTurns(turns, weights);
        if (closed.empty())
            return std::nullopt;
        bool held = false;
        for (std::size_t k = 0; k < n; ++k) {
            if (wantedSign[k] != 0 && wantedSign[k] * closed[k] < leastKeptTurn && weights[k] < heldWeight) {
                turns[k] = wantedSign[k] * leastEndTurn;
                weights[k] = heldWeight;
                held = true;
            }
        }
        if (!held)
            break;
    }
    turns = closed;
    for (std::size_t k = 0; k < n; ++k) {
        const bool keptSign = wantedSign[k] == 0 || wantedSign[k] * turns[k] >= leastKeptTurn;
        if (!keptSign || std::abs(turns[k]) > 150 * M_PI / 180)
            return std::nullopt;
    }
    const RDGeom::Point3D first = at(0), second = at(1);
    std::vector<RDGeom::Point2D> path = ringPath(
        RDGeom::Point2D(first.x, first.y), std::atan2(second.y - first.y, second.x - first.x), length, turns);
    // The ring keeps its centre.
    RDGeom::Point2D shift(0, 0);
    for (std::size_t k = 0; k < n; ++k)
        shift += RDGeom::Point2D(at(k).x, at(k).y) - path[k];
    shift /= double(n);
    for (RDGeom::Point2D& p : path)
        p += shift;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue;
            if ((path[i] - path[j]).length() < 0.5 * length ||
                segmentsCross(path[i], path[i + 1], path[j], path[(j + 1) % n]))
                return std::nullopt;
        }
    }
    RDGeom::INT_POINT2D_MAP placed;
    for (std::size_t k = 0; k < n; ++k)
        placed[ring[k]] = path[k];
    return placed;
}

// The ring moved rigidly onto the atoms it shares with the rings placed before: a spiro atom, or the two
// atoms of a bond of a fused ring, turned over where that keeps it clear of them. None where it shares more,
// or where it comes within half a bond of a placed atom or crosses a bond between placed atoms.
std::optional<RDGeom::INT_POINT2D_MAP> fittedToPlaced(const RDKit::ROMol& mol,
                                                      const RDGeom::INT_POINT2D_MAP& ring,
                                                      const RDGeom::INT_POINT2D_MAP& placed,
                                                      double bondLength)
{
    std::vector<int> shared;
    for (const auto& entry : ring) {
        if (placed.count(entry.first) > 0)
            shared.push_back(entry.first);
    }
    if (shared.empty())
        return ring;
    if (shared.size() > 2 ||
        (shared.size() == 2 && !mol.getBondBetweenAtoms(unsigned(shared[0]), unsigned(shared[1]))))
        return std::nullopt;
    const auto clear = [&](const RDGeom::INT_POINT2D_MAP& moved) {
        for (const auto& [atom, at] : moved) {
            for (const auto& [other, there] : placed) {
                if (moved.count(other) == 0 && (at - there).length() < 0.5 * bondLength)
                    return false;
            }
        }
        std::vector<std::pair<RDGeom::Point2D, RDGeom::Point2D>> movedBonds, placedBonds;
        for (const RDKit::Bond* bond : mol.bonds()) {
            const int a = int(bond->getBeginAtomIdx()), b = int(bond->getEndAtomIdx());
            if (moved.count(a) > 0 && moved.count(b) > 0)
                movedBonds.emplace_back(moved.at(a), moved.at(b));
            else if (placed.count(a) > 0 && placed.count(b) > 0)
                placedBonds.emplace_back(placed.at(a), placed.at(b));
        }
        for (const auto& [a, b] : movedBonds) {
            for (const auto& [c, d] : placedBonds) {
                if (segmentsCross(a, b, c, d))
                    return false;
            }
        }
        return true;
    };
    const RDGeom::Point2D from = ring.at(shared[0]), to = placed.at(shared[0]);
    const RDGeom::Point2D fromAxis = shared.size() == 2 ? ring.at(shared[1]) - from : RDGeom::Point2D(1, 0);
    const RDGeom::Point2D toAxis = shared.size() == 2 ? placed.at(shared[1]) - to : RDGeom::Point2D(1, 0);
    const double axis = std::atan2(fromAxis.y, fromAxis.x), heading = std::atan2(toAxis.y, toAxis.x);
    for (const bool turnedOver : {false, true}) {
        RDGeom::INT_POINT2D_MAP moved;
        for (const auto& [atom, at] : ring) {
            // In the frame of the shared bond: along it, and across it (turned over, mirrored in it).
            const RDGeom::Point2D d = at - from;
            const double along = d.x * std::cos(axis) + d.y * std::sin(axis);
            const double across = (turnedOver ? -1 : 1) * (d.y * std::cos(axis) - d.x * std::sin(axis));
            moved[atom] = placed.count(atom) > 0
                              ? placed.at(atom)
                              : to + RDGeom::Point2D(along * std::cos(heading) - across * std::sin(heading),
                                                     along * std::sin(heading) + across * std::cos(heading));
        }
        if (clear(moved))
            return moved;
        if (shared.size() == 1)
            break;
    }
    return std::nullopt;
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

int openUndecidedDoubleBonds(RDKit::ROMol& mol)
{
    if (mol.getNumConformers() == 0)
        return 0;
    const RDKit::Conformer& conf = mol.getConformer();
    const Tolerance tolerance(mol, conf);
    std::vector<RDKit::Bond*> undecided;
    for (RDKit::Bond* bond : mol.bonds()) {
        if (hasConfiguration(bond) && doubleBondUndecided(mol, conf, bond, tolerance))
            undecided.push_back(bond);
    }
    for (RDKit::Bond* bond : undecided)
        bond->setStereo(RDKit::Bond::STEREOANY);
    return int(undecided.size());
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

RDGeom::INT_POINT2D_MAP ringsAsStated(const RDKit::ROMol& mol)
{
    RDGeom::INT_POINT2D_MAP placed;
    const RDKit::RingInfo& rings = *mol.getRingInfo();
    if (mol.getNumConformers() == 0 || !rings.isInitialized())
        return placed;
    // The layout with the rings placed so far.
    RDKit::Conformer conf = mol.getConformer();
    const Tolerance tolerance(mol, conf);
    for (const RDKit::Bond* bond : mol.bonds()) {
        if (!hasConfiguration(bond) || rings.numBondRings(bond->getIdx()) == 0 ||
            !doubleBondUndecided(mol, conf, bond, tolerance))
            continue;
        const std::vector<int>* smallest = nullptr;
        for (std::size_t r = 0; r < rings.bondRings().size(); ++r) {
            const std::vector<int>& ringBonds = rings.bondRings()[r];
            const bool holds =
                std::find(ringBonds.begin(), ringBonds.end(), int(bond->getIdx())) != ringBonds.end();
            if (holds && (!smallest || rings.atomRings()[r].size() < smallest->size()))
                smallest = &rings.atomRings()[r];
        }
        const std::optional<RDGeom::INT_POINT2D_MAP> ring = ringAsStated(mol, conf, *smallest);
        const std::optional<RDGeom::INT_POINT2D_MAP> fitted =
            ring ? fittedToPlaced(mol, *ring, placed, tolerance.mean) : std::nullopt;
        if (!fitted)
            continue;
        for (const auto& [atom, at] : *fitted) {
            placed[atom] = at;
            conf.setAtomPos(unsigned(atom), RDGeom::Point3D(at.x, at.y, 0));
        }
    }
    return placed;
}

} // namespace chem
