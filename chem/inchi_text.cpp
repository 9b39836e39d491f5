#include "chem/inchi_text.h"

#include "chem/elements.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace chem {
namespace {

using inchi::maxAtoms;
using inchi::maxCharge;
using inchi::maxHydrogensAndNeighbours;
using inchi::maxIsotopeShift;
using inchi::maxNeighbours;

// Hydrogens one formula or mobile group may count: every atom at its limit.
constexpr int maxHydrogens = maxAtoms * maxHydrogensAndNeighbours + 1;

// Reads one layer: single characters, and decimal numbers written without leading zeros.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool done() const { return at_ == text_.size(); }
    bool atDigit() const { return !done() && text_[at_] >= '0' && text_[at_] <= '9'; }
    bool atUpper() const { return !done() && text_[at_] >= 'A' && text_[at_] <= 'Z'; }
    bool atLower() const { return !done() && text_[at_] >= 'a' && text_[at_] <= 'z'; }
    char next() { return text_[at_++]; }

    bool take(char c)
    {
        if (done() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }

    // The number at the cursor when it lies in [low, high]; -1 when there is none, it has a leading zero or
    // it lies outside.
    int number(int low, int high)
    {
        const size_t start = at_;
        long long value = 0;
        while (atDigit() && at_ - start < 9)
            value = value * 10 + (next() - '0');
        const size_t digits = at_ - start;
        if (digits == 0 || atDigit() || (digits > 1 && text_[start] == '0') || value < low || value > high)
            return -1;
        return static_cast<int>(value);
    }

    // The count after a symbol: 1 when none is written, else a number from 2 to `high`; -1 when malformed.
    int count(int high) { return atDigit() ? number(2, high) : 1; }

    // A signed number from 1 to `high` ("+3", "-1"), or from 0 with `zero`; nullopt when malformed.
    std::optional<int> signedNumber(int high, bool zero = false)
    {
        const int sign = take('+') ? 1 : take('-') ? -1 : 0;
        const int value = number(zero ? 0 : 1, high);
        if (sign == 0 || value < 0)
            return std::nullopt;
        return sign * value;
    }

    // The isotopic hydrogens written as "T", "D" and "H" (in that order) with their counts; -1 when
    // malformed.
    int isotopicHydrogens()
    {
        int total = 0;
        for (const char letter : {'T', 'D', 'H'}) {
            if (!take(letter))
                continue;
            const int n = count(maxHydrogens);
            if (n < 0)
                return -1;
            total += n;
        }
        return total;
    }

private:
    std::string_view text_;
    size_t at_ = 0;
};

// One component of a structure: the atomic number of each atom in the InChI's numbering (the formula's order,
// hydrogen left out), the formula's hydrogens, and what the layers say of its atoms.
struct Component {
    std::vector<int> elements;
    int hydrogens = 0;
    bool connected = false;          // has its connection table
    std::vector<int> neighbours;     // per atom
    std::vector<bool> listed;        // per atom: given fixed hydrogens by the hydrogen layer
    std::vector<int> fixedHydrogens; // per atom: its fixed hydrogens
    std::vector<int> atomHydrogens;  // per atom: those and the hydrogens of every mobile group it is in
    int listedHydrogens = 0;         // the hydrogen layer's sum
    bool isotopic = false;           // main components: has isotopic atoms in the isotopic layer
    bool isotopicEmptied = false;    // fixed-hydrogen components: left empty in their isotopic layer

