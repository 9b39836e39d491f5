#include "chem/molblock_checks.h"

#include "document/document.h"

#include <GraphMol/RWMol.h>
#include <RDGeneral/RDLog.h>
// FileParserUtils.h uses the molecule and the log without including them.
#include <GraphMol/FileParsers/FileParserUtils.h>
#include <RDGeneral/Invariant.h>
#include <RDGeneral/LocaleSwitcher.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// A number as the toolkit reads one: spaces around it dropped, "" and "+..." read as 0, a value past 32 bits
// wrapped; empty where the toolkit refuses it (a sign "-", a tab, any other character).
std::optional<unsigned> toolkitUnsigned(const std::string& text)
{
    try {
        return RDKit::FileParserUtils::toUnsigned(text, true);
    } catch (...) {
        return std::nullopt;
    }
}

// A signed number as the toolkit reads one (a "+" read as 0); empty where it refuses it.
std::optional<int> toolkitInt(const std::string& text)
{
    try {
        return RDKit::FileParserUtils::toInt(text, true);
    } catch (...) {
        return std::nullopt;
    }
}

// Why a charge the toolkit would read for an atom lies outside what the chemistry holds: the toolkit keeps a
// formal charge in a signed byte and wraps any other ("M  CHG  1   1 200" reads as -56).
std::optional<Failure> chargeBeyond(const std::string& atom, std::optional<int> charge)
{
    const std::string fault = charge ? chargeFault(*charge) : std::string();
    if (fault.empty())
        return std::nullopt;
    const std::size_t first = atom.find_first_not_of(' ');
    return Failure{"atom " + (first == std::string::npos ? atom : atom.substr(first)) + " " + fault};
}

// The words of a V3000 line: split at runs of spaces and tabs.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::string word;
    for (char c : text + ' ') {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return out;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper((unsigned char)c));
    return text;
}

// The atoms and bonds of one connection table: V2000 atom numbers or V3000 atom ids, bond ends as written.
struct Table {
    std::set<unsigned> atoms;
    std::vector<std::pair<unsigned, unsigned>> bonds;
};

// What the checks read of a block: the atoms it declares and its connection tables (a V3000 block may nest
// the tables of its R-groups).
struct Declared {
    long atoms = 0;
    std::vector<Table> tables;
};

