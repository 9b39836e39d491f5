/*
 * Geometry and graph helpers that the one-key edits build on: they pick directions for new bonds,
 * find or create atoms at a point, add bonds without duplicates and classify an atom's
 * surroundings. growBond joins them in the usual order. A direction (from freeDirection,
 * branchDirections or Document::awayDirection) is scaled by a length to give a point. atomAtOrNew
 * reuses any atom strictly within reuseRadius of that point or adds one there, and link bonds the
 * two unless they are already bonded. atomSiteClass uses the neighbour count, any multiple bond
 * and a depth-first ring search.
 */
#include "edit/construction.h"
#include "edit/construction_internal.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace edit {

namespace {

// Below this length a difference vector counts as zero, so unitTowards never divides by a
// vanishing length.
constexpr double lengthGuard = 1e-9;

double distance(QPointF p, QPointF q)
{
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

// Unit vector from p to q; (1, 0) when the two points coincide.
QPointF unitTowards(QPointF p, QPointF q)
{
    const QPointF d = q - p;
    const double length = std::hypot(d.x(), d.y());
    return length > lengthGuard ? d / length : QPointF(1, 0);
}

QPointF atAngle(double degrees)
{
    const double r = qDegreesToRadians(degrees);
    return {std::cos(r), std::sin(r)};
}

// Smallest distance from p to an atom other than skipped.
double clearance(const Document& doc, QPointF p, int skipped)
{
    // Starts far above any drawn distance, so with no atom other than skipped the result is 1e9.
    double best = 1e9;
    for (int i = 0; i < int(doc.atoms.size()); ++i)
        if (i != skipped)
            best = std::min(best, distance(p, doc.atoms[i].pos));
    return best;
}

// Depth-first search from start (atom already visited) that reports reaching atom again by another way.
bool closesRing(const std::vector<std::vector<int>>& adjacent, int atom, int start)
{
    // Marking atom visited up front keeps the walk from passing through it; reaching it is
    // detected only as an entry in the list of some other popped atom. Skipping it when x is start
    // ignores the bond the search set out along, so only a second path back counts. For a triangle
    // atom-start-y, popping start pushes y, and popping y finds atom in its list and returns true.
    std::vector<bool> visited(adjacent.size(), false);
    visited[atom] = visited[start] = true;
    std::vector<int> stack{start};
    while (!stack.empty()) {
        const int x = stack.back();
        stack.pop_back();
        for (int y : adjacent[x]) {
            if (y == atom && x != start)
                return true;
            if (!visited[y]) {
                visited[y] = true;
                stack.push_back(y);
            }
        }
    }
    return false;
}

} // namespace

QPointF freeDirection(const Document& doc, int atom, int order)
{
    const std::vector<int> neighbours = doc.neighbors(atom);
    // An isolated atom gets a fixed direction, and two or more neighbours use the document's away
    // direction, so the zigzag logic below runs only for exactly one neighbour.
    if (neighbours.empty())
        return {0.8660254037844387, -0.49999999999999994};
    if (neighbours.size() > 1)
        return doc.awayDirection(atom);

    const QPointF a = doc.atoms[atom].pos;
    const QPointF u = unitTowards(a, doc.atoms[neighbours[0]].pos);
    const int existing = doc.bonds[doc.bondBetween(atom, neighbours[0])].order;
    // A triple bond on either side, or two double bonds meeting, continues straight on, opposite
    // the existing neighbour.
    if (order == 3 || existing == 3 || (order == 2 && existing == 2))
        return -u;

    // The candidates lie 120 degrees either side of the bond to the neighbour; with the neighbour
    // at theta 0 they point at 120 and -120 degrees. Each end point is scored by its clearance
    // from other atoms; c1 wins a tie.
    const double theta = qRadiansToDegrees(std::atan2(u.y(), u.x()));
    const QPointF c1 = atAngle(theta + 120);
    const QPointF c2 = atAngle(theta - 120);
    const bool secondRoomier =
        clearance(doc, a + internalBondLength * c2, atom) > clearance(doc, a + internalBondLength * c1, atom);
    return secondRoomier ? c2 : c1;
}

QPointF snapped(QPointF from, QPointF to)
{
    const QPointF d = to - from;
    // Rounds to the nearest 30 degrees: 44 gives 30 and 46 gives 60. std::round sends halves away
    // from zero, so 45 gives 60 and -45 gives -60.
    const double degrees = qRadiansToDegrees(std::atan2(d.y(), d.x()));
    return atAngle(std::round(degrees / 30) * 30);
}

int atomNear(const Document& doc, QPointF point, double radius, int excluded)
{
    int found = -1;
    // best starts at radius with a strict test, so an atom exactly radius away is not found; among
    // equals the first index wins.
    double best = radius;
    for (int i = 0; i < int(doc.atoms.size()); ++i) {
        if (i == excluded)
            continue;
        const double d = distance(point, doc.atoms[i].pos);
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

int atomAtOrNew(Document& doc, QPointF point, int z)
{
    // Passing -1 excludes nothing, so the atom a bond grows from can itself be returned; link then
    // refuses the self-bond.
    const int found = atomNear(doc, point, reuseRadius, -1);
    return found >= 0 ? found : doc.addAtom(point, z);
}

void link(Document& doc, int a, int b, int order, BondStereo stereo)
{
    // The call then changes nothing, and the caller is not told whether a bond was added.
    if (a == b || doc.bondBetween(a, b) >= 0)
        return;
    Bond bond;
    bond.a = a;
    bond.b = b;
    bond.order = order;
    bond.stereo = stereo;
    doc.bonds.push_back(bond);
}

bool hasDouble(const Document& doc, int atom)
{
    for (const Bond& b : doc.bonds)
        if (b.order >= 2 && (b.a == atom || b.b == atom))
            return true;
    return false;
}

int growBond(Document& doc, int atom, int order, int z, BondStereo stereo, QPointF direction, double length)
{
    const int far = atomAtOrNew(doc, doc.atoms[atom].pos + length * direction, z);
    link(doc, atom, far, order, stereo);
    return far;
}

int growCarbonAway(Document& doc, int atom)
{
    return growBond(doc, atom, 1, 6, BondStereo::None, doc.awayDirection(atom));
}

std::pair<QPointF, QPointF> branchDirections(const Document& doc, int atom)
{
    const QPointF first = freeDirection(doc, atom, 1);
    const std::vector<int> neighbours = doc.neighbors(atom);
    if (neighbours.empty())
        return {first, QPointF(0, 1)};
    const QPointF v = unitTowards(doc.atoms[atom].pos, doc.atoms[neighbours[0]].pos);
    // The second direction reflects first across the first neighbour's bond line: for v = (1, 0)
    // and first = (-0.5, 0.866), 2(first·v)v - first gives (-0.5, -0.866).
    return {first, 2 * QPointF::dotProduct(first, v) * v - first};
}

int farthestAtom(const Document& doc, const std::vector<int>& atoms, int from)
{
    int found = from;
    // best starts below zero, so the first atom is taken even at distance 0; the strict test keeps
    // the first of equals.
    double best = -1;
    for (int atom : atoms) {
        const double d = distance(doc.atoms[atom].pos, doc.atoms[from].pos);
        if (d > best) {
            best = d;
            found = atom;
        }
    }
    return found;
}

int atomSiteClass(const Document& doc, int atom)
{
    const std::vector<int> neighbours = doc.neighbors(atom);
    // Neighbour counts decide classes 0 and 2 before any ring test; only a two-neighbour atom with
    // a multiple bond pays for building adjacency and searching.
    if (neighbours.size() <= 1)
        return 0;
    if (neighbours.size() >= 3)
        return 2;
    if (!hasDouble(doc, atom))
        return 1;

    // Adjacency in the order Document::neighbors gives.
    std::vector<std::vector<int>> adjacent(doc.atoms.size());
    // A bond whose two ends are the same atom is listed once, not twice.
    for (const Bond& b : doc.bonds) {
        adjacent[b.a].push_back(b.b);
        if (b.b != b.a)
            adjacent[b.b].push_back(b.a);
    }
    // A neighbour from which the search gets back to atom another way puts atom on a ring. With
    // its double bond that makes class 3, while a ring atom without one already returned 1 above.
    for (int start : neighbours)
        if (closesRing(adjacent, atom, start))
            return 3;
    return 1;
}

} // namespace edit
