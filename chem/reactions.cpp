/*
 * Turns a drawing into a reaction and a reaction into text. reactionOf sorts each separate
 * molecule of the drawing into reactants, agents or products, by where its centre projects onto
 * the first straight reaction or equilibrium arrow. toReactionSmiles writes each group through
 * joinSmiles. toRxn writes an RXN header and counts line followed by one MOL block per reactant
 * and product. Each writer stops at the first molecule that fails, and prefixes the failure with
 * the group or molecule it came from.
 */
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
    // An empty point list gives the null rectangle.
    return points.boundingRect();
}

namespace {

// A bent arrow has no straight line to project molecules onto.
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
    // A zero-length arrow would divide by zero below.
    if (lengthSquared <= 0)
        return std::nullopt;

    Reaction reaction;
    for (Document& molecule : chem::moleculeDrawings(doc)) {
        const QPointF c = atomsBoundingRect(molecule).center();
        // Position of the centre projected onto the arrow: 0 at its start, 1 at its end.
        const double t = ((c.x() - start.x()) * v.x() + (c.y() - start.y()) * v.y()) / lengthSquared;
        // For an arrow from (0, 0) to (100, 0), a centre at x = -30 gives t = -0.3 (reactant), x =
        // 50 gives 0.5 (agent) and x = 130 gives 1.3 (product). A centre exactly at either end is
        // an agent, and distance off the arrow line is ignored.
        std::vector<Document>& group = t < 0   ? reaction.reactants
                                       : t > 1 ? reaction.products
                                               : reaction.agents;
        group.push_back(std::move(molecule));
    }
    return reaction;
}

Result<std::string> toReactionSmiles(const Reaction& reaction)
{
    std::string out;
    const std::pair<const char*, const std::vector<Document>*> groups[] = {
        {"reactants", &reaction.reactants}, {"agents", &reaction.agents}, {"products", &reaction.products}};
    for (const auto& [name, group] : groups) {
        const Result<std::string> smiles = joinSmiles(*group);
        if (!smiles)
            return Failure{std::string(name) + ": " + smiles.reason()};
        // '>' goes before agents and before products, so a reaction with no agents writes "A>>B".
        if (group != &reaction.reactants)
            out += '>';
        out += *smiles;
    }
    return out;
}

Result<std::string> toRxn(const Reaction& reaction, std::vector<std::string>* warnings)
{
    for (const auto& [name, count] : {std::pair("reactants", reaction.reactants.size()),
                                      std::pair("products", reaction.products.size())}) {
        // Each count is a three-character field, so 999 is the largest that fits.
        if (count > maxRxnMolecules)
            return Failure{std::to_string(count) + " " + name + ", more than the " +
                           std::to_string(maxRxnMolecules) + " the RXN counts line holds"};
    }
    char counts[32];
    // %3zu right-aligns each count in three characters, so 2 reactants and 1 product give "  2
    // 1".
    std::snprintf(counts, sizeof counts, "%3zu%3zu\n", reaction.reactants.size(), reaction.products.size());
    std::string out = std::string("$RXN\n\n  Vorlane\n\n") + counts;
    const std::pair<const char*, const std::vector<Document>*> groups[] = {{"reactant", &reaction.reactants},
                                                                           {"product", &reaction.products}};
    for (const auto& [name, group] : groups) {
        for (std::size_t i = 0; i < group->size(); ++i) {
            const std::string molecule = std::string(name) + " " + std::to_string(i + 1) + ": ";
            std::vector<std::string> notes;
            // Notes are collected only when the caller asked for warnings, and each is prefixed
            // with the molecule's name.
            const Result<std::string> block = toMolBlock((*group)[i], false, warnings ? &notes : nullptr);
            if (!block)
                return Failure{molecule + block.reason()};
            for (const std::string& note : notes)
                warnings->push_back(molecule + note);
            out += "$MOL\n" + *block;
        }
    }
    return out;
}

} // namespace chem

Result<std::string> joinSmiles(const std::vector<Document>& group)
{
    std::string out;
    for (std::size_t i = 0; i < group.size(); ++i) {
        const Result<std::string> smiles = chem::toSmiles(group[i]);
        if (!smiles)
            return Failure{"molecule " + std::to_string(i + 1) + ": " + smiles.reason()};
        if (smiles->empty())
            return Failure{"molecule " + std::to_string(i + 1) + " is not valid chemistry"};
        // Empty SMILES are refused above, so out is non-empty after the first molecule and the dot
        // goes only between molecules.
        if (!out.empty())
            out += '.';
        out += *smiles;
    }
    return out;
}
