/*
 * Builds random Documents for tests and checks any Document against the rules it must keep.
 * ruleViolation walks every record list in turn and appends a short tag for each broken rule, so
 * it reports every fault instead of stopping at the first. randomDocument draws everything from
 * one std::mt19937 through the helpers in the anonymous namespace, so a fixed seed gives the same
 * document. It adds atoms first and then the records that refer to atoms, each kind only when
 * enough atoms exist. Its integer ranges for bond, arrow, atom and carbon-label values match the
 * bounds ruleViolation tests.
 */
#include "document_samples.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// A point counts only when both of its coordinates pass paintableCoordinate.
bool paintable(QPointF p)
{
    return paintableCoordinate(p.x()) && paintableCoordinate(p.y());
}

// Holds for an empty list, because all_of over nothing is true; duplicates and order are not
// checked here.
bool namesAtoms(const std::vector<int>& atoms, const Document& doc)
{
    return std::all_of(atoms.begin(), atoms.end(),
                       [&doc](int i) { return i >= 0 && i < int(doc.atoms.size()); });
}

// A fresh distribution on each call, inclusive at both ends: uniform(rng, 0, 2) yields 0, 1 or 2.
int uniform(std::mt19937& rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// True with probability p, so chance(rng, 0.3) is true about three times in ten.
bool chance(std::mt19937& rng, double p)
{
    return std::bernoulli_distribution(p)(rng);
}

// Finite doubles of every shape the writer must get exactly right.
double randomNumber(std::mt19937& rng)
{
    // Each of the six shapes is equally likely.
    switch (uniform(rng, 0, 5)) {
    case 0:
        // Whole numbers returned as doubles.
        return uniform(rng, -500, 500);
    case 1:
        return std::uniform_real_distribution<double>(-1000, 1000)(rng);
    case 2:
        // Down to the smallest doubles, up to the paintable range.
        return std::ldexp(std::uniform_real_distribution<double>(-1, 1)(rng), uniform(rng, -1000, 19));
    case 3:
        // Values with one decimal digit, such as 1234 / 10.0 = 123.4, which binary cannot hold
        // exactly.
        return uniform(rng, -9999, 9999) / 10.0;
    case 4:
        // Multiples of 0.1 from -0.3 to 0.3; 0.1 * 3 is 0.30000000000000004, not 0.3.
        return 0.1 * uniform(rng, -3, 3);
    default:
        // Small magnitudes near zero.
        return std::uniform_real_distribution<double>(-1e-3, 1e-3)(rng);
    }
}

QString randomText(std::mt19937& rng)
{
    // Pieces include quotes, a backslash, control characters, multi-byte characters and one
    // outside the Basic Multilingual Plane, which a QString holds as two UTF-16 units.
    static const QStringList pieces = {"a",          "Z",  "09", " ",      "\"",     "\\",
                                       "/",          "\n", "\t", "\u00e9", "\u03b4", "\u2192",
                                       "\U0001F600", "{}", "[]", ":",      ",",      "<>&"};
    QString text;
    // From zero to six pieces, so empty text is drawn as well.
    for (int i = uniform(rng, 0, 6); i > 0; --i)
        text += pieces[uniform(rng, 0, int(pieces.size()) - 1)];
    return text;
}

QColor randomColor(std::mt19937& rng)
{
    // Half the time a default QColor, which is invalid and stands for no colour.
    return chance(rng, 0.5) ? QColor()
                            : QColor(uniform(rng, 0, 255), uniform(rng, 0, 255), uniform(rng, 0, 255));
}

// count distinct atoms of n, ascending; n must be at least count.
std::vector<int> distinctAtoms(std::mt19937& rng, int n, int count)
{
    // Shuffling every index and keeping the first count gives a uniformly random subset; sorting
    // makes it ascending, as overrides must be.
    std::vector<int> all(n);
    std::iota(all.begin(), all.end(), 0);
    std::shuffle(all.begin(), all.end(), rng);
    all.resize(count);
    std::sort(all.begin(), all.end());
    return all;
}

// Indices may repeat, and n must be at least 1, or the range 0 to n - 1 is empty.
std::vector<int> anyAtoms(std::mt19937& rng, int n, int count)
{
    std::vector<int> atoms(count);
    for (int& a : atoms)
        a = uniform(rng, 0, n - 1);
    return atoms;
}

} // namespace

