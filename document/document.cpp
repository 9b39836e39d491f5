/*
 * Implements the drawing's editing, geometry and validity checks. Bonds, fills, brackets and
 * aromatic-circle overrides refer to atoms by index. For that reason append shifts those indices
 * by the old atom count, and removeAtoms maps each old index to a new one, dropping or trimming
 * records that name removed atoms. neighbors and bondsAt scan the bond list, and awayDirection
 * picks the middle of the widest angle between neighbours. unpaintableReason and the fault
 * functions build their messages from the word helpers and report only the first fault they meet.
 */
#include "document/document.h"

#include <algorithm>
#include <cmath>

namespace {

// Removes, keeping order, every element for which drop is true.
template <typename T, typename Pred> void eraseIf(std::vector<T>& items, Pred drop)
{
    // std::remove_if keeps the survivors in their original order, so the indices of kept records
    // stay sorted as before.
    items.erase(std::remove_if(items.begin(), items.end(), drop), items.end());
}

// Adds shift to every index of the list.
std::vector<int> shifted(std::vector<int> indices, int shift)
{
    // indices is taken by value, so the caller's list is left untouched.
    for (int& i : indices)
        i += shift;
    return indices;
}

} // namespace

int Document::addAtom(QPointF p, int z)
{
    Atom atom;
    atom.pos = p;
    atom.z = z;
    atoms.push_back(atom);
    // The index stays valid until removeAtoms renumbers the atoms.
    return int(atoms.size()) - 1;
}

void Document::append(const Document& other, QPointF offset)
{
    // Appending a drawing to itself reads from a copy, as the lists grow while they are read.
    if (&other == this) {
        // After copying, the recursive call takes the other branch, because copy is a different
        // object.
        const Document copy = other;
        append(copy, offset);
        return;
    }
    // No reserve of the exact size: appending record after record must keep the lists' geometric growth.
    const int n = int(atoms.size());
    for (Atom atom : other.atoms) {
        atom.pos += offset;
        atoms.push_back(std::move(atom));
    }
    for (Bond bond : other.bonds) {
        bond.a += n;
        bond.b += n;
        bonds.push_back(bond);
    }
    for (Arrow arrow : other.arrows) {
        arrow.start += offset;
        arrow.end += offset;
        arrows.push_back(arrow);
    }
    for (Text text : other.texts) {
        text.pos += offset;
        texts.push_back(std::move(text));
    }
    // Fills, brackets and overrides get the same shift by n. Arrows and texts hold no atom indices
    // and only move by offset.
    for (const Fill& fill : other.fills)
        fills.push_back(Fill{shifted(fill.atoms, n), fill.color});
    for (const Bracket& bracket : other.brackets)
        brackets.push_back(Bracket{shifted(bracket.atoms, n), bracket.square, bracket.label});
    for (const std::vector<int>& ring : other.aromaticCircleOverrides)
        aromaticCircleOverrides.push_back(shifted(ring, n));
}

int Document::bondBetween(int a, int b) const
{
    // This is a linear scan over every bond; when bonds are duplicated, the first match wins.
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        const Bond& bond = bonds[i];
        if ((bond.a == a && bond.b == b) || (bond.a == b && bond.b == a))
            return int(i);
    }
    return -1;
}

std::vector<int> Document::neighbors(int atom) const
{
    std::vector<int> result;
    for (const Bond& bond : bonds) {
        if (bond.a == atom)
            result.push_back(bond.b);
        else if (bond.b == atom)
            result.push_back(bond.a);
    }
    return result;
}

std::vector<std::vector<int>> Document::bondsAt() const
{
    // Every bond end must name an existing atom, because the table is sized to atoms and indexed
    // without a check.
    std::vector<std::vector<int>> table(atoms.size());
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        table[bonds[i].a].push_back(int(i));
        table[bonds[i].b].push_back(int(i));
    }
    return table;
}

void Document::removeBond(int bond)
{
    if (bond < 0 || bond >= int(bonds.size()))
        return;
    const int a = bonds[bond].a;
    const int b = bonds[bond].b;
    // Both ends are counted before the erase. An end whose only neighbour is the other end of this
    // bond has none afterwards; a duplicated bond counts twice and keeps its ends.
    const bool aAlone = neighbors(a).size() == 1;
    const bool bAlone = neighbors(b).size() == 1;
    bonds.erase(bonds.begin() + bond);
    std::vector<int> lone;
    if (aAlone)
        lone.push_back(a);
    if (bAlone)
        lone.push_back(b);
    // Both lone ends go in one removeAtoms call, because removing one first would renumber the
    // other. A lone two-atom fragment disappears whole.
    if (!lone.empty())
        removeAtoms(lone);
}