// The toolkit's lines: up to each line feed, a carriage return at the end dropped.
std::vector<std::string> toolkitLines(const std::string& block)
{
    std::vector<std::string> lines;
    std::istringstream in(block);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool isV3000(const std::vector<std::string>& lines)
{
    return lines.size() >= 4 && lines[3].size() >= 39 && lines[3].compare(34, 5, "V3000") == 0;
}

// The numbers of the first two fixed columns of three characters of a V2000 line (a counts line's atoms and
// bonds, a bond's atoms) as the toolkit reads them; empty where it refuses one.
std::optional<std::pair<unsigned, unsigned>> firstTwoNumbers(const std::string& line)
{
    const std::optional<unsigned> first = toolkitUnsigned(line.substr(0, 3));
    const std::optional<unsigned> second = toolkitUnsigned(line.size() > 3 ? line.substr(3, 3) : "");
    if (!first || !second)
        return std::nullopt;
    return std::pair(*first, *second);
}

// The atoms and bonds of the counts line, the block's fourth; empty where the toolkit refuses it before it
// builds anything.
std::optional<std::pair<unsigned, unsigned>> counts(const std::vector<std::string>& lines)
{
    if (lines.size() < 4 || lines[3].size() < 3)
        return std::nullopt;
    return firstTwoNumbers(lines[3]);
}

// The block as a stream at its fifth line, where the toolkit reads on after the counts line.
std::istringstream pastCounts(const std::string& block)
{
    std::istringstream in(block);
    std::string line;
    for (int i = 0; i < 4 && std::getline(in, line); ++i) {
    }
    return in;
}

// The counts line and bond table of a V2000 block, in the toolkit's fixed columns.
Declared v2000(const std::vector<std::string>& lines)
{
    Declared declared;
    const std::optional<std::pair<unsigned, unsigned>> declaredCounts = counts(lines);
    if (!declaredCounts)
        return declared;
    const auto [atoms, bonds] = *declaredCounts;
    declared.atoms = atoms;
    Table table;
    for (unsigned i = 1; i <= atoms; ++i)
        table.atoms.insert(i);
    for (std::size_t i = 0; i < bonds && 4 + atoms + i < lines.size(); ++i)
        if (const std::optional<std::pair<unsigned, unsigned>> ends = firstTwoNumbers(lines[4 + atoms + i]))
            table.bonds.push_back(*ends);
    declared.tables.push_back(table);
    return declared;
}

// The charges of the "M  CHG" lines of a V2000 block, in the toolkit's columns: a count, then an atom number
// and a charge of four characters each, the last charge as short as the line leaves it ("M  CHG  1   1200"
// reads 200). The toolkit refuses the block where a line ends before an entry's charge begins.
std::optional<Failure> v2000ChargeBeyond(const std::vector<std::string>& lines)
{
    for (std::size_t i = 4; i < lines.size() && !startsWith(lines[i], "M  END"); ++i) {
        const std::string& line = lines[i];
        // The toolkit reads the line after an alias line as the alias, whatever it holds.
        if (startsWith(line, "A  ")) {
            ++i;
            continue;
        }
        if (!startsWith(line, "M  CHG") || line.size() < 9)
            continue;
        const int entries = toolkitInt(line.substr(6, 3)).value_or(0);
        for (std::size_t at = 9; at + 4 <= line.size() && (at - 9) / 8 < std::size_t(std::max(entries, 0));
             at += 8)
            if (std::optional<Failure> beyond =
                    chargeBeyond(line.substr(at, 4), toolkitInt(line.substr(at + 4, 4))))
                return beyond;
    }
    return std::nullopt;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The first position at or after a given one of one of some characters of a text, for positions that never
// decrease: each search resumes where the last one ended, so all of them together pass over the text once.
class ForwardFind {
public:
    ForwardFind(const std::string& text, const char* characters) : text_(text), characters_(characters) {}

    std::size_t from(std::size_t at)
    {
        if (!searched_ || (found_ != std::string::npos && found_ < at))
            found_ = text_.find_first_of(characters_, at);
        searched_ = true;
        return found_;
    }

private:
    const std::string& text_;
    const char* characters_;
    bool searched_ = false;
    std::size_t found_ = std::string::npos;
};

// The words of a text (split at spaces and tabs) that begin before a position, for positions that never
// decrease.
class ForwardWords {
public:
    explicit ForwardWords(const std::string& text) : text_(text) {}

    std::size_t before(std::size_t end)
    {
        for (; at_ < std::min(end, text_.size()); ++at_)
            count_ += !isBlank(text_[at_]) && (at_ == 0 || isBlank(text_[at_ - 1]));
        return count_;
    }

private:
    const std::string& text_;
    std::size_t at_ = 0;
    std::size_t count_ = 0;
};

// The entries an array "=(n ...)" of a V3000 line holds up to the next ")", against the n it declares: the
// toolkit sets aside n entries before it reads them. One pass over the line, however many arrays it opens.
std::optional<Failure> arrayPastItsEntries(const std::string& text)
{
    ForwardFind blank(text, " \t"), close(text, ")");
    ForwardWords beforeBlank(text), beforeClose(text);
    for (std::size_t open = text.find("=("); open != std::string::npos;) {
        const std::size_t from = open + 2;
        const std::size_t next = text.find("=(", from);
        const std::size_t end = close.from(from);
        const std::size_t countEnd = std::min(blank.from(from), end);
        // A count that runs into the next array holds "=(", which the toolkit reads as no number.
        if (next == std::string::npos || next + 2 > countEnd) {
            const std::optional<unsigned> count = toolkitUnsigned(
                text.substr(from, countEnd == std::string::npos ? countEnd : countEnd - from));
            const std::size_t entries =
                countEnd >= end ? 0 : beforeClose.before(end) - beforeBlank.before(countEnd);
            if (count && *count > entries)
                return Failure{"an array declares " + std::to_string(*count) + " entries and holds " +
                               std::to_string(entries)};
        }
        open = next;
    }
    return std::nullopt;
}

// The V3000 lines of a block from its fifth line up to "M  END", each joined with the lines that continue it
// as the toolkit's line reader joins them; lineCount is the block's.
Result<Declared> v3000(const std::string& block, std::size_t lineCount)
{
    Declared declared;
    declared.tables.emplace_back();
    std::istringstream in = pastCounts(block);
    std::string line;
    std::size_t consumed = 4;
    enum class Section { Other, Atoms, Bonds } section = Section::Other;
    for (;;) {
        const std::streampos start = in.tellg();
        if (!std::getline(in, line))
            break;
        ++consumed;
        if (startsWith(line, "M  END"))
            break; // the toolkit reads no further
        if (!startsWith(line, "M  V30 "))
            continue;
        in.clear();
        in.seekg(start);
        unsigned read = 0;
        std::string text;
        try {
            text = RDKit::FileParserUtils::getV3000Line(&in, read);
        } catch (...) {
            // A continuation without its prefix: the toolkit stops there.
            consumed += read - 1;
            continue;
        }
        consumed += read - 1;
        const std::size_t following = lineCount - std::min(consumed, lineCount);
        const std::string keyword = upper(text);
        if (startsWith(keyword, "COUNTS ")) {
            const std::vector<std::string> parts = words(keyword);
            const std::optional<unsigned> atoms =
                parts.size() >= 3 ? toolkitUnsigned(parts[1]) : std::nullopt;
            const std::optional<unsigned> bonds =
                parts.size() >= 3 ? toolkitUnsigned(parts[2]) : std::nullopt;
            for (const auto& [count, what] : {std::pair(atoms, "atoms"), std::pair(bonds, "bonds")})
                if (count && *count > following)
                    return Failure{"a COUNTS line declares " + std::to_string(*count) + " " + what + " and " +
                                   std::to_string(following) + " lines follow it"};
            declared.atoms += atoms.value_or(0);
        } else if (startsWith(keyword, "BEGIN CTAB")) {
            declared.tables.emplace_back();
        }
        if (std::optional<Failure> array = arrayPastItsEntries(text))
            return *array;
        if (startsWith(text, "BEGIN ATOM")) {
            section = Section::Atoms;
        } else if (startsWith(text, "BEGIN BOND")) {
            section = Section::Bonds;
        } else if (startsWith(text, "END ATOM") || startsWith(text, "END BOND")) {
            section = Section::Other;
        } else if (section != Section::Other) {
            const std::vector<std::string> parts = words(text);
            Table& table = declared.tables.back();
            if (section == Section::Atoms && !parts.empty()) {
                if (const std::optional<unsigned> id = toolkitUnsigned(parts[0]))
                    table.atoms.insert(*id);
                // Properties follow the id, element, position and map number, their keys in any case.
                for (std::size_t p = 6; p < parts.size(); ++p)
                    if (startsWith(upper(parts[p]), "CHG="))
                        if (std::optional<Failure> beyond =
                                chargeBeyond(parts[0], toolkitInt(parts[p].substr(4))))
                            return *beyond;
            } else if (section == Section::Bonds && parts.size() >= 4) {
                const std::optional<unsigned> a = toolkitUnsigned(parts[2]), b = toolkitUnsigned(parts[3]);
                if (a && b)
                    table.bonds.emplace_back(*a, *b);
            }
        }
    }
    return declared;
}

// A bond that names a missing atom, joins an atom to itself or repeats another.
std::optional<Failure> brokenBond(const Table& table)
{
    std::set<std::pair<unsigned, unsigned>> seen;
    for (const auto& [a, b] : table.bonds) {
        if (!table.atoms.count(a) || !table.atoms.count(b) || a == b ||
            !seen.insert(std::minmax(a, b)).second)
            return Failure{"the bond between atoms " + std::to_string(a) + " and " + std::to_string(b) +
                           " names a missing atom, joins an atom to itself or repeats another"};
    }
    return std::nullopt;
}

// True when the rest of a connection table breaks one of the toolkit's invariants (a property of a missing
// atom). The toolkit's reader then leaks the molecule it was building, so the table is read here first, into
// a molecule this function owns.
bool breaksTableInvariants(const std::string& block, const std::vector<std::string>& lines, bool v3000)
{
    const std::optional<std::pair<unsigned, unsigned>> declaredCounts = counts(lines);
    if (!declaredCounts)
        return false;
    auto [atoms, bonds] = *declaredCounts;
    std::istringstream in = pastCounts(block);
    const RDKit::Utils::LocaleSwitcher locale;
    RDKit::RWMol mol;
    RDKit::Conformer* conf = nullptr;
    unsigned lineNumber = 4;
    bool chirality = false;
    bool broken = false;
    try {
        if (v3000)
            RDKit::FileParserUtils::ParseV3000CTAB(&in, lineNumber, &mol, conf, chirality, atoms, bonds,
                                                   true);
        else
            RDKit::FileParserUtils::ParseV2000CTAB(&in, lineNumber, &mol, conf, chirality, atoms, bonds,
                                                   true);
    } catch (const Invar::Invariant&) {
        broken = true;
    } catch (...) {
        // The toolkit's reader reports its parse errors itself and frees what it built.
    }
    if (conf && mol.getNumConformers() == 0)
        delete conf;
    return broken;
}

} // namespace

namespace chem {

Result<long> declaredAtoms(const std::string& block)
{
    const std::vector<std::string> lines = toolkitLines(block);
    const bool isV3 = isV3000(lines);
    Result<Declared> declared = isV3 ? v3000(block, lines.size()) : v2000(lines);
    if (!declared)
        return declared.failure();
    if (std::optional<Failure> beyond = isV3 ? std::nullopt : v2000ChargeBeyond(lines))
        return *beyond;
    for (const Table& table : declared->tables)
        if (std::optional<Failure> broken = brokenBond(table))
            return *broken;
    if (breaksTableInvariants(block, lines, isV3))
        return Failure{"the connection table breaks the toolkit's invariants"};
    return declared->atoms;
}

} // namespace chem
