#include "chem/reactions.h"

#include "chem/components.h"
#include "chem/formats.h"

#include <QPolygonF>

#include <algorithm>
#include <cstdio>

QRectF atomsBoundingRect(const Document& doc)
{
    QPolygonF points;
    points.reserve(qsizetype(doc.atoms.size()));
    for (const Atom& atom : doc.atoms)
        points.append(atom.pos);
    return points.boundingRect();
}

namespace {

bool straightReactionArrow(const Arrow& arrow)
{
    return (arrow.kind == ArrowKind::Reaction || arrow.kind == ArrowKind::Equilibrium) && arrow.bend == 0;
}

} // namespace

namespace chem {

std::optional<Reaction> reactionOf(const Document& doc)
{
    const auto arrow = std::find_if(doc.arrows.begin(), doc.arrows.end(), straightReactionArrow);
    if (arrow == doc.arrows.end())
        return std::nullopt;
    const QPointF start = arrow->start;
    const QPointF v = arrow->end - start;
    const double lengthSquared = v.x() * v.x() + v.y() * v.y();
    if (lengthSquared <= 0)
        return std::nullopt;

    Reaction reaction;
    for (Document& molecule : chem::moleculeDrawings(doc)) {
        const QPointF c = atomsBoundingRect(molecule).center();
        // Position of the centre projected onto the arrow: 0 at its start, 1 at its end.
        const double t = ((c.x() - start.x()) * v.x() + (c.y() - start.y()) * v.y()) / lengthSquared;
        std::vector<Document>& group = t < 0   ? reaction.reactants
                                       : t > 1 ? reaction.products
                                               : reaction.agents;
        group.push_back(std::move(molecule));
    }
    return reaction;
}

std::string toReactionSmiles(const Reaction& reaction)
{
    return joinSmiles(reaction.reactants) + '>' + joinSmiles(reaction.agents) + '>' +
           joinSmiles(reaction.products);
}

std::string toRxn(const Reaction& reaction)
{
    char counts[32];
    std::snprintf(counts, sizeof counts, "%3zu%3zu\n", reaction.reactants.size(), reaction.products.size());
    std::string out = std::string("$RXN\n\n  Vorlane\n\n") + counts;
    for (const std::vector<Document>* group : {&reaction.reactants, &reaction.products})
        for (const Document& molecule : *group)
            out += "$MOL\n" + toMolBlock(molecule, false);
    return out;
}

} // namespace chem

std::string joinSmiles(const std::vector<Document>& group)
{
    std::string out;
    for (const Document& molecule : group) {
        const std::string smiles = chem::toSmiles(molecule);
        if (!out.empty())
            out += '.';
        out += smiles;
    }
    return out;
}
