#include "chem/reaction_layout.h"

#include "chem/formats.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace {

constexpr double gap = 14.4;          // one bond length
constexpr double pitch = 43.2;        // right edge to next left edge in a row; also the shortest arrow
constexpr double arrowAdvance = 28.8; // added to the arrow length to reach the products
constexpr double plusBaseline = 3.6;  // baseline of "+" below the centre line

// Appends molecule moved so that its atoms' left edge is at x and their vertical centre at y.
void place(Document& result, const Document& molecule, double x, double y)
{
    const QRectF r = atomsBoundingRect(molecule);
    result.append(molecule, QPointF(x - r.x(), y - (r.y() + r.height() * 0.5)));
}

// A three-character count field of an RXN counts line: 0 when it is not a decimal number.
int countField(const QString& line, int from)
{
    bool ok = false;
    const int value = line.mid(from, 3).trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

void layoutRow(Document& result, double& x, const std::vector<Document>& group)
{
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (i > 0) {
            result.texts.push_back(Text{QPointF(x + gap, plusBaseline), QStringLiteral("+"), 1, QColor()});
            x += pitch;
        }
        place(result, group[i], x, 0);
        x += atomsBoundingRect(group[i]).width();
    }
}

namespace chem {

Document layoutReaction(const Reaction& reaction)
{
    Document out;
    double x = 0;
    layoutRow(out, x, reaction.reactants);

    double agentsWidth = 0, tallest = 0;
    for (const Document& agent : reaction.agents) {
        const QRectF r = atomsBoundingRect(agent);
        agentsWidth += r.width() + gap;
        tallest = std::max(tallest, r.height());
    }
    const double length = std::max(agentsWidth + gap, pitch);
    out.arrows.push_back(
        Arrow{QPointF(x + gap, 0), QPointF(x + gap + length, 0), ArrowKind::Reaction, 0, QColor(), false});

    // The agent row, 14.4 between neighbours, is centred on the arrow with the tallest agent ending 14.4
    // above it.
    double a = x + gap + (length - agentsWidth + gap) * 0.5;
    for (const Document& agent : reaction.agents) {
        place(out, agent, a, -gap - tallest * 0.5);
        a += atomsBoundingRect(agent).width() + gap;
    }

    x += length + arrowAdvance;
    layoutRow(out, x, reaction.products);
    return out;
}

Result<Document> fromReactionSmiles(const std::string& smiles)
{
    const QStringList parts =
        QString::fromUtf8(smiles.data(), qsizetype(smiles.size())).trimmed().split(u'>');
    if (parts.size() != 3)
        return Failure{"not three groups separated by \">\""};
    Reaction reaction;
    std::vector<Document>* groups[] = {&reaction.reactants, &reaction.agents, &reaction.products};
    // One budget for all the molecules of the reaction.
    AtomBudget budget;
    for (int i = 0; i < 3; ++i) {
        for (const QString& piece : parts[i].split(u'.', Qt::SkipEmptyParts)) {
            Result<Document> molecule = fromSmiles(piece.toStdString(), budget);
            if (!molecule)
                return Failure{"molecule \"" + piece.toStdString() + "\": " + molecule.reason()};
            groups[i]->push_back(std::move(*molecule));
        }
    }
    if (reaction.reactants.empty() && reaction.products.empty())
        return Failure{"has neither reactants nor products"};
    return layoutReaction(reaction);
}

Result<Document> fromRxn(const std::string& rxn)
{
    QString text = QString::fromUtf8(rxn.data(), qsizetype(rxn.size()));
    text.remove(u'\r');
    if (!text.startsWith(QLatin1String("$RXN")))
        return Failure{"does not begin with $RXN"};
    const QString countsLine = text.section(u'\n', 4, 4);
    const int reactants = countField(countsLine, 0);
    const int products = countField(countsLine, 3);
    // A negative count is no reaction either.
    const int wanted = reactants + products;
    if (reactants < 0 || products < 0 || wanted == 0)
        return Failure{"its counts line declares no reactants and no products"};
    // A molecule starts after a line that is "$MOL"; the text of a line holds no other.
    static const QRegularExpression molLine(QStringLiteral("(?<![^\\n])\\$MOL\\n"));
    const QStringList parts = text.split(molLine);
    if (parts.size() - 1 < wanted)
        return Failure{"its counts line declares " + std::to_string(wanted) + " molecules, but it holds " +
                       std::to_string(parts.size() - 1) + " $MOL blocks"};

    Reaction reaction;
    // One budget for all the molecules of the reaction.
    AtomBudget budget;
    for (int i = 0; i < wanted; ++i) {
        Result<Document> molecule = fromMolBlock(parts[i + 1].toStdString(), budget);
        if (molecule && molecule->atoms.empty())
            molecule = Failure{"has no atoms"};
        if (!molecule)
            return Failure{"molecule " + std::to_string(i + 1) + ": " + molecule.reason()};
        (i < reactants ? reaction.reactants : reaction.products).push_back(std::move(*molecule));
    }
    return layoutReaction(reaction);
}

} // namespace chem
