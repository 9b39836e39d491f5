/*
 * Turns atom labels into real atoms. A fixed table maps abbreviation labels to SMILES, any other
 * label is tried as SMILES itself, and laidOutSmiles lays either out as a small document whose
 * first atom stands for the labelled atom. graft writes such a fragment into a drawing in place of
 * that atom, turned to point away from its neighbours: attach does this for one atom, and expanded
 * does it for every labelled atom of a copy. labelAtoms estimates from the text alone how many
 * atoms a label will put in, without laying anything out.
 */
#include "chem/abbreviations.h"

#include "chem/conversion.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace chem {
namespace {

// Label -> SMILES of its group; the first atom of each SMILES takes the labelled atom's place.
const QHash<QString, QString>& abbreviationTable()
{
    // Built once, on the first call, and shared by every later lookup; keys are unique, values
    // need not be.
    static const QHash<QString, QString> table = {
        {"Me", "C"},
        {"Et", "CC"},
        {"iPr", "C(C)C"},
        {"tBu", "C(C)(C)C"},
        {"Ph", "c1ccccc1"},
        {"OMe", "OC"},
        {"NO2", "[N+](=O)[O-]"},
        {"CF3", "C(F)(F)F"},
        {"CN", "C#N"},
        {"CO2Me", "C(=O)OC"},
        {"CO2Et", "C(=O)OCC"},
        {"CO2H", "C(=O)O"},
        {"CHO", "C=O"},
        {"CH2OH", "CO"},
        {"Ac", "C(C)=O"},
        {"OAc", "OC(C)=O"},
        {"N3", "N=[N+]=[N-]"},
        {"Boc", "C(=O)OC(C)(C)C"},
        {"Cbz", "C(=O)OCc1ccccc1"},
        {"Fmoc", "C(=O)OCC1c2ccccc2-c2ccccc21"},
        {"Bn", "Cc1ccccc1"},
        {"Bz", "C(=O)c1ccccc1"},
        {"MgBr", "[Mg]Br"},
        {"SO2Me", "S(=O)(=O)C"},
        {"Ts", "S(=O)(=O)c1ccc(C)cc1"},
        {"Ms", "S(=O)(=O)C"}, // same group as SO2Me
        {"Tf", "S(=O)(=O)C(F)(F)F"},
        {"OTf", "OS(=O)(=O)C(F)(F)F"},
        {"OTs", "OS(=O)(=O)c1ccc(C)cc1"},
        {"TMS", "[Si](C)(C)C"},
        {"TBS", "[Si](C)(C)C(C)(C)C"},
        {"OTBS", "O[Si](C)(C)C(C)(C)C"},
        {"PMB", "Cc1ccc(OC)cc1"},
        {"Bpin", "B1OC(C)(C)C(C)(C)O1"},
        {"nBu", "CCCC"},
        {"Pr", "CCC"},
        {"Cy", "C1CCCCC1"},
    };
    return table;
}

} // namespace

QStringList abbreviations()
{
    return abbreviationTable().keys();
}

std::optional<Atom> abbreviationHead(const QString& label)
{
    const auto& table = abbreviationTable();
    const auto it = table.constFind(label);
    if (it == table.cend())
        return std::nullopt;
    AtomBudget budget;
    const auto fragment = laidOutSmiles(it->toStdString(), budget);
    if (!fragment || fragment->atoms.empty())
        return std::nullopt;
    // The group's first atom is the one that takes the labelled atom's place, so it is the head
    // returned.
    return fragment->atoms.front();
}

