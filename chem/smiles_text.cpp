/*
 * Checks and splits SMILES text without a chemistry parse. parsedSmiles cuts off the name after
 * the first space or tab, and every other function works on that part. nonAsciiCharacter reports
 * the first byte of 0x80 or above, by its 1-based position and as a character or raw byte.
 * wrappedCharge scans bracket atoms for signed charges and reports the first one chargeFault
 * objects to. topLevelMolecules walks the string once, counting atoms and pairing ring numbers. It
 * splits at dots outside parentheses and open rings, and gives the pieces only when there are at
 * least two; extension text after the name, or anything it cannot read, makes it give none.
 */
#include "chem/smiles_text.h"

#include "document/document.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <string>

namespace {

// The character at the start of bytes in words: quoted with its code point when the bytes begin with one in
// UTF-8, else the first byte in hexadecimal.
std::string characterWords(std::string_view bytes)
{
    // Four bytes is the longest UTF-8 sequence.
    const std::size_t window = std::min<std::size_t>(bytes.size(), 4);
    const QString decoded = QString::fromUtf8(bytes.data(), qsizetype(window));
    const char32_t code = decoded.toUcs4().value(0);
    const QByteArray encoded = QString::fromUcs4(&code, 1).toUtf8();
    char number[16];
    // Bytes that are not valid UTF-8 decode to a replacement character whose encoding differs from
    // them. For example a lone 0xFF is reported as "the byte 0xFF", while C3 A9 matches and is
    // quoted as U+00E9.
    if (bytes.substr(0, std::size_t(encoded.size())) !=
        std::string_view(encoded.constData(), encoded.size())) {
        std::snprintf(number, sizeof number, "0x%02X", unsigned((unsigned char)bytes.front()));
        return std::string("the byte ") + number;
    }
    std::snprintf(number, sizeof number, "U+%04X", unsigned(code));
    return "\"" + encoded.toStdString() + "\" (" + number + ")";
}

bool isOrganicAtom(char c)
{
    // Single-letter organic atoms, aromatic lower case and '*'. The two-letter Cl and Br are
    // recognised by their first letter and completed by the caller.
    return std::string_view("BCNOPSFIbcnops*").find(c) != std::string_view::npos;
}

bool isBondSymbol(char c)
{
    return std::string_view("-=#$:/\\").find(c) != std::string_view::npos;
}

// The ring number that starts at smiles[at] ("1", "%12", "%(123)"), and the index past it; empty where none
// is written there.
std::optional<std::pair<int, std::size_t>> ringNumber(std::string_view smiles, std::size_t at)
{
    const auto digit = [&smiles](std::size_t i) {
        return i < smiles.size() && std::isdigit((unsigned char)smiles[i]);
    };
    // A bare digit is a ring number of its own, so "12" is two ring numbers.
    if (digit(at))
        return std::pair(smiles[at] - '0', at + 1);
    if (smiles[at] != '%')
        return std::nullopt;
    if (digit(at + 1) && digit(at + 2))
        return std::pair((smiles[at + 1] - '0') * 10 + (smiles[at + 2] - '0'), at + 3);
    // The bracketed form reads at most five digits. "%(123)" at 0 gives 123 and index 6, while six
    // digits stop on a digit instead of ')' and give none.
    if (at + 1 >= smiles.size() || smiles[at + 1] != '(')
        return std::nullopt;
    int number = 0;
    std::size_t i = at + 2;
    for (; digit(i) && i < at + 7; ++i)
        number = number * 10 + (smiles[i] - '0');
    if (i == at + 2 || i >= smiles.size() || smiles[i] != ')')
        return std::nullopt;
    return std::pair(number, i + 1);
}

} // namespace