    int atoms() const { return static_cast<int>(elements.size()); }
};

// Everything a structure's layers say, as far as the checks need it.
struct Structure {
    std::vector<Component> components;
    std::vector<Component> fixed; // components of the fixed-hydrogen layer
    int protons = 0;
    std::vector<std::vector<int>> transposition; // cycles of fixed-hydrogen components, numbered from 1
};

int totalAtoms(const std::vector<Component>& components)
{
    int total = 0;
    for (const Component& c : components)
        total += c.atoms();
    return total;
}

int totalHydrogens(const std::vector<Component>& components)
{
    int total = 0;
    for (const Component& c : components)
        total += c.hydrogens;
    return total;
}

bool hydrogenOnly(const Component& c)
{
    return c.elements == std::vector<int>{1};
}

std::vector<int> sortedElements(const Component& c)
{
    std::vector<int> elements = c.elements;
    std::sort(elements.begin(), elements.end());
    return elements;
}

// The heavy atoms of the components that have any, one sorted list per component, the lists sorted.
std::vector<std::vector<int>> heavyParts(const std::vector<Component>& components)
{
    std::vector<std::vector<int>> parts;
    for (const Component& c : components) {
        if (!hydrogenOnly(c))
            parts.push_back(sortedElements(c));
    }
    std::sort(parts.begin(), parts.end());
    return parts;
}

// Components of a formula: "." between components, a repeat count before one, element symbols in Hill order
// (carbon, hydrogen, then the others alphabetically; all alphabetically without carbon), each once and with a
// count when more than one. A component of hydrogen only is one hydrogen atom carrying the others. nullopt
// when malformed or beyond the library's atom limit.
std::optional<std::vector<Component>> readFormula(std::string_view formula)
{
    std::vector<Component> components;
    int atoms = 0;
    size_t start = 0;
    while (true) {
        const size_t end = std::min(formula.find('.', start), formula.size());
        Reader r(formula.substr(start, end - start));
        const int repeat = r.count(maxAtoms);
        if (repeat < 0 || r.done())
            return std::nullopt;
        Component component;
        bool hill = false;
        std::pair<int, std::string> previous{-1, ""};
        while (!r.done()) {
            if (!r.atUpper())
                return std::nullopt;
            std::string element(1, r.next());
            if (r.atLower())
                element += r.next();
            const int z = atomicNumber(element);
            if (z == 0 || symbol(z) != element)
                return std::nullopt;
            if (previous.first < 0)
                hill = element == "C";
            const std::pair<int, std::string> rank = !hill            ? std::make_pair(2, element)
                                                     : element == "C" ? std::make_pair(0, std::string())
                                                     : element == "H" ? std::make_pair(1, std::string())
                                                                      : std::make_pair(2, element);
            if (rank <= previous || (!hill && element == "C"))
                return std::nullopt;
            previous = rank;
            const int n = r.count(z == 1 ? maxHydrogens : maxAtoms);
            if (n < 0)
                return std::nullopt;
            if (z == 1)
                component.hydrogens = n;
            else
                component.elements.insert(component.elements.end(), n, z);
        }
        if (component.elements.empty()) {
            component.elements = {1};
            component.hydrogens -= 1;
        }
        component.neighbours.assign(component.atoms(), 0);
        component.listed.assign(component.atoms(), false);
        component.fixedHydrogens.assign(component.atoms(), 0);
        component.atomHydrogens.assign(component.atoms(), 0);
        atoms += repeat * component.atoms();
        if (component.atoms() > maxAtoms || atoms > maxAtoms)
            return std::nullopt;
        components.insert(components.end(), repeat, component);
        if (end == formula.size())
            return components;
        start = end + 1;
    }
}

// Splits a layer into its ";"-separated groups, one per component, and calls `read(group, component)` for
// each component a group stands for: "n*" before a group makes it stand for n components alike. A group that
// is one of the letters of `sameAs`, with a count before it or not ("m", "2m"), stands for components as
// another layer has them and is not read. False when a group is refused or the groups do not stand for
// exactly `components`.
template <class Read>
bool readGroups(std::string_view layer, std::vector<Component>& components, std::string_view sameAs,
                Read&& read)
{
    size_t component = 0;
    size_t start = 0;
    while (true) {
        const size_t end = std::min(layer.find(';', start), layer.size());
        std::string_view group = layer.substr(start, end - start);
        int repeat = 1;
        bool skip = false;
        const size_t star = group.find('*');
        if (star != std::string_view::npos) {
            Reader count(group.substr(0, star));
            repeat = count.number(2, maxAtoms);
            if (!count.done())
                return false;
            group = group.substr(star + 1);
        } else if (!group.empty() && sameAs.find(group.back()) != std::string_view::npos) {
            Reader count(group.substr(0, group.size() - 1));
            repeat = count.done() ? 1 : count.number(2, maxAtoms);
            if (!count.done())
                return false;
            skip = true;
        }
        if (repeat < 0 || component + repeat > components.size())
            return false;
        for (int i = 0; i < repeat; ++i, ++component) {
            if (!skip && !read(group, components[component]))
                return false;
        }
        if (end == layer.size())
            return component == components.size();
        start = end + 1;
    }
}

// Reads the connection table of one component: atom numbers joined by "-", branches in "(" and ")" with ","
// between the branches of one atom, the chain going on from the atom before the branches. False unless it
// names every atom of the component, each bond once, no atom bonded to itself and no atom with more
// neighbours than the library holds.
bool readConnections(std::string_view table, Component& component)
{
    const int atoms = component.atoms();
    component.neighbours.assign(atoms, 0);
    component.connected = true;
    if (atoms == 1)
        return table.empty();
    std::vector<bool> named(atoms + 1, false);
    std::set<std::pair<int, int>> bonds;
    std::vector<int> open;
    int current = 0;
    const auto join = [&](int atom) {
        if (atom < 1)
            return false;
        named[atom] = true;
        if (current > 0 && (atom == current || !bonds.insert(std::minmax(atom, current)).second ||
                            ++component.neighbours[atom - 1] > maxNeighbours ||
                            ++component.neighbours[current - 1] > maxNeighbours))
            return false;
        current = atom;
        return true;
    };
    Reader r(table);
    if (!join(r.number(1, atoms)))
        return false;
    while (!r.done()) {
        if (r.take('(')) {
            open.push_back(current);
        } else if (!open.empty() && r.take(',')) {
            current = open.back();
        } else if (!open.empty() && r.take(')')) {
            current = open.back();
            open.pop_back();
        } else if (!r.take('-')) {
            return false;
        }
        if (!join(r.number(1, atoms)))
            return false;
    }
    return open.empty() && std::all_of(named.begin() + 1, named.end(), [](bool n) { return n; });
}

// Reads the hydrogens of one component: "1-3,5H2" gives atoms 1 to 3 and 5 two hydrogens each, then, after a
// ",", mobile groups such as "(H2-,4,5,6)" share two hydrogens and a negative charge among atoms 4 to 6. Each
// atom gets fixed hydrogens once. The fixed-hydrogen layer has no mobile groups and marks atoms that lose
// theirs with "h".
bool readHydrogens(std::string_view text, bool fixedLayer, Component& c)
{
    const int atoms = c.atoms();
    c.listed.assign(atoms, false);
    c.fixedHydrogens.assign(atoms, 0);
    c.atomHydrogens.assign(atoms, 0);
    c.listedHydrogens = 0;
    bool mobile = false;
    Reader r(text);
    while (!r.done()) {
        if (!fixedLayer && r.take('(')) {
            if (!r.take('H'))
                return false;
            const int shared = r.count(maxHydrogens);
            const int charges = r.take('-') ? r.count(maxAtoms) : 0;
            std::vector<int> members;
            while (r.take(',')) {
                const int atom = r.number(1, atoms);
                if (atom < 0 || std::find(members.begin(), members.end(), atom) != members.end())
                    return false;
                members.push_back(atom);
            }
            if (shared < 0 || charges < 0 || members.size() < 2 ||
                charges > static_cast<int>(members.size()) || !r.take(')'))
                return false;
            for (const int atom : members)
                c.atomHydrogens[atom - 1] += shared;
            c.listedHydrogens += shared;
            mobile = true;
            continue;
        }
        if (mobile)
            return false; // fixed hydrogens come first
        std::vector<int> listed;
        do {
            const int first = r.number(1, atoms);
            if (first < 0)
                return false;
            const int last = r.take('-') ? r.number(first + 1, atoms) : first;
            if (last < 0)
                return false;
            for (int atom = first; atom <= last; ++atom)
                listed.push_back(atom);
        } while (r.take(','));
        const int count = r.take('H')                 ? r.count(maxHydrogensAndNeighbours)
                          : fixedLayer && r.take('h') ? 0
                                                      : -1;
        if (count < 0)
            return false;
        for (const int atom : listed) {
            if (c.listed[atom - 1])
                return false;
            c.listed[atom - 1] = true;
            c.fixedHydrogens[atom - 1] = count;
            c.atomHydrogens[atom - 1] += count;
            c.listedHydrogens += count;
        }
        if (!r.done() && (!r.take(',') || r.done()))
            return false;
    }
    return true;
}

// A component's charge: none, or a signed number no larger than the limit on all its atoms together.
bool readCharge(std::string_view text, const Component& component)
{
    Reader r(text);
    return r.done() || (r.signedNumber(maxCharge * component.atoms()) && r.done());
}

// Stereo double bonds ("4-3+,6-5-") or centres ("2-,5+") of one component, each with its parity ("+", "-", or
// "?" for unknown), each atom or bond once.
bool readStereo(std::string_view text, const Component& component, bool bonds)
{
    std::set<std::pair<int, int>> seen;
    Reader r(text);
    do {
        const int first = r.number(1, component.atoms());
        const int second = !bonds ? 0 : r.take('-') ? r.number(1, component.atoms()) : -1;
        if (first < 0 || second < 0 || first == second || !seen.insert({first, second}).second)
            return false;
        if (!r.take('+') && !r.take('-') && !r.take('?'))
            return false;
    } while (r.take(','));
    return r.done();
}

// The most fixed hydrogens an atom of the fixed-hydrogen structure may have: those its layer adds to the ones
// of the same atom in a main component with the same heavy atoms (the most of any such, since the layer may
// reorder the components).
int fixedStructureHydrogens(const Component& fixed, int atom, const std::vector<Component>& main)
{
    const std::vector<int> heavy = sortedElements(fixed);
    int most = 0;
    for (const Component& c : main) {
        if (sortedElements(c) == heavy)
            most = std::max(most, c.fixedHydrogens[atom - 1]);
    }
    return fixed.fixedHydrogens[atom - 1] + most;
}

// Isotopic atoms of one component: an atom number, a mass shift from the base mass ("+1", "-2", "+0") and the
// isotopic hydrogens it carries ("D", "T2"), at least one of them, each atom once and with no more isotopic
// hydrogens than it has fixed ones. `main` are the main components when these are the fixed-hydrogen ones.
bool readIsotopes(std::string_view text, const Component& component, const std::vector<Component>* main)
{
    std::set<int> seen;
    Reader r(text);
    do {
        const int atom = r.number(1, component.atoms());
        if (atom < 0 || !seen.insert(atom).second)
            return false;
        const bool shifted = !r.done() && !r.atUpper();
        if (shifted && !r.signedNumber(maxIsotopeShift, true))
            return false;
        const int hydrogens = r.isotopicHydrogens();
        const int limit =
            main ? fixedStructureHydrogens(component, atom, *main) : component.fixedHydrogens[atom - 1];
        if (hydrogens < 0 || hydrogens > limit || (!shifted && hydrogens == 0))
            return false;
    } while (r.take(','));
    return r.done();
}

// The fixed-hydrogen layer's formula: the same heavy atoms in the same components, and at most as many
// components of hydrogen only as the main structure has hydrogens and protons to make them from.
std::optional<std::vector<Component>> readFixedFormula(std::string_view formula, const Structure& structure)
{
    if (formula.empty()) {
        // The same components, with nothing yet said of their hydrogens in this layer.
        std::vector<Component> fixed = structure.components;
        for (Component& c : fixed) {
            c.listed.assign(c.atoms(), false);
            c.fixedHydrogens.assign(c.atoms(), 0);
            c.atomHydrogens.assign(c.atoms(), 0);
        }
        return fixed;
    }
    auto fixed = readFormula(formula);
    if (!fixed || heavyParts(*fixed) != heavyParts(structure.components))
        return std::nullopt;
    const auto hydrogenComponents = [](const std::vector<Component>& components) {
        return std::count_if(components.begin(), components.end(), hydrogenOnly);
    };
    if (hydrogenComponents(*fixed) > hydrogenComponents(structure.components) +
                                         totalHydrogens(structure.components) +
                                         std::max(structure.protons, 0))
        return std::nullopt;
    return fixed;
}

// The parts of a structure's text, in the order they are written: the main layers, the isotopic ones, those
// of the fixed-hydrogen layer and its isotopic ones, and the transposition of the fixed-hydrogen components.
enum class Section { Main, Isotopic, Fixed, FixedIsotopic, Transposition };

struct Slot {
    Section section;
    char tag;
};

constexpr Slot slots[] = {
    {Section::Main, 'c'},          {Section::Main, 'h'},          {Section::Main, 'q'},
    {Section::Main, 'p'},          {Section::Main, 'b'},          {Section::Main, 't'},
    {Section::Main, 'm'},          {Section::Main, 's'},          {Section::Isotopic, 'i'},
    {Section::Isotopic, 'h'},      {Section::Isotopic, 'b'},      {Section::Isotopic, 't'},
    {Section::Isotopic, 'm'},      {Section::Isotopic, 's'},      {Section::Fixed, 'f'},
    {Section::Fixed, 'h'},         {Section::Fixed, 'q'},         {Section::Fixed, 'b'},
    {Section::Fixed, 't'},         {Section::Fixed, 'm'},         {Section::Fixed, 's'},
    {Section::FixedIsotopic, 'i'}, {Section::FixedIsotopic, 'b'}, {Section::FixedIsotopic, 't'},
    {Section::FixedIsotopic, 'm'}, {Section::FixedIsotopic, 's'}, {Section::Transposition, 'o'},
};
constexpr int slotCount = sizeof(slots) / sizeof(slots[0]);

// The slot of a layer tagged `tag` after slot `after` (-1 before the first): later in the same section, or
// the first slot of a later one. The sections after the fixed-hydrogen layer's first are reached only through
// it.
int nextSlot(int after, char tag)
{
    const Section current = after < 0 ? Section::Main : slots[after].section;
    for (int k = after + 1; k < slotCount; ++k) {
        const bool first = k == 0 || slots[k - 1].section != slots[k].section;
        if (slots[k].tag == tag && (slots[k].section == current || first))
            return k;
        if (first && slots[k].section == Section::Fixed)
            return -1;
    }
    return -1;
}

// Letters that stand for a component's group as another layer has it, by section.
std::string_view sameAsLetters(Section section)
{
    switch (section) {
    case Section::Main:
    case Section::Transposition:
        return "";
    case Section::Isotopic:
    case Section::Fixed:
        return "m";
    case Section::FixedIsotopic:
        return "mMn";
    }
    return "";
}

// Reads one layer of a structure; false when it is refused.
bool readLayer(Section section, char tag, std::string_view body, Structure& s)
{
    const bool fixedLayer = section == Section::Fixed || section == Section::FixedIsotopic;
    std::vector<Component>& components = fixedLayer ? s.fixed : s.components;
    const std::string_view sameAs = sameAsLetters(section);
    switch (tag) {
    case 'c':
        return readGroups(body, components, sameAs, readConnections);
    case 'h': {
        if (section == Section::Isotopic) {
            // Exchangeable isotopic hydrogens of the whole structure.
            Reader r(body);
            const int n = r.isotopicHydrogens();
            return r.done() && n > 0 && n <= totalHydrogens(components) + std::max(s.protons, 0);
        }
        // The fixed-hydrogen layer does not restate the bonds; its atoms may have as many as any atom has.
        int neighbours = 0;
        for (const Component& c : s.components)
            neighbours = std::max(neighbours, *std::max_element(c.neighbours.begin(), c.neighbours.end()));
        return readGroups(body, components, sameAs, [&](std::string_view group, Component& c) {
            if (!readHydrogens(group, fixedLayer, c))
                return false;
            for (int atom = 1; fixedLayer && atom <= c.atoms(); ++atom) {
                if (fixedStructureHydrogens(c, atom, s.components) + neighbours > maxHydrogensAndNeighbours)
                    return false;
            }
            return true;
        });
    }
    case 'q':
        if (body.empty())
            return true;
        return readGroups(body, components, sameAs,
                          [](std::string_view group, Component& c) { return readCharge(group, c); });
    case 'p': {
        Reader r(body);
        const auto protons = r.signedNumber(maxAtoms);
        if (!protons || !r.done())
            return false;
        // Added protons become atoms; removed ones come from the formula's hydrogens.
        s.protons = *protons;
        return s.protons > 0 ? totalAtoms(components) + s.protons <= maxAtoms
                             : -s.protons <= totalHydrogens(components);
    }
    case 'b':
    case 't':
        return readGroups(body, components, sameAs, [tag](std::string_view group, Component& c) {
            return group.empty() || readStereo(group, c, tag == 'b');
        });
    case 'm': {
        // One inversion flag per component, "." for a component without one.
        return body.size() <= components.size() && body.find_first_not_of("01.") == std::string_view::npos;
    }
    case 's':
        return body == "1" || body == "2" || body == "3";
    case 'i':
        if (body.empty())
            return true; // only hydrogen isotopes follow
        return readGroups(body, components, sameAs, [&](std::string_view group, Component& c) {
            if (fixedLayer)
                c.isotopicEmptied = group.empty();
            else
                c.isotopic = !group.empty();
            return group.empty() || readIsotopes(group, c, fixedLayer ? &s.components : nullptr);
        });
    case 'f': {
        auto fixed = readFixedFormula(body, s);
        if (!fixed)
            return false;
        s.fixed = std::move(*fixed);
        return true;
    }
    case 'o': {
        // Groups of fixed-hydrogen components in the order of the main ones: "(1,2)".
        Reader r(body);
        do {
            if (!r.take('('))
                return false;
            std::vector<int>& cycle = s.transposition.emplace_back();
            do {
                cycle.push_back(r.number(1, static_cast<int>(components.size())));
                if (cycle.back() < 0)
                    return false;
            } while (r.take(','));
            if (!r.take(')'))
                return false;
        } while (!r.done());
        return true;
    }
    default:
        return false;
    }
}

// Whether a layer may be empty: an isotopic or fixed-hydrogen layer opens empty before a layer of its own,
// and the fixed-hydrogen structure's charge layer is empty when that structure is neutral.
bool emptyAllowed(Section section, char tag, int slot, std::string_view following)
{
    if (tag == 'q')
        return section == Section::Fixed;
    if ((tag != 'i' && tag != 'f') || following.empty())
        return false;
    const int next = nextSlot(slot, following[0]);
    return next >= 0 && (tag == 'f' ? slots[next].section >= Section::Fixed : slots[next].section == section);
}

// Whether a fixed-hydrogen component left empty in its isotopic layer stands for a main component with
// isotopic atoms: the library then writes past a heap block. A component of a transposition cycle stands for
// a neighbour in its cycle, taken either way round.
bool isotopicComponentEmptied(const Structure& s)
{
    const auto isotopic = [&s](int k) { return k < int(s.components.size()) && s.components[k].isotopic; };
    for (int k = 0; k < int(s.fixed.size()); ++k) {
        if (!s.fixed[k].isotopicEmptied)
            continue;
        bool cycled = false;
        for (const std::vector<int>& cycle : s.transposition) {
            const auto at = std::find(cycle.begin(), cycle.end(), k + 1);
            if (at == cycle.end())
                continue;
            cycled = true;
            const int n = int(cycle.size());
            const int i = int(at - cycle.begin());
            if (isotopic(cycle[(i + 1) % n] - 1) || isotopic(cycle[(i + n - 1) % n] - 1))
                return true;
        }
        if (!cycled && isotopic(k))
            return true;
    }
    return false;
}

// Reads a structure whose formula is `formula` ("" for bare protons) and whose layers start at layers[at], up
// to the end or a reconnected structure; `at` is left on the first layer not read. nullopt when anything is
// refused.
std::optional<Structure> readStructure(std::string_view formula, const std::vector<std::string_view>& layers,
                                       size_t& at, bool standard)
{
    Structure s;
    if (!formula.empty()) {
        auto components = readFormula(formula);
        if (!components)
            return std::nullopt;
        s.components = std::move(*components);
    } else if (at == layers.size() || layers[at].substr(0, 1) != "p") {
        return std::nullopt;
    }
    int slot = -1;
    for (; at < layers.size() && layers[at].substr(0, 1) != "r"; ++at) {
        const std::string_view layer = layers[at];
        if (layer.empty())
            return std::nullopt;
        slot = nextSlot(slot, layer[0]);
        if (slot < 0 || (standard && slots[slot].section >= Section::Fixed))
            return std::nullopt;
        const Section section = slots[slot].section;
        const std::string_view body = layer.substr(1);
        if (body.empty() &&
            !emptyAllowed(section, layer[0], slot, at + 1 < layers.size() ? layers[at + 1] : ""))
            return std::nullopt;
        if (!readLayer(section, layer[0], body, s))
            return std::nullopt;
    }
    if ((formula.empty() && s.protons <= 0) || isotopicComponentEmptied(s))
        return std::nullopt;
    for (const Component& c : s.components) {
        if (c.atoms() > 1 && !c.connected)
            return std::nullopt;
        if (c.listedHydrogens != c.hydrogens)
            return std::nullopt;
        for (int i = 0; i < c.atoms(); ++i) {
            if (c.atomHydrogens[i] + c.neighbours[i] > maxHydrogensAndNeighbours)
                return std::nullopt;
        }
    }
    return s;
}

} // namespace

