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

// The connected molecules of a drawing, ordered by their lowest atom index; each keeps its atoms and bonds in
// source order, renumbered from 0.
std::vector<Document> molecules(const Document& doc)
{
    const std::vector<int> component = chem::atomComponents(doc);
    std::vector<int> local(component.size());
    std::vector<Document> out(component.empty() ? 0
                                                : 1 + *std::max_element(component.begin(), component.end()));
    for (std::size_t i = 0; i < component.size(); ++i) {
        Document& molecule = out[component[i]];
        local[i] = int(molecule.atoms.size());
        molecule.atoms.push_back(doc.atoms[i]);
    }
    for (Bond bond : doc.bonds) {
        Document& molecule = out[component[bond.a]];
        bond.a = local[bond.a];
        bond.b = local[bond.b];
        molecule.bonds.push_back(bond);
    }
    return out;
}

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
    for (Document& molecule : molecules(doc)) {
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