// Tags are appended per offending record, so two bad bonds give "bond ends;bond ends;".
std::string ruleViolation(const Document& doc)
{
    std::string broken;
    const int n = int(doc.atoms.size());
    for (const Bond& b : doc.bonds) {
        // A bond from an atom to itself counts as broken too.
        if (b.a < 0 || b.a >= n || b.b < 0 || b.b >= n || b.a == b.b)
            broken += "bond ends;";
        // Enum values are checked through their integer casts.
        if (b.order < 1 || b.order > 3 || int(b.stereo) < 0 || int(b.stereo) > 7 || int(b.position) < 0 ||
            int(b.position) > 3)
            broken += "bond values;";
    }
    for (const Arrow& a : doc.arrows) {
        if (int(a.kind) < 0 || int(a.kind) > 8)
            broken += "arrow kind;";
        if (!paintable(a.start) || !paintable(a.end) || !paintableCoordinate(a.bend))
            broken += "arrow numbers;";
    }
    for (const Fill& f : doc.fills) {
        if (f.atoms.size() < 3 || !namesAtoms(f.atoms, doc))
            broken += "fill atoms;";
    }
    for (const Bracket& b : doc.brackets) {
        if (b.atoms.empty() || !namesAtoms(b.atoms, doc))
            broken += "bracket atoms;";
    }
    for (const std::vector<int>& ring : doc.aromaticCircleOverrides) {
        // adjacent_find with greater_equal stops at the first pair that does not strictly rise, so
        // {1, 3, 3} fails as well as {3, 1}.
        const bool ascending =
            std::adjacent_find(ring.begin(), ring.end(), std::greater_equal<int>()) == ring.end();
        if (ring.size() < 3 || !namesAtoms(ring, doc) || !ascending)
            broken += "override atoms;";
    }
    for (const Atom& a : doc.atoms) {
        if (!paintable(a.pos))
            broken += "atom position;";
        // A non-empty atomValueFault result counts as a broken value.
        if (a.map < 0 || a.lonePairs < 0 || a.lonePairs > 4 || a.radicals < 0 || a.radicals > 2 ||
            a.partial < -1 || a.partial > 1 || !atomValueFault(a).empty())
            broken += "atom values;";
    }
    for (const Text& t : doc.texts) {
        if (!paintableTextScale(t.scale) || !paintable(t.pos))
            broken += "text numbers;";
    }
    if (!paintableCoordinate(doc.page.x) || !paintableCoordinate(doc.page.y))
        broken += "page corner;";
    if (int(doc.carbonLabels) < 0 || int(doc.carbonLabels) > 2)
        broken += "carbon labels;";
    return broken;
}