bool wellFormedInchi(const std::string& text)
{
    std::string_view rest = text;
    bool standard = false;
    if (rest.substr(0, 9) == "InChI=1S/") {
        standard = true;
        rest.remove_prefix(9);
    } else if (rest.substr(0, 8) == "InChI=1/") {
        rest.remove_prefix(8);
    } else {
        return false;
    }
    std::vector<std::string_view> layers;
    for (size_t start = 0;;) {
        const size_t end = std::min(rest.find('/', start), rest.size());
        layers.push_back(rest.substr(start, end - start));
        if (end == rest.size())
            break;
        start = end + 1;
    }
    // A bare proton has no formula: its proton layer comes first.
    size_t at = layers[0].substr(0, 1) == "p" ? 0 : 1;
    const auto main = readStructure(at == 0 ? std::string_view() : layers[0], layers, at, standard);
    if (!main)
        return false;
    if (at == layers.size())
        return true;
    // The reconnected structure of a non-standard InChI: the same heavy atoms, the bonds to metals kept.
    if (standard || layers[at].size() < 2)
        return false;
    const std::string_view formula = layers[at].substr(1);
    ++at;
    const auto reconnected = readStructure(formula, layers, at, standard);
    if (!reconnected || at != layers.size())
        return false;
    const auto heavyAtoms = [](const std::vector<Component>& components) {
        std::vector<int> all;
        for (const Component& c : components)
            if (!hydrogenOnly(c))
                all.insert(all.end(), c.elements.begin(), c.elements.end());
        std::sort(all.begin(), all.end());
        return all;
    };
    return heavyAtoms(reconnected->components) == heavyAtoms(main->components);
}

} // namespace chem
