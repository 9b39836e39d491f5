#include "chem/cdxml_groups.h"

#include "chem/components.h"
#include "chem/conversion.h"

#include <GraphMol/Conformer.h>
#include <GraphMol/Depictor/RDDepictor.h>
#include <GraphMol/FileParsers/MolFileStereochem.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>

#include <QHash>
#include <QLineF>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

// ChemDraw keeps a label's group at coordinates of its own, hidden under the label and not meant to be seen:
// drawn there, a group overprints the molecule or lies far from its label. Such a group gets a fresh layout
// from the toolkit, placed as a grafted abbreviation is placed; the toolkit's configurations of the group's
// stereocentres, read from the file's drawing, are given to it and its wedges chosen again.

namespace chem {
namespace {

// How near an atom, bond, arrow or text outside a group the group's atoms may come: half a bond.
constexpr double clearance = internalBondLength / 2;
// Groups laid out afresh have at most this many atoms; real groups have a few dozen, and the toolkit's layout
// grows faster than the atoms.
constexpr int largestGroup = 256;
// Work allowed to the relayouts of one reading, in atoms of the toolkit molecules built for them: a few
// seconds at most, whatever the file holds.
constexpr long long relayoutBudget = 200000;
// About half the width of a label's glyph, at the drawing's font.
constexpr double glyph = 3.5;
// Collisions counted for one placement at most: a placement this bad is as bad as any.
constexpr int mostCollisions = 64;
// An item whose box covers more cells than this is kept apart and visited by every query.
constexpr qint64 mostCells = 4096;

// What something within limit of a group's atom or bond costs a placement: more when it is very near.
int closeness(double distance, double limit)
{
    return distance < limit / 2 ? 3 : distance < limit ? 1 : 0;
}

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double length2 = QPointF::dotProduct(d, d);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0.0;
    return QLineF(p, a + t * d).length();
}

double turn(QPointF a, QPointF b, QPointF c)
{
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

// Whether two segments cross, each passing strictly between the other's ends.
bool segmentsCross(QPointF a, QPointF b, QPointF c, QPointF d)
{
    const double c1 = turn(a, b, c), c2 = turn(a, b, d), c3 = turn(c, d, a), c4 = turn(c, d, b);
    return ((c1 > 0 && c2 < 0) || (c1 < 0 && c2 > 0)) && ((c3 > 0 && c4 < 0) || (c3 < 0 && c4 > 0));
}

bool segmentMeetsBox(QPointF a, QPointF b, const QRectF& box)
{
    if (box.contains(a) || box.contains(b))
        return true;
    const QPointF corners[] = {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
    for (int k = 0; k < 4; ++k)
        if (segmentsCross(a, b, corners[k], corners[(k + 1) % 4]))
            return true;
    return false;
}

QRectF around(QPointF a, QPointF b, double margin)
{
    return QRectF(a, b).normalized().adjusted(-margin, -margin, margin, margin);
}

// Items by the square cells their boxes cover, for visiting those near a box without visiting all; an item
// whose box covers too many cells, or lies too far out for a cell, is kept apart and always visited.
class CellGrid {
public:
    explicit CellGrid(double side) : side_(side) {}

    void insert(int item, const QRectF& box)
    {
        const std::optional<Cells> cells = cellsOf(box);
        if (!cells || cells->count() > mostCells) {
            apart_.push_back(item);
            return;
        }
        for (qint64 x = cells->x0; x <= cells->x1; ++x)
            for (qint64 y = cells->y0; y <= cells->y1; ++y)
                cells_[{x, y}].push_back(item);
    }

    // Calls visit(item) for the items in the cells that box covers and those kept apart, more than once for
    // an item in several cells, until visit returns false.
    template <typename Visit> void visit(const QRectF& box, Visit visit) const
    {
        const std::optional<Cells> cells = cellsOf(box);
        const auto all = [&](const std::vector<int>& items) {
            for (int item : items)
                if (!visit(item))
                    return false;
            return true;
        };
        if (!all(apart_))
            return;
        if (!cells || cells->count() > qint64(cells_.size())) {
            for (auto it = cells_.cbegin(); it != cells_.cend(); ++it)
                if ((!cells || cells->holds(it.key())) && !all(it.value()))
                    return;
            return;
        }
        for (qint64 x = cells->x0; x <= cells->x1; ++x)
            for (qint64 y = cells->y0; y <= cells->y1; ++y)
                if (const auto found = cells_.find({x, y}); found != cells_.end() && !all(found.value()))
                    return;
    }

private:
    using Cell = QPair<qint64, qint64>;
    struct Cells {
        qint64 x0, y0, x1, y1;
        qint64 count() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
        bool holds(const Cell& c) const
        {
            return c.first >= x0 && c.first <= x1 && c.second >= y0 && c.second <= y1;
        }
    };

    std::optional<Cells> cellsOf(const QRectF& box) const
    {
        constexpr double reach = 1e12;
        const auto index = [&](double v) { return qint64(std::floor(v / side_)); };
        if (!(std::abs(box.left()) < reach && std::abs(box.right()) < reach && std::abs(box.top()) < reach &&
              std::abs(box.bottom()) < reach))
            return std::nullopt;
        return Cells{index(box.left()), index(box.top()), index(box.right()), index(box.bottom())};
    }

    double side_;
    QHash<Cell, std::vector<int>> cells_;
    std::vector<int> apart_;
};

// Where a text lies when the file gives no box: its lines from its baseline, at the width of an average
// glyph.
QRectF estimatedBox(const Text& text)
{
    const double size = 10 * text.scale;
    const QStringList lines = text.text.split(u'\n');
    qsizetype widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, line.size());
    return QRectF(text.pos.x(), text.pos.y() - 0.8 * size, 0.55 * size * double(widest),
                  (double(lines.size()) - 1) * 1.2 * size + 1.05 * size);
}

// The lines an arrow or shape draws, as segments: an arc by its chords to its middle, an ellipse as a
// polygon.
void addShapeLines(const Arrow& arrow, std::vector<QLineF>& lines)
{
    const QRectF box = QRectF(arrow.start, arrow.end).normalized();
    switch (arrow.kind) {
    case ArrowKind::Box:
    case ArrowKind::RoundedBox: {
        const QPointF corners[] = {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
        for (int k = 0; k < 4; ++k)
            lines.emplace_back(corners[k], corners[(k + 1) % 4]);
        return;
    }
    case ArrowKind::Ellipse: {
        constexpr int sides = 16;
        const auto at = [&](int k) {
            const double angle = 2 * M_PI * k / sides;
            return box.center() +
                   QPointF(box.width() / 2 * std::cos(angle), box.height() / 2 * std::sin(angle));
        };
        for (int k = 0; k < sides; ++k)
            lines.emplace_back(at(k), at(k + 1));
        return;
    }
    default: {
        const QPointF d = arrow.end - arrow.start;
        const double chord = QLineF(arrow.start, arrow.end).length();
        if (arrow.bend == 0 || chord <= 0) {
            lines.emplace_back(arrow.start, arrow.end);
            return;
        }
        const QPointF top = (arrow.start + arrow.end) / 2 + arrow.bend * QPointF(d.y(), -d.x()) / chord;
        lines.emplace_back(arrow.start, top);
        lines.emplace_back(top, arrow.end);
        return;
    }
    }
}

// The drawing's atoms, bonds, arrow lines and text boxes by cells, for counting what a group's atoms and
// bonds come too near. An atom or bond that moves is added again; its old cells keep it, and queries measure
// every item where it now lies.
class Scene {
public:
    Scene(const Document& drawing, const std::vector<std::optional<QRectF>>& textBoxes,
          const std::vector<char>& movable)
        : drawing_(drawing), grid_(cellSide(drawing))
    {
        for (const Arrow& arrow : drawing.arrows)
            addShapeLines(arrow, lines_);
        for (std::size_t k = 0; k < drawing.texts.size(); ++k) {
            const std::optional<QRectF> box = k < textBoxes.size() ? textBoxes[k] : std::nullopt;
            boxes_.push_back(box.value_or(estimatedBox(drawing.texts[k])));
            owners_.push_back(-1);
        }
        // Long labels of atoms that stay where they are reach well beyond their atoms.
        for (int i = 0; i < int(drawing.atoms.size()); ++i) {
            const Atom& atom = drawing.atoms[i];
            if (movable[i] || atom.label.size() < 3)
                continue;
            const double half = glyph * double(atom.label.size()) * 0.8;
            boxes_.emplace_back(atom.pos - QPointF(half, 5), atom.pos + QPointF(half, 5));
            owners_.push_back(i);
        }
        atoms_ = int(drawing.atoms.size());
        bonds_ = int(drawing.bonds.size());
        seen_.assign(std::size_t(atoms_ + bonds_) + lines_.size() + boxes_.size(), 0);
        for (int i = 0; i < atoms_; ++i)
            addAtom(i);
        for (int j = 0; j < bonds_; ++j)
            addBond(j);
        for (std::size_t k = 0; k < lines_.size(); ++k)
            grid_.insert(atoms_ + bonds_ + int(k), around(lines_[k].p1(), lines_[k].p2(), 0));
        for (std::size_t k = 0; k < boxes_.size(); ++k)
            grid_.insert(atoms_ + bonds_ + int(lines_.size() + k), boxes_[k]);
    }

    void addAtom(int i) { grid_.insert(i, QRectF(drawing_.atoms[i].pos, QSizeF(0, 0))); }
    void addBond(int j)
    {
        const Bond& bond = drawing_.bonds[j];
        grid_.insert(atoms_ + j, around(drawing_.atoms[bond.a].pos, drawing_.atoms[bond.b].pos, 0));
    }

    // What the group (its atoms, flagged in inGroup, and the bonds at them) comes too near or crosses where
    // it now lies, counted up to mostCollisions: atoms near atoms, bonds, arrows or inside texts outside it,
    // bonds crossing bonds, arrows or texts outside it or passing by an atom outside it.
    int collisions(const std::vector<int>& atoms, const std::vector<int>& bonds,
                   const std::vector<char>& inGroup) const
    {
        int count = 0;
        const auto pos = [&](int i) { return drawing_.atoms[i].pos; };
        const auto outside = [&](const Bond& bond) { return !inGroup[bond.a] && !inGroup[bond.b]; };
        const auto line = [&](int item) { return lines_[std::size_t(item - atoms_ - bonds_)]; };
        const auto box = [&](int item, double margin) {
            return boxes_[std::size_t(item - atoms_ - bonds_) - lines_.size()].adjusted(-margin, -margin,
                                                                                        margin, margin);
        };
        const int firstBox = atoms_ + bonds_ + int(lines_.size());
        // Atoms of the group on top of each other: a layout squeezed among the rest.
        for (std::size_t k = 0; k < atoms.size(); ++k)
            for (std::size_t m = k + 1; m < atoms.size(); ++m)
                count += closeness(QLineF(pos(atoms[k]), pos(atoms[m])).length(),
                                   clearance + glyphOf(atoms[k]) + glyphOf(atoms[m]));
        for (int a : atoms) {
            const QPointF p = pos(a);
            const double reach = clearance + glyphOf(a);
            query(around(p, p, internalBondLength), [&](int item) {
                if (item < atoms_) {
                    if (!inGroup[item])
                        count += closeness(QLineF(p, pos(item)).length(), reach + glyphOf(item));
                } else if (item < atoms_ + bonds_) {
                    const Bond& bond = drawing_.bonds[item - atoms_];
                    if (outside(bond))
                        count += closeness(distanceToSegment(p, pos(bond.a), pos(bond.b)), reach);
                } else if (item < firstBox) {
                    count += closeness(distanceToSegment(p, line(item).p1(), line(item).p2()), reach);
                } else {
                    // A text's middle a bond away or nearer also counts: a ring can enclose a short text.
                    count +=
                        box(item, glyphHeight(a)).contains(p) ||
                        (owner(item) < 0 && QLineF(p, box(item, 0).center()).length() < internalBondLength);
                }
                return count < mostCollisions;
            });
            if (count >= mostCollisions)
                return mostCollisions;
        }
        for (int j : bonds) {
            const Bond& bond = drawing_.bonds[j];
            const QPointF a = pos(bond.a), b = pos(bond.b);
            query(around(a, b, clearance + glyph), [&](int item) {
                if (item < atoms_) {
                    if (!inGroup[item] && item != bond.a && item != bond.b)
                        count += closeness(distanceToSegment(pos(item), a, b), clearance + glyphOf(item));
                } else if (item < atoms_ + bonds_) {
                    const Bond& other = drawing_.bonds[item - atoms_];
                    const bool shared =
                        other.a == bond.a || other.a == bond.b || other.b == bond.a || other.b == bond.b;
                    count += outside(other) && !shared && segmentsCross(a, b, pos(other.a), pos(other.b));
                } else if (item < firstBox) {
                    count += segmentsCross(a, b, line(item).p1(), line(item).p2());
                } else {
                    count +=
                        owner(item) != bond.a && owner(item) != bond.b && segmentMeetsBox(a, b, box(item, 1));
                }
                return count < mostCollisions;
            });
            if (count >= mostCollisions)
                return mostCollisions;
        }
        return count;
    }

private:
    // The atom whose label a box is, or -1 for a text.
    int owner(int item) const { return owners_[std::size_t(item - atoms_ - bonds_) - lines_.size()]; }

    // Whether an atom is drawn as a label rather than a bare vertex.
    bool labelled(int i) const
    {
        const Atom& atom = drawing_.atoms[i];
        return !atom.label.isEmpty() || atom.z != 6 || atom.charge != 0 || atom.radicals != 0;
    }
    // How much farther than its point an atom reaches: across half a glyph of its label, and up and down by
    // half its height.
    double glyphOf(int i) const { return labelled(i) ? glyph : 0; }
    double glyphHeight(int i) const { return labelled(i) ? 5 : 1; }

    // Cells a bond long, unless the drawing's lines are so long that they would cover too many cells.
    static double cellSide(const Document& drawing)
    {
        double length = 0;
        for (const Bond& bond : drawing.bonds)
            length += QLineF(drawing.atoms[bond.a].pos, drawing.atoms[bond.b].pos).length();
        for (const Arrow& arrow : drawing.arrows)
            length += QLineF(arrow.start, arrow.end).length();
        const double items = double(drawing.atoms.size() + drawing.bonds.size() + drawing.arrows.size()) + 1;
        const double side = std::max(internalBondLength, length / (4 * items));
        return std::isfinite(side) ? side : internalBondLength;
    }

    // Each item near box once.
    template <typename Visit> void query(const QRectF& box, Visit visit) const
    {
        ++stamp_;
        grid_.visit(box, [&](int item) {
            if (seen_[std::size_t(item)] == stamp_)
                return true;
            seen_[std::size_t(item)] = stamp_;
            return visit(item);
        });
    }

    const Document& drawing_;
    CellGrid grid_;
    std::vector<QLineF> lines_;
    std::vector<QRectF> boxes_;
    std::vector<int> owners_;
    int atoms_ = 0, bonds_ = 0;
    mutable std::vector<unsigned> seen_;
    mutable unsigned stamp_ = 0;
};

// A set of connected molecules of the drawing, atoms and bonds in index order, as a drawing of its own.
struct Piece {
    std::vector<int> atoms;
    std::vector<int> bonds;
};

// The configurations of a piece as read, in its toolkit molecule (atom i for the piece's atom i, the atoms of
// expanded labels after them); perceived is false when the molecule does not sanitise, so that it has none.
struct PieceStereo {
    std::unique_ptr<RDKit::RWMol> mol;
    bool perceived = false;
};

// A fresh layout of a group, in points: its atoms, and one atom for each atom outside it that a bond of the
// group reaches, with that atom's index in the piece.
struct FreshLayout {
    std::vector<QPointF> atoms;
    std::vector<QPointF> outside;
    std::vector<int> standsFor;
};

// The group's atoms (indices into the piece) with every bond at them, the atoms outside it as dummy atoms,
// laid out by the toolkit: each atom with the hydrogens that read, the piece's molecule, gives it, each
// double bond with the configuration it has there. Bonds the molecule leaves out (interactions, partial
// bonds) are laid out as single bonds, so that the group keeps clear of what they join. Empty when the layout
// fails.
std::optional<FreshLayout> freshLayout(const Document& piece, const RDKit::ROMol& read,
                                       const std::vector<int>& group)
{
    std::vector<int> index(piece.atoms.size(), -1);
    RDKit::RWMol fresh;
    for (int a : group) {
        const Atom& source = piece.atoms[std::size_t(a)];
        auto atom = std::make_unique<RDKit::Atom>(source.z);
        atom->setFormalCharge(source.charge);
        atom->setNumExplicitHs(read.getAtomWithIdx(unsigned(a))->getTotalNumHs());
        atom->setNoImplicit(true);
        index[std::size_t(a)] = int(fresh.addAtom(atom.release(), false, true));
    }
    FreshLayout layout;
    for (const Bond& bond : piece.bonds) {
        if ((index[std::size_t(bond.a)] < 0 && index[std::size_t(bond.b)] < 0) || bond.a == bond.b)
            continue;
        for (int end : {bond.a, bond.b})
            if (index[std::size_t(end)] < 0) {
                auto dummy = std::make_unique<RDKit::Atom>(0);
                dummy->setNoImplicit(true);
                index[std::size_t(end)] = int(fresh.addAtom(dummy.release(), false, true));
                layout.standsFor.push_back(end);
            }
        const unsigned a = unsigned(index[std::size_t(bond.a)]), b = unsigned(index[std::size_t(bond.b)]);
        if (!fresh.getBondBetweenAtoms(a, b))
            fresh.addBond(a, b,
                          bond.order == 3   ? RDKit::Bond::TRIPLE
                          : bond.order == 2 ? RDKit::Bond::DOUBLE
                                            : RDKit::Bond::SINGLE);
    }
    const auto mapped = [&](int atom) {
        return atom >= 0 && atom < int(index.size()) ? index[std::size_t(atom)] : -1;
    };
    for (const RDKit::Bond* bond : read.bonds()) {
        const RDKit::Bond::BondStereo stereo = bond->getStereo();
        const RDKit::INT_VECT& ends = bond->getStereoAtoms();
        if (stereo < RDKit::Bond::STEREOZ || ends.size() != 2)
            continue;
        const int b = mapped(int(bond->getBeginAtomIdx())), e = mapped(int(bond->getEndAtomIdx()));
        const int s0 = mapped(ends[0]), s1 = mapped(ends[1]);
        RDKit::Bond* made = b < 0 || e < 0 || s0 < 0 || s1 < 0
                                ? nullptr
                                : fresh.getBondBetweenAtoms(unsigned(b), unsigned(e));
        if (!made || made->getBondType() != RDKit::Bond::DOUBLE)
            continue;
        // The toolkit's E and Z name the sides of the stereo atoms, whose priorities differ in the group
        // alone.
        made->setStereoAtoms(unsigned(s0), unsigned(s1));
        made->setStereo(stereo == RDKit::Bond::STEREOZ || stereo == RDKit::Bond::STEREOCIS
                            ? RDKit::Bond::STEREOCIS
                            : RDKit::Bond::STEREOTRANS);
    }
    try {
        fresh.updatePropertyCache(false);
        RDKit::MolOps::findSSSR(fresh);
        // Triple bonds and cumulenes are drawn straight from their atoms' hybridisation.
        RDKit::MolOps::setHybridization(fresh);
        standardLayout2D(fresh);
    } catch (...) {
        return std::nullopt;
    }
    const RDKit::Conformer& conf = fresh.getConformer();
    const auto at = [&](int i) {
        const RDGeom::Point3D& p = conf.getAtomPos(unsigned(i));
        return QPointF(p.x * pointsPerUnit, -p.y * pointsPerUnit);
    };
    for (std::size_t k = 0; k < group.size(); ++k)
        layout.atoms.push_back(at(int(k)));
    for (std::size_t k = 0; k < layout.standsFor.size(); ++k)
        layout.outside.push_back(at(int(group.size() + k)));
    return layout;
}

// A layout by the toolkit of the first atoms of a drawing, free, among the others, which stay where they are
// drawn, atom head (-1 for none) going to target; empty when the toolkit moves an atom it was to keep or
// fails.
std::optional<std::vector<QPointF>> layoutAmongTheRest(const Document& near, int free, int head,
                                                       QPointF target)
{
    const auto unit = [](QPointF p) {
        return RDGeom::Point2D(p.x() / pointsPerUnit, -p.y() / pointsPerUnit);
    };
    try {
        std::unique_ptr<RDKit::RWMol> mol = moleculeFromDocument(near, false);
        prepareMolecule(*mol, true);
        RDGeom::INT_POINT2D_MAP fixed;
        for (int i = free; i < int(near.atoms.size()); ++i)
            fixed[i] = unit(near.atoms[std::size_t(i)].pos);
        if (head >= 0)
            fixed[head] = unit(target);
        RDDepict::compute2DCoords(*mol, &fixed, false, true, 0, 0, 0, false, true);
        const RDKit::Conformer& conf = mol->getConformer();
        for (const auto& [i, p] : fixed) {
            const RDGeom::Point3D& q = conf.getAtomPos(unsigned(i));
            if (std::abs(q.x - p.x) > 1e-3 || std::abs(q.y - p.y) > 1e-3)
                return std::nullopt;
        }
        std::vector<QPointF> out;
        for (int a = 0; a < free; ++a) {
            const RDGeom::Point3D& q = conf.getAtomPos(unsigned(a));
            out.emplace_back(q.x * pointsPerUnit, -q.y * pointsPerUnit);
        }
        return out;
    } catch (...) {
        return std::nullopt;
    }
}

// Moves of a group away from its label, nearest first, in steps of half a bond up to two bonds either way.
const std::vector<QPointF>& shifts()
{
    static const std::vector<QPointF> table = [] {
        std::vector<QPointF> out;
        for (int x = -4; x <= 4; ++x)
            for (int y = -4; y <= 4; ++y)
                out.emplace_back(x * clearance, y * clearance);
        std::stable_sort(out.begin(), out.end(), [](QPointF a, QPointF b) {
            return QPointF::dotProduct(a, a) < QPointF::dotProduct(b, b);
        });
        return out;
    }();
    return table;
}

QPointF turned(QPointF p, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return QPointF(p.x() * c - p.y() * s, p.x() * s + p.y() * c);
}

// Which atoms belong to one of the groups.
std::vector<char> groupAtoms(const Document& drawing, const std::vector<DrawnGroup>& groups)
{
    std::vector<char> grouped(drawing.atoms.size(), 0);
    for (const DrawnGroup& group : groups)
        for (int a : group.atoms)
            grouped[a] = 1;
    return grouped;
}

struct Placer {
    Document& drawing;
    const Document original;
    const std::vector<char> inAnyGroup;
    Scene scene;
    const std::vector<std::vector<int>> table;
    std::vector<int> component;
    std::vector<std::vector<int>> componentAtoms, componentBonds;
    std::vector<char> inGroup, relaid;
    std::vector<int> local;     // piece index of each drawing atom while a piece is in use, else -1
    std::vector<int> nearIndex; // the same for the surroundings of a group
    std::map<std::vector<int>, PieceStereo> stereo;
    long long budget = relayoutBudget;

    Placer(Document& d, const std::vector<DrawnGroup>& groups,
           const std::vector<std::optional<QRectF>>& boxes)
        : drawing(d), original(d), inAnyGroup(groupAtoms(d, groups)), scene(d, boxes, inAnyGroup),
          table(d.bondsAt()), component(atomComponents(d)), inGroup(d.atoms.size(), 0),
          relaid(d.atoms.size(), 0), local(d.atoms.size(), -1), nearIndex(d.atoms.size(), -1)
    {
        const int count = component.empty() ? 0 : 1 + *std::max_element(component.begin(), component.end());
        componentAtoms.resize(std::size_t(count));
        componentBonds.resize(std::size_t(count));
        for (int i = 0; i < int(d.atoms.size()); ++i)
            componentAtoms[std::size_t(component[i])].push_back(i);
        for (int j = 0; j < int(d.bonds.size()); ++j)
            componentBonds[std::size_t(component[d.bonds[j].a])].push_back(j);
    }

    // The molecules that hold the group's atoms.
    std::vector<int> componentsOf(const std::vector<int>& atoms) const
    {
        std::vector<int> components;
        for (int a : atoms)
            components.push_back(component[a]);
        std::sort(components.begin(), components.end());
        components.erase(std::unique(components.begin(), components.end()), components.end());
        return components;
    }

    Piece pieceOf(const std::vector<int>& components) const
    {
        Piece piece;
        for (int c : components) {
            piece.atoms.insert(piece.atoms.end(), componentAtoms[c].begin(), componentAtoms[c].end());
            piece.bonds.insert(piece.bonds.end(), componentBonds[c].begin(), componentBonds[c].end());
        }
        std::sort(piece.atoms.begin(), piece.atoms.end());
        std::sort(piece.bonds.begin(), piece.bonds.end());
        return piece;
    }

    // The piece as a drawing of its own, taken from source; local must number the piece's atoms.
    Document drawingOf(const Document& source, const Piece& piece) const
    {
        Document out;
        for (int a : piece.atoms)
            out.atoms.push_back(source.atoms[a]);
        for (int j : piece.bonds) {
            Bond bond = source.bonds[j];
            bond.a = local[bond.a];
            bond.b = local[bond.b];
            out.bonds.push_back(bond);
        }
        return out;
    }

    // The piece's toolkit molecule from source with its configurations perceived; null when the toolkit
    // cannot build it.
    std::unique_ptr<RDKit::RWMol> moleculeOf(const Document& source, const Piece& piece, bool& perceived)
    {
        budget -= (long long)piece.atoms.size();
        try {
            std::unique_ptr<RDKit::RWMol> mol = moleculeFromDocument(drawingOf(source, piece), true);
            perceived = prepareMolecule(*mol, true);
            return mol;
        } catch (...) {
            return nullptr;
        }
    }

    void place(const DrawnGroup& group)
    {
        const int size = int(group.atoms.size());
        if (size == 0 || size > largestGroup || budget <= 0)
            return;
        for (int a : group.atoms)
            inGroup[a] = 1;
        placeMarked(group);
        for (int a : group.atoms)
            inGroup[a] = 0;
    }

    void placeMarked(const DrawnGroup& group)
    {
        // The bonds at the group's atoms, each once, and those that leave it.
        std::vector<int> bonds;
        std::vector<int> leaving;
        for (int a : group.atoms)
            for (int j : table[a]) {
                const Bond& bond = drawing.bonds[j];
                const int other = bond.a == a ? bond.b : bond.a;
                if (!inGroup[other])
                    leaving.push_back(j);
                if (!inGroup[other] || a <= other)
                    bonds.push_back(j);
            }
        std::sort(bonds.begin(), bonds.end());
        bonds.erase(std::unique(bonds.begin(), bonds.end()), bonds.end());
        const bool hasAnchor = group.anchor >= 0 && inGroup[group.anchor];
        const bool displaced = hasAnchor && group.point &&
                               QLineF(drawing.atoms[group.anchor].pos, *group.point).length() > clearance;
        const int before = scene.collisions(group.atoms, bonds, inGroup);
        if (!displaced && before == 0)
            return;

        const std::vector<int> components = componentsOf(group.atoms);
        const Piece piece = pieceOf(components);
        if (int(piece.atoms.size()) > maxMoleculeAtoms)
            return;
        for (int k = 0; k < int(piece.atoms.size()); ++k)
            local[piece.atoms[k]] = k;
        placeInPiece(group, piece, stereo[components], bonds, leaving, displaced, before);
        for (int a : piece.atoms)
            local[a] = -1;
    }

    // Tries the placements of the group in the order of their collisions, the first whose stereo settles
    // winning; none wins that collides no less than the file's own drawing of a group lying at its label.
    void placeInPiece(const DrawnGroup& group, const Piece& piece, PieceStereo& read,
                      const std::vector<int>& bonds, const std::vector<int>& leaving, bool displaced,
                      int before)
    {
        if (!read.mol) {
            read.mol = moleculeOf(original, piece, read.perceived);
            if (!read.mol)
                return;
        }
        std::vector<int> members;
        for (int a : group.atoms)
            members.push_back(local[a]);
        budget -= 4LL * (long long)piece.atoms.size();
        const std::optional<FreshLayout> fresh = freshLayout(drawingOf(drawing, piece), *read.mol, members);
        if (!fresh)
            return;

        std::vector<QPointF> kept;
        for (int a : group.atoms)
            kept.push_back(drawing.atoms[a].pos);
        std::vector<std::vector<QPointF>> candidates = placements(group, *fresh, piece, leaving);
        std::vector<std::pair<int, int>> order; // collisions, candidate
        for (int k = 0; k < int(candidates.size()); ++k) {
            setPositions(group.atoms, candidates[k]);
            order.emplace_back(scene.collisions(group.atoms, bonds, inGroup), k);
        }
        std::stable_sort(order.begin(), order.end());
        const std::vector<Bond> bondsBefore = bondsOf(piece);
        for (const auto& [collisions, k] : order) {
            if (!displaced && collisions >= before)
                break;
            setPositions(group.atoms, candidates[k]);
            for (int a : group.atoms)
                relaid[a] = 1;
            if (settleStereo(piece, read))
                return accept(group, bonds);
            for (int a : group.atoms)
                relaid[a] = 0;
            restoreBonds(piece, bondsBefore);
            if (budget <= 0)
                break;
        }
        setPositions(group.atoms, kept);
    }

    void accept(const DrawnGroup& group, const std::vector<int>& bonds)
    {
        for (int a : group.atoms)
            scene.addAtom(a);
        for (int j : bonds)
            scene.addBond(j);
        // The file's double-bond sides were chosen for the old geometry.
        for (int j : bonds)
            drawing.bonds[j].position = BondPosition::Auto;
    }

    void setPositions(const std::vector<int>& atoms, const std::vector<QPointF>& positions)
    {
        for (std::size_t k = 0; k < atoms.size(); ++k)
            drawing.atoms[atoms[k]].pos = positions[k];
    }

    std::vector<Bond> bondsOf(const Piece& piece) const
    {
        std::vector<Bond> out;
        for (int j : piece.bonds)
            out.push_back(drawing.bonds[j]);
        return out;
    }

    void restoreBonds(const Piece& piece, const std::vector<Bond>& bonds)
    {
        for (std::size_t k = 0; k < piece.bonds.size(); ++k)
            drawing.bonds[piece.bonds[k]] = bonds[k];
    }

    // Where the group may go. For a group bonded to the rest, its attachment atom goes on the label's point:
    // laid out by the toolkit among the rest of its molecule, which stays where it is, or its fresh layout
    // with the atoms outside it turned onto the directions of the atoms it is bonded to, as laid out and
    // mirrored, then turned in steps of 30 degrees either way. For a group standing alone, centred on its
    // label (its text, else its point, else where its atoms are), as laid out and mirrored, then moved around
    // that place in steps of half a bond, nearest first.
    std::vector<std::vector<QPointF>> placements(const DrawnGroup& group, const FreshLayout& fresh,
                                                 const Piece& piece, const std::vector<int>& leaving)
    {
        std::vector<std::vector<QPointF>> out;
        const int size = int(group.atoms.size());
        const auto mirrored = [](const std::vector<QPointF>& points, bool mirror) {
            std::vector<QPointF> out = points;
            if (mirror)
                for (QPointF& p : out)
                    p.setY(-p.y());
            return out;
        };
        if (leaving.empty()) {
            QPointF centre = group.labelBox ? group.labelBox->center() : group.point.value_or(QPointF());
            if (!group.labelBox && !group.point) {
                centre = QPointF();
                for (int a : group.atoms)
                    centre += drawing.atoms[a].pos / double(size);
            }
            for (const QPointF& shift : shifts())
                for (const bool mirror : {false, true}) {
                    const std::vector<QPointF> points = mirrored(fresh.atoms, mirror);
                    QPointF middle;
                    for (const QPointF& p : points)
                        middle += p / double(size);
                    std::vector<QPointF> placed;
                    for (const QPointF& p : points)
                        placed.push_back(p - middle + centre + shift);
                    out.push_back(std::move(placed));
                }
            return out;
        }
        // The attachment atom: the anchor when a bond from outside ends at it, else the first that one does.
        const auto attaches = [&](int a) {
            return std::any_of(leaving.begin(), leaving.end(),
                               [&](int j) { return drawing.bonds[j].a == a || drawing.bonds[j].b == a; });
        };
        int head = group.anchor >= 0 && inGroup[group.anchor] && attaches(group.anchor) ? group.anchor : -1;
        for (std::size_t k = 0; head < 0 && k < leaving.size(); ++k) {
            const Bond& bond = drawing.bonds[leaving[k]];
            head = inGroup[bond.a] ? bond.a : bond.b;
        }
        const int headIndex =
            int(std::find(group.atoms.begin(), group.atoms.end(), head) - group.atoms.begin());
        const QPointF target = group.point.value_or(drawing.atoms[head].pos);
        if (std::optional<std::vector<QPointF>> amid =
                layoutAmongTheRest(surroundings(group.atoms), size, headIndex, target))
            out.push_back(std::move(*amid));
        for (int turns = 0; turns < 12; ++turns)
            for (const bool mirror : {false, true}) {
                // 0, 30, -30, 60, -60 ... 180 degrees.
                const double tilt = M_PI / 6 * ((turns + 1) / 2) * (turns % 2 ? 1 : -1);
                const std::vector<QPointF> points = mirrored(fresh.atoms, mirror);
                const std::vector<QPointF> outside = mirrored(fresh.outside, mirror);
                const QPointF from = points[std::size_t(headIndex)];
                double dot = 0, cross = 0;
                for (std::size_t k = 0; k < outside.size(); ++k) {
                    const QPointF v = outside[k] - from;
                    const QPointF w =
                        drawing.atoms[piece.atoms[std::size_t(fresh.standsFor[k])]].pos - target;
                    dot += QPointF::dotProduct(v, w);
                    cross += v.x() * w.y() - v.y() * w.x();
                }
                const double angle = (dot == 0 && cross == 0 ? 0 : std::atan2(cross, dot)) + tilt;
                std::vector<QPointF> placed;
                for (const QPointF& p : points)
                    placed.push_back(target + turned(p - from, angle));
                out.push_back(std::move(placed));
            }
        return out;
    }

    // The group's atoms, then the atoms up to a few bonds from them, as a drawing with the bonds among them.
    Document surroundings(const std::vector<int>& atoms)
    {
        constexpr int reach = 3;
        std::vector<int> taken = atoms;
        for (std::size_t k = 0; k < taken.size(); ++k)
            nearIndex[taken[k]] = int(k);
        for (std::size_t from = 0, depth = 0; depth < reach; ++depth) {
            const std::size_t to = taken.size();
            for (std::size_t k = from; k < to; ++k)
                for (int other : neighborsVia(drawing, table, taken[k]))
                    if (nearIndex[other] < 0) {
                        nearIndex[other] = int(taken.size());
                        taken.push_back(other);
                    }
            from = to;
        }
        Document near;
        for (int a : taken)
            near.atoms.push_back(drawing.atoms[a]);
        for (int a : taken)
            for (int j : table[a]) {
                Bond bond = drawing.bonds[j];
                if (bond.a != a || nearIndex[bond.b] < 0)
                    continue;
                bond.a = nearIndex[bond.a];
                bond.b = nearIndex[bond.b];
                // What an interaction joins is kept clear like what a bond joins.
                if (drawingOnly(bond))
                    bond.stereo = BondStereo::None;
                near.bonds.push_back(bond);
            }
        for (int a : taken)
            nearIndex[a] = -1;
        return near;
    }

    // The bond between two atoms that reaches the molecule, or -1.
    int chemicalBond(int a, int b) const
    {
        for (int j : table[a]) {
            const Bond& bond = drawing.bonds[j];
            if (((bond.a == a && bond.b == b) || (bond.a == b && bond.b == a)) && !drawingOnly(bond))
                return j;
        }
        return -1;
    }

    // Gives the atoms laid out afresh their configurations as read, through wedges chosen for their new
    // geometry, and tells whether every atom of a group and every double bond at one keeps its configuration.
    // The wedges of the atoms around stay as drawn.
    bool settleStereo(const Piece& piece, const PieceStereo& read)
    {
        // A molecule the toolkit does not sanitise has no configurations to keep; its wedges stay on their
        // bonds.
        if (!read.perceived)
            return true;
        for (int j : piece.bonds) {
            Bond& bond = drawing.bonds[j];
            if (relaid[bond.a] && (bond.stereo == BondStereo::Wedge || bond.stereo == BondStereo::Hash))
                bond.stereo = BondStereo::None;
        }
        bool perceived = false;
        std::unique_ptr<RDKit::RWMol> mol = moleculeOf(drawing, piece, perceived);
        if (!mol || !perceived)
            return false;
        const int count = int(piece.atoms.size());
        for (int k = 0; k < count; ++k)
            if (relaid[piece.atoms[k]])
                mol->getAtomWithIdx(unsigned(k))
                    ->setChiralTag(read.mol->getAtomWithIdx(unsigned(k))->getChiralTag());
        // The wedges kept are the toolkit's to keep.
        for (int j : piece.bonds) {
            const Bond& bond = drawing.bonds[j];
            if (bond.stereo != BondStereo::Wedge && bond.stereo != BondStereo::Hash)
                continue;
            if (RDKit::Bond* made =
                    mol->getBondBetweenAtoms(unsigned(local[bond.a]), unsigned(local[bond.b])))
                made->setBondDir(bond.stereo == BondStereo::Wedge ? RDKit::Bond::BEGINWEDGE
                                                                  : RDKit::Bond::BEGINDASH);
        }
        try {
            const RDKit::Conformer& conf = mol->getConformer();
            for (const auto& [bondIndex, atomIndex] : RDKit::pickBondsToWedge(*mol)) {
                if (atomIndex >= count || !relaid[piece.atoms[std::size_t(atomIndex)]])
                    continue;
                const RDKit::Bond* made = mol->getBondWithIdx(unsigned(bondIndex));
                if (made->getBondDir() != RDKit::Bond::NONE)
                    continue;
                const RDKit::Bond::BondDir dir =
                    RDKit::DetermineBondWedgeState(made, unsigned(atomIndex), &conf);
                if (dir != RDKit::Bond::BEGINWEDGE && dir != RDKit::Bond::BEGINDASH)
                    continue;
                const int from = piece.atoms[std::size_t(atomIndex)];
                const int to = piece.atoms[made->getOtherAtomIdx(unsigned(atomIndex))];
                const int j = chemicalBond(from, to);
                if (j < 0)
                    continue;
                Bond& bond = drawing.bonds[j];
                bond.a = from;
                bond.b = to;
                bond.stereo = dir == RDKit::Bond::BEGINWEDGE ? BondStereo::Wedge : BondStereo::Hash;
            }
        } catch (...) {
            return false;
        }
        std::unique_ptr<RDKit::RWMol> check = moleculeOf(drawing, piece, perceived);
        if (!check || !perceived || check->getNumAtoms() != read.mol->getNumAtoms() ||
            check->getNumBonds() != read.mol->getNumBonds())
            return false;
        for (int k = 0; k < count; ++k)
            if (inAnyGroup[piece.atoms[k]] && check->getAtomWithIdx(unsigned(k))->getChiralTag() !=
                                                  read.mol->getAtomWithIdx(unsigned(k))->getChiralTag())
                return false;
        for (const RDKit::Bond* bond : check->bonds()) {
            const unsigned b = bond->getBeginAtomIdx(), e = bond->getEndAtomIdx();
            const bool atGroup = (int(b) < count && inAnyGroup[piece.atoms[b]]) ||
                                 (int(e) < count && inAnyGroup[piece.atoms[e]]);
            if (atGroup && bond->getStereo() != read.mol->getBondWithIdx(bond->getIdx())->getStereo())
                return false;
        }
        return true;
    }
};

} // namespace

void placeGroups(Document& drawing, const std::vector<DrawnGroup>& groups,
                 const std::vector<std::optional<QRectF>>& textBoxes)
{
    if (groups.empty())
        return;
    Placer placer(drawing, groups, textBoxes);
    for (const DrawnGroup& group : groups)
        placer.place(group);
}

} // namespace chem
