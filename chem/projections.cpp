#include "chem/projections.h"

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <queue>

namespace chem {
namespace {

using BondTable = std::vector<std::vector<int>>;

constexpr double sin4Degrees = 0.0697564737441253;

// Unit vector from p to q; (1, 0) when they coincide.
QPointF unitVector(QPointF p, QPointF q)
{
    const QPointF d = q - p;
    const double length = std::hypot(d.x(), d.y());
    return length > 1e-9 ? d / length : QPointF(1, 0);
}

QPointF rotated(QPointF r, double degrees)
{
    const double phi = degrees * M_PI / 180.0;
    return QPointF(r.x() * std::cos(phi) - r.y() * std::sin(phi),
                   r.x() * std::sin(phi) + r.y() * std::cos(phi));
}

// Rewrites bond between from and to in out as a wedge or hash starting at from.
void setStereoBond(const Document& in, Document& out, int from, int to, BondStereo stereo)
{
    Bond& bond = out.bonds[in.bondBetween(from, to)];
    bond.a = from;
    bond.b = to;
    bond.stereo = stereo;
}

// Fischer cross at centre: four single bonds, none a wedge or hash, two horizontal and two vertical. A cross
// with a multiple bond (a phosphate or sulfone drawn square, as the 2D layout does) is no tetrahedral
// projection.
bool isFischerCentre(const Document& in, const BondTable& table, int centre)
{
    if (table[centre].size() != 4)
        return false;
    std::vector<QPointF> ends;
    // The bonds from the table, not looked up by their ends: every atom is asked, so a look-up through all
    // bonds would make the pass quadratic.
    for (int k : table[centre]) {
        const Bond& bond = in.bonds[k];
        if (bond.stereo == BondStereo::Wedge || bond.stereo == BondStereo::Hash || bond.order != 1)
            return false;
        ends.push_back(in.atoms[bond.a == centre ? bond.b : bond.a].pos);
    }
    return isUprightCross(in.atoms[centre].pos, ends);
}

// The horizontal bonds of a Fischer centre come towards the viewer: wedges from the centre.
void rewriteFischerCentre(const Document& in, const BondTable& table, Document& out, int centre)
{
    for (int x : neighborsVia(in, table, centre)) {
        if (std::abs(unitVector(in.atoms[centre].pos, in.atoms[x].pos).y()) < sin4Degrees)
            setStereoBond(in, out, centre, x, BondStereo::Wedge);
    }
}

// Atoms of the smallest ring through bond, from its a to its b; empty when the bond is in no ring.
std::vector<int> smallestRing(const Document& in, const BondTable& table, const Bond& bond)
{
    std::vector<int> parent(in.atoms.size(), -1);
    std::vector<bool> seen(in.atoms.size(), false);
    std::queue<int> queue;
    queue.push(bond.b);
    seen[bond.b] = true;
    bool reached = false;
    while (!queue.empty() && !reached) {
        const int x = queue.front();
        queue.pop();
        for (int y : neighborsVia(in, table, x)) {
            if ((x == bond.b && y == bond.a) || seen[y])
                continue;
            seen[y] = true;
            parent[y] = x;
            if (y == bond.a) {
                reached = true;
                break;
            }
            queue.push(y);
        }
    }
    std::vector<int> path;
    if (!reached)
        return path;
    for (int x = bond.a; x != -1; x = parent[x])
        path.push_back(x);
    return path;
}

// Haworth ring through a bold bond: vertical substituents become wedges (up) and hashes (down) pointing out.
void rewriteHaworthRing(const Document& in, const BondTable& table, Document& out, const Bond& bold)
{
    const std::vector<int> ring = smallestRing(in, table, bold);
    if (ring.size() != 5 && ring.size() != 6)
        return;
    QRectF box(out.atoms[ring.front()].pos, QSizeF(0, 0));
    for (int e : ring) {
        const QPointF p = out.atoms[e].pos;
        box.setLeft(std::min(box.left(), p.x()));
        box.setRight(std::max(box.right(), p.x()));
        box.setTop(std::min(box.top(), p.y()));
        box.setBottom(std::max(box.bottom(), p.y()));
    }
    if (box.height() > 0.75 * box.width())
        return;
    const QPointF centre = box.center();

    for (int e : ring) {
        std::vector<int> up;
        std::vector<int> down;
        for (int s : neighborsVia(in, table, e)) {
            if (std::find(ring.begin(), ring.end(), s) != ring.end())
                continue;
            const QPointF u = unitVector(out.atoms[e].pos, out.atoms[s].pos);
            if (std::abs(u.x()) < 0.35 * std::abs(u.y()))
                (u.y() < 0 ? up : down).push_back(s);
        }
        if (up.size() > 1 || down.size() > 1 || (up.empty() && down.empty()))
            continue;
        const QPointF r = unitVector(centre, out.atoms[e].pos);
        const bool both = !up.empty() && !down.empty();
        if (!up.empty()) {
            out.atoms[up.front()].pos = out.atoms[e].pos + internalBondLength * (both ? rotated(r, 25) : r);
            setStereoBond(in, out, e, up.front(), BondStereo::Wedge);
        }
        if (!down.empty()) {
            out.atoms[down.front()].pos =
                out.atoms[e].pos + internalBondLength * (both ? rotated(r, -25) : r);
            setStereoBond(in, out, e, down.front(), BondStereo::Hash);
        }
    }
}

} // namespace

bool isUprightCross(QPointF centre, const std::vector<QPointF>& ends)
{
    if (ends.size() != 4)
        return false;
    int horizontal = 0;
    int vertical = 0;
    for (QPointF end : ends) {
        const QPointF u = unitVector(centre, end);
        horizontal += std::abs(u.y()) < sin4Degrees;
        vertical += std::abs(u.x()) < sin4Degrees;
    }
    return horizontal == 2 && vertical == 2;
}

std::vector<int> fischerCentres(const Document& drawing)
{
    const BondTable table = drawing.bondsAt();
    std::vector<int> centres;
    for (int c = 0; c < int(drawing.atoms.size()); ++c) {
        if (isFischerCentre(drawing, table, c))
            centres.push_back(c);
    }
    return centres;
}

Document projectionsAsWedges(const Document& drawing, const std::vector<int>& centres)
{
    Document out = drawing;
    const BondTable table = drawing.bondsAt();
    for (int c : centres)
        rewriteFischerCentre(drawing, table, out, c);
    for (const Bond& bond : drawing.bonds)
        if (bond.stereo == BondStereo::Bold)
            rewriteHaworthRing(drawing, table, out, bond);
    return out;
}

Document projectionsAsWedges(const Document& drawing)
{
    return projectionsAsWedges(drawing, fischerCentres(drawing));
}

} // namespace chem
