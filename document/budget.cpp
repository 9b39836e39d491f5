#include "document/budget.h"

#include "document/document.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

long moleculeWeight(long atoms)
{
    // Past this size the weight exceeds any budget anyway; below it the cube cannot overflow.
    constexpr long largest = 100000;
    const long n = std::clamp(atoms, 0L, largest);
    return n + n * n / 100 * n / 100;
}

bool AtomBudget::take(long weight)
{
    if (spent() || weight > left_) {
        left_ = -1;
        return false;
    }
    left_ -= weight;
    return true;
}

Failure AtomBudget::failure() const
{
    return pastBudget("weighted atoms", 0, maxCallAtoms);
}

Failure pastBudget(const char* what, long count, long budget)
{
    const std::string limit = std::to_string(budget);
    return Failure{"past the budget of one call: " +
                   (count > 0 ? std::to_string(count) + " " + what + ", at most " + limit
                              : "more than " + limit + " " + what)};
}

long pictureItems(const Document& doc)
{
    // A label's glyphs cost about ten times a bond: a symbol, its hydrogens, a charge, numbers; a longer
    // label costs as many characters of text.
    constexpr long labelItems = 8;
    std::vector<int> degree(doc.atoms.size(), 0);
    for (const Bond& bond : doc.bonds) {
        ++degree[std::size_t(bond.a)];
        ++degree[std::size_t(bond.b)];
    }
    const bool everyAtomLabelled = doc.carbonLabels != CarbonLabels::None || doc.showAtomNumbers;
    long items = long(doc.atoms.size() + doc.bonds.size() + doc.arrows.size() + doc.fills.size() +
                      doc.brackets.size());
    for (std::size_t i = 0; i < doc.atoms.size(); ++i) {
        const Atom& atom = doc.atoms[i];
        const bool labelled = everyAtomLabelled || atom.z != 6 || degree[i] == 0 || atom.charge != 0 ||
                              !atom.label.isEmpty() || atom.map != 0 || atom.radicals != 0 ||
                              atom.lonePairs != 0 || atom.partial != 0;
        items += labelled ? std::max(labelItems, long(atom.label.size())) : 0;
    }
    for (const Bond& bond : doc.bonds) {
        // A hashed or wavy bond is painted as strokes or arches along its length, about one per 1.6 points
        // in the closest style; a stroke is an SVG or PDF element of its own, so 4 of them weigh an item.
        constexpr double pointsPerSample = 1.6;
        constexpr long samplesPerItem = 4;
        const bool sampled =
            bond.stereo == BondStereo::Hash || (bond.stereo == BondStereo::Wavy && bond.order != 2);
        if (!sampled)
            continue;
        const QPointF d = doc.atoms[std::size_t(bond.b)].pos - doc.atoms[std::size_t(bond.a)].pos;
        const double samples = std::hypot(d.x(), d.y()) / pointsPerSample;
        items += (samples < mostSamples ? long(samples) : mostSamples) / samplesPerItem;
    }
    for (const Fill& fill : doc.fills)
        items += long(fill.atoms.size());
    for (const Text& text : doc.texts)
        items += text.text.size();
    for (const Bracket& bracket : doc.brackets)
        items += bracket.label.size();
    return items;
}

void RecordCount::add(const char* data, qsizetype size)
{
    for (const char* c = data; c < data + size; ++c) {
        if (inString_) {
            if (escaped_)
                escaped_ = false;
            else if (*c == '\\')
                escaped_ = true;
            else if (*c == '"')
                inString_ = false;
            continue;
        }
        if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r')
            continue;
        if (opened_ && *c != '}' && *c != ']')
            ++records_;
        opened_ = *c == '{' || *c == '[';
        if (*c == ',')
            ++records_;
        else if (*c == '"')
            inString_ = true;
    }
}

std::optional<Failure> recordsPastBudget(const QByteArray& json)
{
    RecordCount count;
    count.add(json.constData(), json.size());
    if (count.records() > maxDrawingRecords)
        return pastBudget("records", count.records(), maxDrawingRecords);
    return std::nullopt;
}

std::optional<Failure> embeddedPastBudget(const QByteArray& json, qsizetype inflated)
{
    if (inflated > maxEmbeddedBytes)
        return pastBudget("inflated bytes", long(inflated), long(maxEmbeddedBytes));
    return recordsPastBudget(json);
}
