/*
 * Turns point lists into ring atoms and bonds in a Document. polygon rotates a start point about a
 * centre to get the corners of a regular n-gon, and addRing makes each point an atom (reused or
 * new), closes them into a cycle of single bonds and can then raise some bonds to double. ringAt,
 * ringOnAtom and ringOnBond each pick a centre and a start point and then call polygon and
 * addRing. chairOnBond instead fits a fixed chair outline onto a bond. The bond-based builders put
 * the new ring on the side opposite the bond's other neighbours.
 */
#include "edit/rings.h"
#include "edit/construction.h"

#include <QLineF>
#include <QtMath>

#include <array>
#include <cmath>

namespace edit {

namespace {

// A cyclohexane chair in ring order, unit-free.
const std::array<QPointF, 6>& chairTemplate()
{
    // The coordinates only give shape: chairOnBond scales and turns one edge onto the bond, so
    // only their ratios and angles matter.
    static const std::array<QPointF, 6> points = {QPointF(0, 0),       QPointF(0.95, 0.35),
                                                  QPointF(1.95, 0.05), QPointF(2.55, 0.75),
                                                  QPointF(1.6, 0.4),   QPointF(0.6, 0.7)};
    return points;
}

double angleOf(QPointF v)
{
    return std::atan2(v.y(), v.x());
}

// Cross product of v with p - origin: positive on the right-hand side of v on the page.
double side(QPointF v, QPointF origin, QPointF p)
{
    // For example, with v = (1, 0) and the origin at (0, 0), p = (0, 1) gives 1; y grows downward
    // on the page, so that point lies to the right of v.
    return v.x() * (p.y() - origin.y()) - v.y() * (p.x() - origin.x());
}

// Sum of the sides of the substituents of the bond's ends, measured against v from end a.
double substituentSide(const Document& doc, const Bond& bond, QPointF v)
{
    const QPointF a = doc.atoms[bond.a].pos;
    // Both ends are measured from a, and only the sign of the sum is used; with no substituents it
    // stays 0.
    double sum = 0;
    for (int end : {bond.a, bond.b})
        for (int n : doc.neighbors(end))
            if (n != bond.a && n != bond.b)
                sum += side(v, a, doc.atoms[n].pos);
    return sum;
}

bool validBond(const Document& doc, int bond)
{
    return bond >= 0 && bond < int(doc.bonds.size());
}

} // namespace

std::vector<int> addRing(Document& doc, const std::vector<QPointF>& points, bool alternate)
{
    const int count = int(points.size());
    if (count < 3)
        return {};
    std::vector<int> ring;
    ring.reserve(count);
    for (QPointF p : points)
        ring.push_back(atomAtOrNew(doc, p, 6));
    for (int i = 0; i < count; ++i)
        link(doc, ring[i], ring[(i + 1) % count], 1, BondStereo::None);
    if (alternate) {
        // Starting at i = 1 makes ring[1]-ring[2] the first candidate. A bond becomes double only
        // if neither end already has a double bond, so a hexagon gets 1-2, 3-4 and 5-0. A pentagon
        // gets only 1-2 and 3-4.
        for (int i = 1; i <= count; ++i) {
            const int x = ring[i % count];
            const int y = ring[(i + 1) % count];
            const int bond = doc.bondBetween(x, y);
            if (bond >= 0 && doc.bonds[bond].order == 1 && !hasDouble(doc, x) && !hasDouble(doc, y))
                doc.bonds[bond].order = 2;
        }
    }
    return ring;
}

std::vector<QPointF> polygon(QPointF centre, QPointF first, int n)
{
    std::vector<QPointF> points;
    const QPointF d = first - centre;
    for (int i = 0; i < n; ++i) {
        // A positive angle turns clockwise on the y-down page. For example, d = (0, -1) at a
        // quarter turn becomes (1, 0), so the corners go from top to right.
        const double a = i * 2 * M_PI / n;
        points.push_back(centre + QPointF(d.x() * std::cos(a) - d.y() * std::sin(a),
                                          d.x() * std::sin(a) + d.y() * std::cos(a)));
    }
    return points;
}

double circumradius(int n)
{
    // This is the side length over 2 sin(pi/n); for n = 6 the sine is 0.5, so the radius equals
    // the bond length.
    return n < 3 ? 0 : internalBondLength / (2 * std::sin(M_PI / n));
}

void ringAt(Document& doc, QPointF centre, int n, bool alternate)
{
    if (n < 3)
        return;
    addRing(doc, polygon(centre, centre + QPointF(0, -circumradius(n)), n), alternate);
}

std::vector<int> ringOnAtom(Document& doc, int atom, int n, bool alternate)
{
    if (n < 3)
        return {};
    const QPointF a = doc.atoms[atom].pos;
    // Pushing the centre one circumradius along awayDirection puts the atom on the circle, so it
    // becomes the first corner.
    const QPointF centre = a + circumradius(n) * doc.awayDirection(atom);
    return addRing(doc, polygon(centre, a, n), alternate);
}

void ringOnBond(Document& doc, int bond, int n, bool alternate)
{
    if (n < 3 || !validBond(doc, bond))
        return;
    const Bond b = doc.bonds[bond];
    const QPointF a = doc.atoms[b.a].pos;
    const QPointF e = doc.atoms[b.b].pos;
    const QPointF d = e - a;
    const double length = std::hypot(d.x(), d.y());
    // A zero-length bond falls back to the x axis instead of dividing by zero.
    const QPointF u = length > 1e-9 ? d / length : QPointF(1, 0);

    // The apothem is the distance from the centre to the middle of a side; for a hexagon it is
    // about 0.866 of the bond length.
    double apothem = internalBondLength / (2 * std::tan(M_PI / n));
    // The normal (-u.y, u.x) points to the positive side of u, so the apothem is negated when the
    // substituents sit there.
    if (substituentSide(doc, b, u) > 0)
        apothem = -apothem;
    const QPointF centre = (a + e) / 2 + apothem * QPointF(-u.y(), u.x());

    std::vector<QPointF> points = polygon(centre, a, n);
    // polygon runs clockwise from a. If its second corner is not e, the ring was traced the other
    // way, so it starts from e instead and its first edge lands on the bond.
    if (QLineF(points[1], e).length() > 1.0)
        points = polygon(centre, e, n);
    addRing(doc, points, alternate);
}

void chairOnBond(Document& doc, int bond, int edge)
{
    // Edge is capped at 4 so that t[edge + 1] stays inside the six template points.
    if (edge < 0 || edge > 4 || !validBond(doc, bond))
        return;
    const Bond b = doc.bonds[bond];
    const QPointF a = doc.atoms[b.a].pos;
    const QPointF v = doc.atoms[b.b].pos - a;
    const double s = substituentSide(doc, b, v);

    const auto& t = chairTemplate();
    const QPointF p = t[edge];
    const QPointF q = t[edge + 1];
    const QPointF pq = q - p;
    // k scales the template edge to the bond length. theta turns pq onto v, and phi does the same
    // for the template flipped across the x axis.
    const double k = std::hypot(v.x(), v.y()) / std::hypot(pq.x(), pq.y());
    const double theta = angleOf(v) - angleOf(pq);
    const double phi = angleOf(v) - angleOf(QPointF(pq.x(), -pq.y()));

    std::vector<QPointF> turned;
    std::vector<QPointF> mirrored;
    QPointF mirroredCentre;
    for (int i = 0; i < 6; ++i) {
        // Starting the walk at edge makes p and q map exactly onto the bond's two ends.
        const QPointF d = t[(edge + i) % 6] - p;
        turned.push_back(a + k * QPointF(d.x() * std::cos(theta) - d.y() * std::sin(theta),
                                         d.x() * std::sin(theta) + d.y() * std::cos(theta)));
        mirrored.push_back(a + k * QPointF(d.x() * std::cos(phi) + d.y() * std::sin(phi),
                                           d.x() * std::sin(phi) - d.y() * std::cos(phi)));
        mirroredCentre += mirrored.back() / 6;
    }
    const bool mirroredPositive = side(v, a, mirroredCentre) > 0;
    // The turned and mirrored chairs lie on opposite sides of the bond, and the one chosen is on
    // the side away from the substituents. With none, the positive side is used.
    addRing(doc, mirroredPositive != (s > 0) ? mirrored : turned, false);
}

} // namespace edit