namespace {

// The laid-out group that label names, an abbreviation or a SMILES fragment; empty when it gives none or is
// longer than maxLabelLength.
std::optional<Document> labelFragment(const QString& label)
{
    // Over-long text is refused before any lookup or layout, whether or not it would name a group.
    if (label.size() > maxLabelLength)
        return std::nullopt;
    const auto& table = abbreviationTable();
    const auto it = table.constFind(label);
    AtomBudget budget;
    // A table hit lays out its SMILES and anything else is laid out as written: "Et" gives "CC",
    // while "CCO", in no table, is read as three atoms of its own.
    Result<Document> fragment = laidOutSmiles((it != table.cend() ? *it : label).toStdString(), budget);
    if (!fragment || fragment->atoms.empty())
        return std::nullopt;
    return std::move(*fragment);
}

// Puts the fragment in place of atom, its first atom taking the atom's element and charge and the rest turned
// to point away from around, the atoms bonded to it.
void graft(Document& drawing, int atom, const Document& fragment, const std::vector<int>& around)
{
    // The labelled atom stays where it is, with its position and bonds, and becomes the fragment's
    // head; clearing its label keeps it from being expanded again.
    Atom& target = drawing.atoms[atom];
    target.z = fragment.atoms.front().z;
    target.charge = fragment.atoms.front().charge;
    target.label.clear();
    const int n = int(fragment.atoms.size());
    // A one-atom group such as "Me" ("C") only changes the element, so no atoms or bonds are
    // added.
    if (n == 1)
        return;

    // Appended atoms start at this index, which renumber relies on.
    const int firstNew = int(drawing.atoms.size());
    const QPointF head = fragment.atoms.front().pos;
    QPointF centroid(0, 0);
    for (int k = 1; k < n; ++k)
        centroid += fragment.atoms[k].pos;
    // n is at least 2 here, so the divisor is never zero; the centroid gives the direction the
    // group points in its own layout.
    centroid /= n - 1;
    const QPointF t = target.pos;
    // An atom with no neighbours gets its group pointing along +x.
    const QPointF d = around.empty() ? QPointF(1, 0) : drawing.awayDirection(atom, around);
    // The angle that turns the head-to-centroid direction onto d: with the centroid straight above
    // the head (90°) and d along +x (0°), theta is −90°, swinging the group to the right.
    const double theta =
        std::atan2(d.y(), d.x()) - std::atan2(centroid.y() - head.y(), centroid.x() - head.x());
    const double c = std::cos(theta);
    const double s = std::sin(theta);

    for (int k = 1; k < n; ++k) {
        Atom added = fragment.atoms[k];
        const QPointF p = added.pos - head;
        // Each atom is rotated about the head, then moved so that the head lands on the target's
        // position.
        added.pos = QPointF(p.x() * c - p.y() * s + t.x(), p.x() * s + p.y() * c + t.y());
        drawing.atoms.push_back(added);
    }
    // Fragment atom 0 is the target itself and atom k is the (k−1)th appended one: with 10 drawing
    // atoms and atom 3 labelled "Et", fragment bond 0–1 becomes bond 3–10.
    const auto renumber = [&](int k) { return k == 0 ? atom : firstNew + k - 1; };
    for (Bond bond : fragment.bonds) {
        bond.a = renumber(bond.a);
        bond.b = renumber(bond.b);
        drawing.bonds.push_back(bond);
    }
}

// Atoms written in SMILES text, counted as labelAtoms counts them.
long smilesAtoms(QStringView smiles)
{
    long atoms = 0;
    for (qsizetype i = 0; i < smiles.size(); ++i) {
        const char16_t c = smiles[i].unicode();
        const char16_t next = i + 1 < smiles.size() ? smiles[i + 1].unicode() : u'\0';
        // A bracket atom counts once whatever it holds, so "[N+](=O)[O-]" counts 3.
        if (c == u'[') {
            const qsizetype close = smiles.indexOf(u']', i);
            // An unclosed bracket ends the count.
            if (close < 0)
                break;
            ++atoms;
            i = close;
        } else if ((c == u'C' && next == u'l') || (c == u'B' && next == u'r')) {
            // Cl and Br each count as one atom, and their second letter is skipped.
            ++atoms;
            ++i;
        } else if (QStringView(u"BCNOPSFIbcnops*").contains(QChar(c))) {
            // Organic-subset, aromatic and star symbols count one each; digits, bonds and
            // parentheses count nothing, so "C(=O)OC" counts 4.
            ++atoms;
        }
    }
    return atoms;
}

} // namespace

bool attach(Document& drawing, int atom, const std::string& text)
{
    // An index outside the drawing fails before anything changes.
    if (atom < 0 || atom >= int(drawing.atoms.size()))
        return false;
    const std::optional<Document> fragment = labelFragment(QString::fromStdString(text));
    if (!fragment)
        return false;
    // Neighbours are taken before graft adds any bond, so the group points away from the atom's
    // existing neighbours only.
    graft(drawing, atom, *fragment, drawing.neighbors(atom));
    return true;
}

Document expanded(const Document& drawing)
{
    // Grafts add bonds only to the atom they expand and to atoms they add, so each atom keeps the neighbours
    // and the positions it has in the drawing.
    Document copy = drawing;
    // The bond table comes from the unchanged drawing, so neighbour lookups are not affected by
    // the atoms and bonds the loop appends to copy.
    const std::vector<std::vector<int>> table = drawing.bondsAt();
    // One entry per distinct label; a label that gives no group is stored as empty so that it is
    // not laid out a second time.
    QHash<QString, std::optional<Document>> fragments;
    for (int i = 0; i < int(drawing.atoms.size()); ++i) {
        const QString& label = drawing.atoms[i].label;
        if (label.isEmpty())
            continue;
        auto found = fragments.constFind(label);
        if (found == fragments.cend())
            found = fragments.insert(label, labelFragment(label));
        // A label that gives no group is dropped, and the atom stays as its element.
        if (*found)
            graft(copy, i, **found, neighborsVia(drawing, table, i));
        else
            copy.atoms[i].label.clear();
    }
    return copy;
}

Expansion expansionOf(const Document& drawing)
{
    // The Expansion keeps a reference to drawing and owns the expanded copy.
    return {drawing, expanded(drawing)};
}

long labelAtoms(const QString& label)
{
    if (label.size() > maxLabelLength)
        return 1;
    const auto& table = abbreviationTable();
    const auto it = table.constFind(label);
    // The count comes from the group's SMILES when the label is in the table, else from the label
    // itself: "CO2Me" gives "C(=O)OC", 4 atoms, while "123" writes no atom symbol, counts 0 and is
    // raised to 1.
    return std::max(1L, smilesAtoms(it != table.cend() ? *it : label));
}

} // namespace chem
