#include "chem/abbreviations.h"

#include "chem/conversion.h"

#include <QHash>

#include <cmath>

namespace chem {
namespace {

// Label -> SMILES of its group; the first atom of each SMILES takes the labelled atom's place.
const QHash<QString, QString>& abbreviationTable()
{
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
    return fragment->atoms.front();
}

bool attach(Document& drawing, int atom, const std::string& text)
{
    const QString label = QString::fromStdString(text);
    if (atom < 0 || atom >= int(drawing.atoms.size()) || label.size() > maxLabelLength)
        return false;
    const auto& table = abbreviationTable();
    const auto it = table.constFind(label);
    AtomBudget budget;
    const auto fragment = laidOutSmiles(it != table.cend() ? it->toStdString() : text, budget);
    if (!fragment || fragment->atoms.empty())
        return false;

    Atom& target = drawing.atoms[atom];
    target.z = fragment->atoms.front().z;
    target.charge = fragment->atoms.front().charge;
    target.label.clear();
    const int n = int(fragment->atoms.size());
    if (n == 1)
        return true;

    const int firstNew = int(drawing.atoms.size());
    const QPointF head = fragment->atoms.front().pos;
    QPointF centroid(0, 0);
    for (int k = 1; k < n; ++k)
        centroid += fragment->atoms[k].pos;
    centroid /= n - 1;
    const QPointF t = target.pos;
    const QPointF d = drawing.neighbors(atom).empty() ? QPointF(1, 0) : drawing.awayDirection(atom);
    const double theta =
        std::atan2(d.y(), d.x()) - std::atan2(centroid.y() - head.y(), centroid.x() - head.x());
    const double c = std::cos(theta);
    const double s = std::sin(theta);

    for (int k = 1; k < n; ++k) {
        Atom added = fragment->atoms[k];
        const QPointF p = added.pos - head;
        added.pos = QPointF(p.x() * c - p.y() * s + t.x(), p.x() * s + p.y() * c + t.y());
        drawing.atoms.push_back(added);
    }
    const auto renumber = [&](int k) { return k == 0 ? atom : firstNew + k - 1; };
    for (Bond bond : fragment->bonds) {
        bond.a = renumber(bond.a);
        bond.b = renumber(bond.b);
        drawing.bonds.push_back(bond);
    }
    return true;
}

Document expanded(const Document& drawing)
{
    Document copy = drawing;
    for (int i = 0; i < int(drawing.atoms.size()); ++i) {
        const QString& label = drawing.atoms[i].label;
        if (!label.isEmpty() && !attach(copy, i, label.toStdString()))
            copy.atoms[i].label.clear();
    }
    return copy;
}

} // namespace chem