void Document::removeAtoms(const std::vector<int>& list)
{
    const int count = int(atoms.size());
    // An index naming no atom rejects the whole request.
    if (list.empty() || std::any_of(list.begin(), list.end(), [count](int i) { return i < 0 || i >= count; }))
        return;
    // map holds -1 for each removed atom, then the new index of each kept one. Removing [1] from 4
    // atoms gives {0, -1, 1, 2}; a duplicate in list just writes -1 again.
    std::vector<int> map(atoms.size(), 0);
    for (int i : list)
        map[i] = -1;
    std::vector<Atom> kept;
    kept.reserve(atoms.size());
    for (int i = 0; i < count; ++i) {
        if (map[i] < 0)
            continue;
        map[i] = int(kept.size());
        kept.push_back(std::move(atoms[i]));
    }
    atoms = std::move(kept);

    const auto gone = [&map](int i) { return map[i] < 0; };
    const auto anyGone = [&gone](const std::vector<int>& indices) {
        return std::any_of(indices.begin(), indices.end(), gone);
    };
    const auto renumber = [&map](std::vector<int>& indices) {
        for (int& i : indices)
            i = map[i];
    };

    // Bonds are erased before renumbering, because map gives -1 for a removed end.
    eraseIf(bonds, [&gone](const Bond& bond) { return gone(bond.a) || gone(bond.b); });
    for (Bond& bond : bonds) {
        bond.a = map[bond.a];
        bond.b = map[bond.b];
    }
    // A fill that names any removed atom is dropped whole. A bracket only loses the removed atoms
    // and is dropped once it is empty. Overrides are dropped like fills.
    eraseIf(fills, [&anyGone](const Fill& fill) { return anyGone(fill.atoms); });
    for (Fill& fill : fills)
        renumber(fill.atoms);
    for (Bracket& bracket : brackets) {
        eraseIf(bracket.atoms, gone);
        renumber(bracket.atoms);
    }
    eraseIf(brackets, [](const Bracket& bracket) { return bracket.atoms.empty(); });
    eraseIf(aromaticCircleOverrides, anyGone);
    for (std::vector<int>& ring : aromaticCircleOverrides)
        renumber(ring);
}

QPointF Document::awayDirection(int atom) const
{
    return awayDirection(atom, neighbors(atom));
}

QPointF Document::awayDirection(int atom, const std::vector<int>& around) const
{
    // An atom with no neighbours gets the fixed direction (0, -1).
    if (around.empty())
        return QPointF(0, -1);
    const QPointF centre = atoms[atom].pos;
    std::vector<double> angles;
    angles.reserve(around.size());
    for (int n : around) {
        const QPointF d = atoms[n].pos - centre;
        angles.push_back(std::atan2(d.y(), d.x()));
    }
    // Gaps are taken between sorted angles, and the last gap wraps to the first angle plus 2π.
    // Neighbours at 0 and π/2 give gaps π/2 and 3π/2; the widest has middle 5π/4, about (-0.707,
    // -0.707). A single neighbour gives the opposite direction.
    std::sort(angles.begin(), angles.end());
    double best = -1;
    double middle = 0;
    for (std::size_t i = 0; i < angles.size(); ++i) {
        const double end = i + 1 < angles.size() ? angles[i + 1] : angles[0] + 2 * M_PI;
        const double gap = end - angles[i];
        // A later gap must be wider by more than 1e-6 to win, so among equal gaps the first is
        // kept.
        if (gap > best + 1e-6) {
            best = gap;
            middle = (angles[i] + end) / 2;
        }
    }
    return QPointF(std::cos(middle), std::sin(middle));
}

std::string Document::unpaintableReason() const
{
    const std::string range = " lies outside " + coordinateRangeWords();
    std::string reason;
    // Once reason is set, every later check is skipped. Faults are found in the order atoms,
    // arrows, texts, then the page corner.
    const auto point = [&](QPointF p) {
        if (reason.empty() && !(paintableCoordinate(p.x()) && paintableCoordinate(p.y())))
            reason = "point " + pointWords(p) + range;
    };
    for (const Atom& atom : atoms)
        point(atom.pos);
    for (const Arrow& arrow : arrows) {
        point(arrow.start);
        point(arrow.end);
        if (reason.empty() && !paintableCoordinate(arrow.bend))
            reason = "arrow bend " + numberWords(arrow.bend) + range;
    }
    for (const Text& text : texts) {
        point(text.pos);
        if (reason.empty() && !paintableTextScale(text.scale))
            reason = "text scale " + numberWords(text.scale) + " lies outside " + textScaleRangeWords();
    }
    point(QPointF(page.x, page.y));
    return reason;
}

std::string numberWords(double v)
{
    return QString::number(v, 'g', 6).toStdString();
}

std::string pointWords(QPointF p)
{
    return "(" + numberWords(p.x()) + ", " + numberWords(p.y()) + ")";
}

std::string coordinateRangeWords()
{
    return "the paintable range of +-" + numberWords(maxPaintableCoordinate);
}

std::string textScaleRangeWords()
{
    return "the paintable range " + numberWords(minTextScale) + " to " + numberWords(maxTextScale);
}

std::string chargeFault(long long charge)
{
    // The check takes long long, so a value outside the int range is still compared without
    // narrowing.
    if (charge < minAtomCharge || charge > maxAtomCharge)
        return "has charge " + std::to_string(charge) + ", outside " + std::to_string(minAtomCharge) +
               " to " + std::to_string(maxAtomCharge);
    return {};
}

std::string atomValueFault(const Atom& atom)
{
    // The checks run in the order charge, map number, label length, and the first fault found is
    // returned.
    if (std::string fault = chargeFault(atom.charge); !fault.empty())
        return fault;
    if (atom.map > maxAtomMap)
        return "has map number " + std::to_string(atom.map) + ", above " + std::to_string(maxAtomMap);
    if (atom.label.size() > maxLabelLength)
        return "has a label of " + std::to_string(atom.label.size()) + " characters, more than the " +
               std::to_string(maxLabelLength) + " a label holds";
    return {};
}

std::string atomsValueFault(const std::vector<Atom>& atoms)
{
    // The scan stops at the first refused atom and names it by its index from 0.
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (const std::string fault = atomValueFault(atoms[i]); !fault.empty())
            return "atom " + std::to_string(i) + " " + fault;
    }
    return {};
}
