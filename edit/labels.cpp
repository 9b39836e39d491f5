/*
 * Turns label text into changes to an atom. Label keys map to short texts. applyLabel tries, in
 * order, a known abbreviation, the free label "Ar", an element symbol optionally followed by H and
 * a count, a fragment chem::attach joins at the atom, and finally a free-text label. The first
 * that succeeds wins, so text accepted by both abbreviationHead and the element lookup is taken as
 * an abbreviation.
 */
#include "edit/labels.h"

#include "chem/abbreviations.h"
#include "chem/elements.h"

#include <QHash>
#include <QRegularExpression>

namespace edit {

namespace {

const QHash<QString, QString>& hotkeyLabels()
{
    // Several keys share a label: "n" and "w" give N, "o" and "q" give O, "h" and "d" give H, "y"
    // and "Y" give Boc.
    static const QHash<QString, QString> table = {
        {"c", "C"},   {"n", "N"},   {"w", "N"},   {"o", "O"},     {"q", "O"},  {"s", "S"},    {"p", "P"},
        {"f", "F"},   {"l", "Cl"},  {"C", "Cl"},  {"b", "Br"},    {"i", "I"},  {"h", "H"},    {"d", "H"},
        {"B", "B"},   {"S", "Si"},  {"L", "Li"},  {"m", "Me"},    {"e", "Et"}, {"A", "Ac"},   {"P", "Ph"},
        {"F", "CF3"}, {"N", "NO2"}, {"O", "OMe"}, {"E", "CO2Me"}, {"Z", "N3"}, {"M", "MgBr"}, {"Q", "Fmoc"},
        {"H", "Cbz"}, {"Y", "Boc"}, {"y", "Boc"}, {"x", "X"},     {"r", "R"},
    };
    return table;
}

// An element symbol optionally followed by H and a count, such as "NH2" or "OH".
const QRegularExpression& elementPattern()
{
    // Only the leading symbol is captured, so "NH2" sets the atom to the element of "N" and clears
    // its label.
    static const QRegularExpression pattern(QStringLiteral("^([A-Z][a-z]?)H\\d*$"));
    return pattern;
}

} // namespace

QString labelHotkey(const QString& key)
{
    return hotkeyLabels().value(key);
}

bool applyLabel(Document& doc, int atom, const QString& text, bool freeText)
{
    if (atom < 0 || atom >= int(doc.atoms.size()) || text.size() > maxLabelLength)
        return false;
    Atom& target = doc.atoms[atom];
    if (const std::optional<Atom> head = chem::abbreviationHead(text)) {
        target.z = head->z;
        target.charge = head->charge;
        target.label = text;
        return true;
    }
    // With freeText, "Ar", even with surrounding spaces, becomes a label on a pseudo atom ahead of
    // the element lookup.
    if (freeText && text.trimmed() == QLatin1String("Ar")) {
        target.z = 0;
        target.charge = 0;
        target.label = QStringLiteral("Ar");
        return true;
    }
    const QRegularExpressionMatch match = elementPattern().match(text);
    const QString symbol = match.hasMatch() ? match.captured(1) : text;
    // Text not of the element-with-H form is looked up whole; a z below 1 means no element.
    const int z = chem::atomicNumber(symbol.toStdString());
    if (z >= 1) {
        target.z = z;
        target.label.clear();
        return true;
    }
    // A fragment attached by chem::attach leaves target's fields to that call.
    if (chem::attach(doc, atom, text.toStdString()))
        return true;
    const QString trimmed = text.trimmed();
    // A free label stores the trimmed text on a pseudo atom with its charge cleared.
    if (!freeText || trimmed.isEmpty())
        return false;
    target.z = 0;
    target.charge = 0;
    target.label = trimmed;
    return true;
}

} // namespace edit