namespace chem {

std::string_view parsedSmiles(std::string_view text)
{
    const std::size_t end = text.find_first_of(" \t");
    // Text that starts with a space or tab is taken whole, so the name is cut only after some
    // SMILES; "CCO ethanol" gives "CCO".
    return end == 0 ? text : text.substr(0, end);
}

std::optional<Failure> nonAsciiCharacter(std::string_view text)
{
    const std::string_view smiles = parsedSmiles(text);
    const auto found =
        std::find_if(smiles.begin(), smiles.end(), [](char c) { return (unsigned char)c >= 0x80; });
    if (found == smiles.end())
        return std::nullopt;
    // Every character before the first that is not ASCII is one byte.
    const std::size_t at = std::size_t(found - smiles.begin());
    // The position is one-based, so a non-ASCII first byte is "character 1".
    return Failure{"character " + std::to_string(at + 1) + " is " + characterWords(text.substr(at)) +
                   ", which is not ASCII"};
}

std::optional<Failure> wrappedCharge(std::string_view text)
{
    const std::string_view smiles = parsedSmiles(text);
    const std::size_t end = smiles.size();
    // The brackets opened before one closes all end at it, and the scan from the first of them sees every
    // charge the later ones hold: one scan per closing bracket.
    for (std::size_t open = smiles.find('['); open < end;) {
        // An unclosed bracket runs to the end of the SMILES.
        const std::size_t close = std::min(smiles.find(']', open), end);
        // i + 1 < close makes sure a digit can follow the sign inside the bracket.
        for (std::size_t i = open + 1; i + 1 < close; ++i) {
            if ((smiles[i] != '+' && smiles[i] != '-') || !std::isdigit((unsigned char)smiles[i + 1]))
                continue;
            long long value = 0;
            std::size_t digit = i + 1;
            for (; digit < close && std::isdigit((unsigned char)smiles[digit]); ++digit)
                value = std::min(value * 10 + (smiles[digit] - '0'), 1000000000000LL);
            const std::string fault = chargeFault(smiles[i] == '-' ? -value : value);
            if (!fault.empty())
                return Failure{"the atom " + std::string(text.substr(open, close + 1 - open)) + " " + fault};
            // The digits just read are skipped, so "+12" is one charge and not also "+2".
            i = digit - 1;
        }
        // After an unclosed bracket close equals end, find gives npos and the loop stops.
        open = smiles.find('[', close);
    }
    return std::nullopt;
}

std::optional<std::vector<SmilesMolecule>> topLevelMolecules(std::string_view text)
{
    const std::string_view smiles = parsedSmiles(text);
    const std::string_view rest = text.substr(smiles.size());
    const std::size_t extensions = rest.find_first_not_of(" \t");
    // A '|' after the name begins extension text that this split does not read.
    if (extensions != std::string_view::npos && rest[extensions] == '|')
        return std::nullopt;

    std::vector<SmilesMolecule> molecules;
    SmilesMolecule molecule;
    std::map<int, int> openRings; // ring number -> the atom that opened it
    int depth = 0;
    std::size_t start = 0;
    // finish sorts ring bonds by number, stably, so repeated uses of one number keep their order.
    // It returns false for an empty piece, such as a leading dot or "C..C".
    const auto finish = [&](std::size_t end) {
        molecule.text = smiles.substr(start, end - start);
        std::stable_sort(molecule.ringBonds.begin(), molecule.ringBonds.end(),
                         [](const RingBond& a, const RingBond& b) { return a.number < b.number; });
        molecules.push_back(std::move(molecule));
        molecule = SmilesMolecule();
        start = end + 1;
        return !molecules.back().text.empty();
    };
    for (std::size_t i = 0; i < smiles.size();) {
        const char c = smiles[i];
        if (c == '[') {
            // A bracket atom counts as one atom whatever it holds.
            const std::size_t close = smiles.find(']', i);
            if (close == std::string_view::npos)
                return std::nullopt;
            ++molecule.atoms;
            i = close + 1;
        } else if (isOrganicAtom(c)) {
            ++molecule.atoms;
            const bool twoLetters = i + 1 < smiles.size() && ((c == 'C' && smiles[i + 1] == 'l') ||
                                                              (c == 'B' && smiles[i + 1] == 'r'));
            i += twoLetters ? 2 : 1;
        } else if (const auto ring = ringNumber(smiles, i)) {
            // A ring number before any atom has no atom to open on.
            if (molecule.atoms == 0)
                return std::nullopt;
            // Atom indices count from zero within the current molecule, because the count starts
            // again at each split.
            const int atom = molecule.atoms - 1;
            if (const auto opened = openRings.find(ring->first); opened != openRings.end()) {
                molecule.ringBonds.push_back(RingBond{ring->first, opened->second, atom});
                // Erasing a closed number lets the same number open a new ring later.
                openRings.erase(opened);
            } else {
                openRings.emplace(ring->first, atom);
            }
            i = ring->second;
        } else if (c == '(' || c == ')') {
            depth += c == '(' ? 1 : -1;
            if (depth < 0)
                return std::nullopt;
            ++i;
        } else if (c == '.') {
            // A dot inside parentheses, or with a ring still open, stays inside the molecule;
            // "C1.C1" is therefore one molecule and gives none.
            if (depth == 0 && openRings.empty() && !finish(i))
                return std::nullopt;
            ++i;
        } else if (isBondSymbol(c)) {
            ++i;
        } else {
            // Anything else outside brackets, such as '@' or 'H', makes the text unreadable here.
            return std::nullopt;
        }
    }
    // A single molecule gives none as well, so a result always has at least two pieces.
    if (depth != 0 || !openRings.empty() || !finish(smiles.size()) || molecules.size() < 2)
        return std::nullopt;
    return molecules;
}

} // namespace chem
