/*
 * Maps one-key shortcuts to edits at an atom or bond of the document. hotkey checks that the
 * hotspot names a real atom (tried first) or bond, copies the document and dispatches to atomKey
 * or bondKey. If any atom then sits at a non-finite position, it restores the copy and returns an
 * empty hotspot. atomKey handles charges, markers, map numbers and centred rings itself. It then
 * tries the structure keys in atomHotkey, whose -2 means the key is not one of them, and finally
 * the label keys. bondKey changes order, stereo or position, moves the bond to the end of the
 * list, or fuses rings onto it.
 */
#include "edit/hotkeys.h"

#include "edit/construction_internal.h"
#include "edit/labels.h"
#include "edit/rings.h"
#include "edit/straighten.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace edit {

namespace {

// Length used by key 0 at atoms that are neither isolated nor terminal, in place of the default
// internalBondLength.
constexpr double longBond = 21.6;
// Distance from the atom to the centre of a ring bound through its centre ("j", "J").
constexpr double centredRingDistance = 1.6 * internalBondLength;

struct RingSpec {
    int size = 0;
    bool alternate = false;
};

// Ring sizes for keys at an atom; the same keys mean other rings at a bond, so "7" gives a
// five-membered ring here but a seven-membered one in bondRingKeys.
const QHash<QString, int>& atomRingKeys()
{
    static const QHash<QString, int> table = {{"6", 6}, {"7", 5}, {"u", 4}, {"v", 3}};
    return table;
}

const QHash<QString, RingSpec>& bondRingKeys()
{
    static const QHash<QString, RingSpec> table = {
        {"a", {6, true}}, // benzene
        {"z", {5, true}},  {"v", {3, false}}, {"4", {4, false}}, {"5", {5, false}},
        {"6", {6, false}}, {"7", {7, false}}, {"8", {8, false}},
    };
    return table;
}

const QHash<QString, BondStereo>& bondStereoKeys()
{
    // Upper-case D and B give the same stereo as lower case, but bondKey also makes the bond
    // double for them.
    static const QHash<QString, BondStereo> table = {
        {"d", BondStereo::Dashed}, {"b", BondStereo::Bold}, {"y", BondStereo::Wavy},
        {"D", BondStereo::Dashed}, {"B", BondStereo::Bold},
    };
    return table;
}

// d turned clockwise on the page by +60 degrees, or anticlockwise for -60.
QPointF turnedBy60(QPointF d, bool clockwise)
{
    // Rotation by 60 degrees, with the sine negated for the other way; turning (1, 0) clockwise
    // gives (0.5, 0.866).
    const double c = 0.5000000000000001;
    const double s = clockwise ? 0.8660254037844386 : -0.8660254037844386;
    return {c * d.x() - s * d.y(), s * d.x() + c * d.y()};
}

int growCarbon(Document& doc, int from, QPointF direction, int order = 1,
               BondStereo stereo = BondStereo::None)
{
    // growBond fixed to a carbon (element 6) at the default bond length.
    return growBond(doc, from, order, 6, stereo, direction);
}

// A ring bound to atom through a pseudo atom at its centre: cyclopentadienide, or benzene when benzene is
// set.
void centredRing(Document& doc, int atom, bool benzene)
{
    // The centre lies centredRingDistance along the away direction, and the polygon starts at a
    // vertex circumradius(n) straight above it.
    const QPointF centre = doc.atoms[atom].pos + centredRingDistance * doc.awayDirection(atom);
    const int n = benzene ? 6 : 5;
    const QPointF top = centre + QPointF(0, -circumradius(n));
    const std::vector<int> ring = addRing(doc, polygon(centre, top, n), benzene);
    if (!benzene) {
        // For cyclopentadienide, ring[0]-ring[1] and ring[2]-ring[3] become double, and ring[4],
        // on neither, takes the -1 charge; a bond not found is skipped.
        for (int pair : {0, 2}) {
            const int bond = doc.bondBetween(ring[pair], ring[pair + 1]);
            if (bond >= 0)
                doc.bonds[bond].order = 2;
        }
        doc.atoms[ring[4]].charge = -1;
    }
    // The pseudo atom (element 0) at the centre is bonded only to atom, not to the ring atoms.
    const int pseudo = doc.addAtom(centre, 0);
    link(doc, atom, pseudo, 1, BondStereo::None);
}

// The structure-building keys at an atom: the atom the next key continues at, or -2 for another key.
int atomHotkey(Document& doc, int atom, const QString& key)
{
    // The class is taken once, before anything is grown, so each branch decides by the atom's
    // surroundings as the key arrived. Many keys build on base, which for branched or ring atoms
    // first grows a carbon away from the atom and then works on that carbon.
    const int site = atomSiteClass(doc, atom);
    const bool branchedOrRing = site == 2 || site == 3;
    // The atom a group is built on: a carbon grown away from the atom for the given classes, else the atom.
    const auto base = [&](bool growAway) { return growAway ? growCarbonAway(doc, atom) : atom; };

    if (key == "1")
        return growCarbon(doc, atom, freeDirection(doc, atom, 1));
    if (key == "0") {
        // A terminal or isolated atom gets a carbon in the mirrored branch direction; any other
        // atom gets one along its away direction at longBond.
        if (site == 0)
            return growCarbon(doc, atom, branchDirections(doc, atom).second);
        return growBond(doc, atom, 1, 6, BondStereo::None, doc.awayDirection(atom), longBond);
    }
    if (key == "2") {
        // On a class 1 atom the key adds a double-bonded oxygen and keeps the hotspot; elsewhere
        // it builds C=O with the oxygen on the mirrored side and continues at a carbon on the free
        // side.
        if (site == 1) {
            growBond(doc, atom, 2, 8, BondStereo::None, doc.awayDirection(atom));
            return atom;
        }
        const int b = base(branchedOrRing);
        const auto [first, second] = branchDirections(doc, b);
        growBond(doc, b, 2, 8, BondStereo::None, second);
        return growCarbon(doc, b, first);
    }
    if (key == "3" || key == "a") {
        // A ring with alternate set, built on a new carbon unless the atom is isolated; the next
        // key continues at the ring atom farthest from the fusion atom.
        const int b = base(site != 0);
        return farthestAtom(doc, ringOnAtom(doc, b, 6, true), b);
    }
    if (key == "4" || key == "5") {
        const BondStereo stereo = key == "4" ? BondStereo::Wedge : BondStereo::Hash;
        // Class 1 and 2 atoms get one wedged or hashed carbon in the away direction. Others get
        // the stereo carbon on the mirrored side and a plain carbon on the free side, which
        // becomes the hotspot; a class 3 atom first grows a carbon.
        if (site == 1 || site == 2) {
            growCarbon(doc, atom, doc.awayDirection(atom), 1, stereo);
            return atom;
        }
        const int b = base(site == 3);
        const auto [first, second] = branchDirections(doc, b);
        growCarbon(doc, b, second, 1, stereo);
        return growCarbon(doc, b, first);
    }
    if (atomRingKeys().contains(key)) {
        const int b = base(branchedOrRing);
        return farthestAtom(doc, ringOnAtom(doc, b, atomRingKeys().value(key), false), b);
    }
    if (key == "8") {
        const int b = base(branchedOrRing);
        // b is classed again, since a carbon grown by base is terminal and takes freeDirection for
        // a double bond, while a class 1 atom kept as base uses its away direction.
        const QPointF d = atomSiteClass(doc, b) == 0 ? freeDirection(doc, b, 2) : doc.awayDirection(b);
        return growCarbon(doc, b, d, 2);
    }
    if (key == "9") {
        // A class 1 atom gets two carbons 60 degrees either side of its away direction and stays
        // the hotspot; others get carbons in both branch directions, and the atom they hang on
        // becomes the hotspot.
        if (site == 1) {
            const QPointF d = doc.awayDirection(atom);
            growCarbon(doc, atom, turnedBy60(d, true));
            growCarbon(doc, atom, turnedBy60(d, false));
            return atom;
        }
        const int b = base(branchedOrRing);
        const auto [first, second] = branchDirections(doc, b);
        growCarbon(doc, b, first);
        growCarbon(doc, b, second);
        return b;
    }
    if (key == "z") {
        // Two carbons in a line along d, the second bond triple; the next key continues at the far
        // carbon.
        const QPointF d = freeDirection(doc, atom, 1);
        const int y = growCarbon(doc, atom, d);
        return growCarbon(doc, y, d, 3);
    }
    if (key == "k") {
        // A sulphur in the free direction with two double-bonded oxygens at right angles to that
        // bond, one each side; the hotspot moves to the sulphur.
        const QPointF d = freeDirection(doc, atom, 1);
        const int s = growBond(doc, atom, 1, 16, BondStereo::None, d);
        growBond(doc, s, 2, 8, BondStereo::None, QPointF(-d.y(), d.x()));
        growBond(doc, s, 2, 8, BondStereo::None, QPointF(d.y(), -d.x()));
        return s;
    }
    if (key == "K") {
        // A carbon carrying three more carbons, one straight on and two at right angles; the
        // hotspot stays on atom.
        const QPointF d = freeDirection(doc, atom, 1);
        const int y = growCarbon(doc, atom, d);
        growCarbon(doc, y, d);
        growCarbon(doc, y, QPointF(-d.y(), d.x()));
        growCarbon(doc, y, QPointF(d.y(), -d.x()));
        return atom;
    }
    // -2 tells atomKey that the key is not a structure key, so it goes on to the label keys.
    return -2;
}

Hotspot atomKey(Document& doc, Hotspot spot, const QString& key)
{
    const int atom = spot.atom;
    Atom& target = doc.atoms[atom];
    // Charges and map numbers stop at what the chemistry holds, which the native reader also refuses beyond.
    if (key == "+" || key == "-") {
        // At the limit the key does not apply: the charge is left as it is and the empty hotspot
        // is returned.
        const int limit = key == "+" ? maxAtomCharge : minAtomCharge;
        if (target.charge == limit)
            return {-1, -1};
        target.charge += key == "+" ? 1 : -1;
        return spot;
    }
    if (key == ".") {
        // A wavy bond to a pseudo atom (element 0) one bond length in the free direction, or to an
        // atom already there.
        const int end = atomAtOrNew(doc, target.pos + internalBondLength * freeDirection(doc, atom, 1), 0);
        link(doc, atom, end, 1, BondStereo::Wavy);
        return spot;
    }
    if (key == "j" || key == "J") {
        centredRing(doc, atom, key == "J");
        return spot;
    }
    if (key == ":") {
        // Lone pairs cycle 0, 1, 2, 3 and back to 0, since (3 + 1) % 4 is 0; any nonzero radical
        // count toggles to 0.
        target.lonePairs = (target.lonePairs + 1) % 4;
        return spot;
    }
    if (key == "*") {
        target.radicals = target.radicals == 0 ? 1 : 0;
        return spot;
    }
    if (key == "'") {
        if (target.map != 0) {
            target.map = 0;
        } else {
            // An unmapped atom takes one more than the largest map present, so with maps 1 and 4
            // it gets 5.
            int largest = 0;
            for (const Atom& other : doc.atoms)
                largest = std::max(largest, other.map);
            if (largest >= maxAtomMap)
                return {-1, -1};
            target.map = largest + 1;
        }
        return spot;
    }
    const int next = atomHotkey(doc, atom, key);
    if (next != -2)
        return {next, -1};
    // Label keys are tried only when no structure key matched; a key with no label, or a label
    // applyLabel refuses, gives the empty hotspot.
    const QString label = labelHotkey(key);
    if (!label.isEmpty() && applyLabel(doc, atom, label, true))
        return {atom, -1};
    return {-1, -1};
}

// Sets a wedge or hash on the bond; repeating the same stereo swaps its ends first.
void wedge(Bond& bond, BondStereo stereo)
{
    if (bond.stereo == stereo)
        std::swap(bond.a, bond.b);
    // Any wedge or hash also makes the bond single.
    bond.order = 1;
    bond.stereo = stereo;
}

Hotspot bondKey(Document& doc, Hotspot spot, const QString& key)
{
    const int index = spot.bond;
    Bond& bond = doc.bonds[index];
    if (key == "2" && bond.order == 2 && bond.stereo == BondStereo::None) {
        // Pressing 2 on a plain double bond keeps the order and sets the second line's side: Right
        // when doubleBondSide gives zero or less, else Left.
        const int side = doubleBondSide(doc, bond, doc.bondsAt());
        bond.position = side <= 0 ? BondPosition::Right : BondPosition::Left;
    } else if (key == "1" || key == "2" || key == "3") {
        // A new order clears stereo and position before straightenSp is given the bond.
        bond.order = key.toInt();
        bond.stereo = BondStereo::None;
        bond.position = BondPosition::Auto;
        straightenSp(doc, index);
    } else if (key == "w") {
        wedge(bond, BondStereo::Wedge);
    } else if (key == "h" || key == "H" || key == "W") {
        // Three keys give a hash: h, H and W.
        wedge(bond, BondStereo::Hash);
    } else if (bondRingKeys().contains(key)) {
        const RingSpec ring = bondRingKeys().value(key);
        ringOnBond(doc, index, ring.size, ring.alternate);
    } else if (key == "9" || key == "0") {
        chairOnBond(doc, index, key == "9" ? 0 : 1);
    } else if (bondStereoKeys().contains(key)) {
        bond.stereo = bondStereoKeys().value(key);
        bond.order = key == "D" || key == "B" ? 2 : 1;
    } else if (key == "f") {
        // The copy is needed because erasing invalidates bond. Every later bond index shifts down
        // by one, and the returned hotspot follows the moved bond to the last index.
        const Bond moved = bond;
        doc.bonds.erase(doc.bonds.begin() + index);
        doc.bonds.push_back(moved);
        return {-1, int(doc.bonds.size()) - 1};
    } else if (key == "i" || key == "p" || key == "P") {
        // i gives a single interaction bond; p and P give a partial bond, P with order 2.
        bond.stereo = key == "i" ? BondStereo::Interaction : BondStereo::Partial;
        bond.order = key == "P" ? 2 : 1;
        bond.position = BondPosition::Auto;
    } else if (key == "l" || key == "c" || key == "r") {
        // A bond that is not double becomes a plain double first; an existing double keeps its
        // stereo.
        if (bond.order != 2) {
            bond.order = 2;
            bond.stereo = BondStereo::None;
        }
        bond.position = key == "l"   ? BondPosition::Left
                        : key == "c" ? BondPosition::Centre
                                     : BondPosition::Right;
    } else {
        // Any other key leaves the bond untouched and gives the empty hotspot.
        return {-1, -1};
    }
    return spot;
}

} // namespace

Hotspot hotkey(Document& doc, Hotspot spot, const QString& key)
{
    // An index outside the drawing names nothing to act on.
    const bool atAtom = spot.atom >= 0 && spot.atom < int(doc.atoms.size());
    // A bond counts only when the atom index is negative, so an out-of-range atom index with a
    // valid bond names nothing.
    const bool atBond = spot.atom < 0 && spot.bond >= 0 && spot.bond < int(doc.bonds.size());
    if (!atAtom && !atBond)
        return {};
    // Geometry near the limits of a double overflows; a key that would leave an atom at a position that is
    // not finite does not apply.
    const Document before = doc;
    const Hotspot next = atAtom ? atomKey(doc, spot, key) : bondKey(doc, spot, key);
    if (std::all_of(doc.atoms.begin(), doc.atoms.end(),
                    [](const Atom& a) { return std::isfinite(a.pos.x()) && std::isfinite(a.pos.y()); }))
        return next;
    // Restoring the copy undoes every change the key made, including added atoms and bonds.
    doc = before;
    return {};
}

} // namespace edit