Document randomDocument(std::mt19937& rng)
{
    Document doc;
    // Zero atoms is allowed, so empty documents are drawn too.
    const int n = uniform(rng, 0, 12);
    for (int i = 0; i < n; ++i) {
        // addAtom returns the index of the new atom, which is used to reach it and fill in the
        // rest.
        Atom& a = doc.atoms[doc.addAtom(QPointF(randomNumber(rng), randomNumber(rng)), uniform(rng, 0, 118))];
        if (chance(rng, 0.1))
            a.z = uniform(rng, INT32_MIN, INT32_MAX);
        if (chance(rng, 0.3))
            a.charge = chance(rng, 0.1) ? uniform(rng, minAtomCharge, maxAtomCharge) : uniform(rng, -4, 4);
        if (chance(rng, 0.3))
            a.label = randomText(rng);
        a.color = randomColor(rng);
        if (chance(rng, 0.3))
            a.map = uniform(rng, 0, maxAtomMap);
        a.lonePairs = uniform(rng, 0, 4);
        a.radicals = uniform(rng, 0, 2);
        a.partial = uniform(rng, -1, 1);
    }
    // A bond needs two distinct atoms.
    if (n >= 2) {
        // Up to 2n bonds; ends are drawn afresh for each, so two bonds may join the same pair.
        for (int i = uniform(rng, 0, 2 * n); i > 0; --i) {
            const std::vector<int> ends = distinctAtoms(rng, n, 2);
            Bond b;
            // Picks either end as a, so bonds run both ways.
            b.a = ends[chance(rng, 0.5) ? 0 : 1];
            // The other end, since the two sum to ends[0] + ends[1]: with ends {2, 5} and a = 5, b
            // = 2.
            b.b = ends[0] + ends[1] - b.a;
            b.order = uniform(rng, 1, 3);
            b.stereo = BondStereo(uniform(rng, 0, 7));
            b.position = BondPosition(uniform(rng, 0, 3));
            b.color = randomColor(rng);
            doc.bonds.push_back(b);
        }
    }
    // Arrows and texts refer to no atoms, so they are drawn even in an empty document.
    for (int i = uniform(rng, 0, 3); i > 0; --i) {
        doc.arrows.push_back(Arrow{QPointF(randomNumber(rng), randomNumber(rng)),
                                   QPointF(randomNumber(rng), randomNumber(rng)),
                                   ArrowKind(uniform(rng, 0, 8)), chance(rng, 0.5) ? 0.0 : randomNumber(rng),
                                   randomColor(rng), chance(rng, 0.5)});
    }
    for (int i = uniform(rng, 0, 3); i > 0; --i) {
        // Half the texts keep scale 1; the rest take a magnitude clamped into the text-scale
        // range.
        const double scale =
            chance(rng, 0.5) ? 1.0 : std::clamp(std::abs(randomNumber(rng)), minTextScale, maxTextScale);
        doc.texts.push_back(
            Text{QPointF(randomNumber(rng), randomNumber(rng)), randomText(rng), scale, randomColor(rng)});
    }
    // Fills and brackets draw atoms from 0 to n - 1, so they need at least one atom.
    if (n >= 1) {
        for (int i = uniform(rng, 0, 2); i > 0; --i)
            doc.fills.push_back(
                Fill{anyAtoms(rng, n, uniform(rng, 3, 6)),
                     QColor(uniform(rng, 0, 255), uniform(rng, 0, 255), uniform(rng, 0, 255))});
        for (int i = uniform(rng, 0, 2); i > 0; --i)
            doc.brackets.push_back(
                Bracket{anyAtoms(rng, n, uniform(rng, 1, 4)), chance(rng, 0.5), chance(rng, 0.5) ? "n" : ""});
    }
    // Each override is three or more distinct, ascending atoms, which the override rule requires.
    if (n >= 3) {
        for (int i = uniform(rng, 0, 2); i > 0; --i)
            doc.aromaticCircleOverrides.push_back(distinctAtoms(rng, n, uniform(rng, 3, n)));
    }
    if (chance(rng, 0.5))
        doc.style = randomText(rng);
    doc.carbonLabels = CarbonLabels(uniform(rng, 0, 2));
    doc.hideImplicitH = chance(rng, 0.5);
    doc.showStereo = chance(rng, 0.5);
    doc.showAtomNumbers = chance(rng, 0.5);
    doc.aromaticCircles = chance(rng, 0.5);
    // A page name is "A4" or random text ending in "p", so it is never empty.
    if (chance(rng, 0.5))
        doc.page =
            Page{chance(rng, 0.5) ? "A4" : randomText(rng) + "p", randomNumber(rng), randomNumber(rng)};
    return doc;
}
