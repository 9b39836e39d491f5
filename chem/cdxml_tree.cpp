/*
 * Reads XML text into a flat Tree of elements and attributes, and escapes and checks text for
 * writing XML. parse first brings the bytes to UTF-8, then Parser walks them once with the cursor
 * at_. Each element is pushed when its start tag is read, and its attributes sit together in
 * tree.attributes from firstAttribute. A stack of open indices sets each element's end when it
 * closes, so its descendants are the elements stored between it and end. Failures name the problem
 * and its line, and parseCdxml also requires a CDXML root.
 */
#include "chem/cdxml_tree.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <string>

namespace chem::xml {
namespace {

bool isSpace(char c)
{
    // Only these four bytes count as XML white space; any other control byte is an ordinary
    // character here.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Characters that end a name.
bool endsName(char c)
{
    return isSpace(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' || c == '\'';
}

// Encodes the code point in one to four bytes chosen by its range; for U+00E9, 0xE9 >> 6 = 3 gives
// 0xC3 and 0xE9 & 0x3F = 0x29 gives 0xA9. Its one caller passes only values that isXmlChar has
// accepted, so surrogates never arrive.
void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | c >> 6));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | c >> 12));
        out.append(char(0x80 | (c >> 6 & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | c >> 18));
        out.append(char(0x80 | (c >> 12 & 0x3F)));
        out.append(char(0x80 | (c >> 6 & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

// A character XML 1.0 allows.
bool isXmlChar(char32_t c)
{
    // Surrogates D800–DFFF and U+FFFE, U+FFFF fall in no range and are refused.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Text that declares UTF-8, or no encoding, with stray bytes of another code page in it (some writers copy
// Windows-1252 characters into attributes and texts): each ill-formed sequence becomes U+FFFD. Text that
// declares another encoding is decoded from it. Empty with a reason for an encoding Qt does not know.
Result<QByteArray> utf8Text(const QByteArray& data)
{
    // Only the first 256 bytes are searched, read as Latin-1 so every byte maps to one character;
    // \A means the declaration must open the text, after optional white space.
    static const QRegularExpression declared(
        QStringLiteral(R"(\A\s*<\?xml[^>]*encoding\s*=\s*["']([^"']*)["'])"));
    const QRegularExpressionMatch match = declared.match(QString::fromLatin1(data.left(256)));
    const QString encoding = match.hasMatch() ? match.captured(1) : QStringLiteral("UTF-8");
    if (encoding.compare(u"utf-8", Qt::CaseInsensitive) == 0 ||
        encoding.compare(u"utf8", Qt::CaseInsensitive) == 0) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(data);
        // Re-encoding the decoded string yields UTF-8 with U+FFFD in place of each ill-formed
        // sequence; well-formed data are returned as given.
        return decoder.hasError() ? text.toUtf8() : data;
    }
    // The converted text still declares its old encoding, but run skips the declaration as a
    // processing instruction, so the name does no harm.
    QStringDecoder decoder(encoding.toLatin1().constData());
    if (!decoder.isValid())
        return Failure{"its declared encoding " + encoding.toStdString() + " is unknown"};
    const QString text = decoder(data);
    return text.toUtf8();
}

// Helpers move at_ forward and set error_ when they fail; run turns error_ into a Failure with its
// line. text_ is a reference, so a Parser must not outlive the array it was given.
class Parser {
public:
    explicit Parser(const QByteArray& text) : text_(text), c_(text.constData()), n_(text.size()) {}

    Result<Tree> run()
    {
        // A UTF-8 byte order mark is stepped over, not read as text before the root.
        if (QByteArrayView(text_).startsWith("\xEF\xBB\xBF"))
            at_ = 3;
        std::vector<int> open;
        bool rootSeen = false;
        while (at_ < n_) {
            if (c_[at_] != '<') {
                const qsizetype start = at_;
                while (at_ < n_ && c_[at_] != '<')
                    ++at_;
                // Outside the root, before or after it, only white space may appear.
                if (open.empty()) {
                    if (!std::all_of(c_ + start, c_ + at_, isSpace))
                        return fail(start, "text outside the root element");
                    continue;
                }
                // Text goes to the innermost open element, and runs split by children are joined:
                // <a>x<b/>y</a> gives a the text "xy".
                if (!characters(start, at_, tree_.elements[open.back()].text))
                    return fail(start, error_);
                continue;
            }
            // The "<!" and "<?" forms must be tested before the final branch, which would
            // otherwise read "!--" or "?xml" as an element name.
            const QByteArrayView rest(c_ + at_, n_ - at_);
            if (rest.startsWith("<!--")) {
                if (!skipPast(at_ + 4, "-->"))
                    return fail(at_, "a comment that does not end");
            } else if (rest.startsWith("<![CDATA[")) {
                const qsizetype start = at_ + 9;
                const qsizetype close = text_.indexOf("]]>", start);
                if (open.empty() || close < 0)
                    return fail(at_,
                                open.empty() ? "CDATA outside the root element" : "CDATA that does not end");
                // CDATA content is kept literally; only its line ends are normalized, and no
                // reference is resolved.
                lineEnds(start, close, tree_.elements[open.back()].text);
                at_ = close + 3;
            } else if (rest.startsWith("<?")) {
                if (!skipPast(at_ + 2, "?>"))
                    return fail(at_, "a processing instruction that does not end");
            } else if (rest.startsWith("<!DOCTYPE")) {
                if (rootSeen || !open.empty())
                    return fail(at_, "a document type after the root element");
                if (!doctype())
                    return fail(at_, error_);
            } else if (rest.startsWith("</")) {
                const qsizetype start = at_;
                at_ += 2;
                const QByteArrayView name = readName();
                // An end tag may hold white space between its name and '>'.
                while (at_ < n_ && isSpace(c_[at_]))
                    ++at_;
                if (open.empty() || at_ >= n_ || c_[at_] != '>' || name != tree_.elements[open.back()].name)
                    return fail(start, "an end tag that matches no open element");
                ++at_;
                // end is one past the last descendant: in <a><b/><c/></a>, with a at 0, a.end
                // becomes 3.
                tree_.elements[open.back()].end = int(tree_.elements.size());
                open.pop_back();
            } else {
                const qsizetype start = at_;
                if (rootSeen && open.empty())
                    return fail(start, "a second root element");
                bool empty = false;
                // The root gets parent -1; every other element gets the innermost open element as
                // parent.
                if (!startTag(open.empty() ? -1 : open.back(), empty))
                    return fail(start, error_);
                rootSeen = true;
                // startTag pushed the element last, so its index is size - 1.
                const int index = int(tree_.elements.size()) - 1;
                if (empty)
                    tree_.elements[index].end = index + 1;
                else
                    open.push_back(index);
            }
        }
        if (!open.empty())
            return fail(n_, "the text ends inside element " + tree_.elements[open.back()].name.toStdString());
        if (!rootSeen)
            return fail(n_, "no root element");
        return std::move(tree_);
    }

private:
    Failure fail(qsizetype at, const std::string& what) const
    {
        // The line number is one plus the line feeds before at, with at clamped to the text's
        // length.
        const qsizetype line = std::count(c_, c_ + std::min(at, n_), '\n') + 1;
        return Failure{what + " on line " + std::to_string(line)};
    }

    // On failure at_ stays where it was.
    bool skipPast(qsizetype from, const char* close)
    {
        const qsizetype found = text_.indexOf(close, from);
        if (found < 0)
            return false;
        at_ = found + qsizetype(std::strlen(close));
        return true;
    }

    QByteArrayView readName()
    {
        const qsizetype start = at_;
        // The view is empty when at_ already stands on a name-ending character; callers test for
        // that.
        while (at_ < n_ && !endsName(c_[at_]))
            ++at_;
        return QByteArrayView(c_ + start, at_ - start);
    }

    // Follows quoted literals: true when ch opens, closes or lies in one.
    static bool quoted(char ch, char& quote)
    {
        // With quote at 0, '"' sets quote and returns true; the next '"' clears it, also returning
        // true.
        if (quote) {
            quote = ch == quote ? 0 : quote;
            return true;
        }
        if (ch == '"' || ch == '\'') {
            quote = ch;
            return true;
        }
        return false;
    }

    // <!DOCTYPE name external-id? [internal subset]? >; an internal subset that declares entities is refused,
    // since expanding them is work out of proportion to the text.
    bool doctype()
    {
        // Steps past "<!DOCTYPE"; a '>' or '[' inside quotes, as in a system identifier, neither
        // ends the declaration nor opens the subset.
        at_ += 9;
        char quote = 0;
        for (; at_ < n_; ++at_) {
            const char ch = c_[at_];
            if (quoted(ch, quote)) {
                continue;
            } else if (ch == '[') {
                break;
            } else if (ch == '>') {
                ++at_;
                return true;
            }
        }
        // run reports the line at at_, which is the '[' for a subset that does not end and the
        // "<!ENTITY" for an entity declaration.
        const qsizetype subset = at_;
        for (; at_ < n_; ++at_) {
            const char ch = c_[at_];
            if (quoted(ch, quote)) {
                continue;
            } else if (ch == '<' && QByteArrayView(c_ + at_, n_ - at_).startsWith("<!--")) {
                if (!skipPast(at_ + 4, "-->"))
                    break;
                // skipPast leaves at_ just after "-->"; stepping back one lets the loop's ++at_
                // land there.
                --at_;
            } else if (ch == '<' && QByteArrayView(c_ + at_, n_ - at_).startsWith("<!ENTITY")) {
                error_ = "a document type that declares entities";
                return false;
            } else if (ch == ']') {
                // After ']', only white space may come before the closing '>'.
                while (++at_ < n_ && isSpace(c_[at_])) {
                }
                if (at_ < n_ && c_[at_] == '>') {
                    ++at_;
                    return true;
                }
                break;
            }
        }
        at_ = subset;
        error_ = "a document type that does not end";
        return false;
    }

    bool startTag(int parent, bool& empty)
    {
        ++at_;
        Element element;
        element.name = readName().toByteArray();
        if (element.name.isEmpty()) {
            error_ = "a tag without a name";
            return false;
        }
        element.parent = parent;
        // Attributes are appended to the shared vector as they are read, so firstAttribute and
        // attributeCount span exactly this element's.
        element.firstAttribute = int(tree_.attributes.size());
        while (true) {
            const qsizetype before = at_;
            while (at_ < n_ && isSpace(c_[at_]))
                ++at_;
            if (at_ >= n_) {
                error_ = "a start tag that does not end";
                return false;
            }
            if (c_[at_] == '>') {
                ++at_;
                break;
            }
            if (c_[at_] == '/') {
                if (at_ + 1 >= n_ || c_[at_ + 1] != '>') {
                    error_ = "a stray '/' in a start tag";
                    return false;
                }
                at_ += 2;
                empty = true;
                break;
            }
            // No white space was consumed since the last attribute or the name, so a="1"b="2"
            // fails here.
            if (at_ == before) {
                error_ = "attributes not separated by white space";
                return false;
            }
            Attribute attribute;
            attribute.name = readName().toByteArray();
            while (at_ < n_ && isSpace(c_[at_]))
                ++at_;
            if (attribute.name.isEmpty() || at_ >= n_ || c_[at_] != '=') {
                error_ = "an attribute without a value";
                return false;
            }
            ++at_;
            while (at_ < n_ && isSpace(c_[at_]))
                ++at_;
            if (at_ >= n_ || (c_[at_] != '"' && c_[at_] != '\'')) {
                error_ = "an attribute value without quotes";
                return false;
            }
            const char quote = c_[at_++];
            const qsizetype start = at_;
            // A raw '<' also stops the scan, which XML forbids in a value, so such a value is
            // reported as one that does not end.
            while (at_ < n_ && c_[at_] != quote && c_[at_] != '<')
                ++at_;
            if (at_ >= n_ || c_[at_] != quote) {
                error_ = "an attribute value that does not end";
                return false;
            }
            // attributeValue puts at_ back on the closing quote, which the next line steps over.
            if (!attributeValue(start, at_, attribute.value))
                return false;
            ++at_;
            tree_.attributes.push_back(std::move(attribute));
        }
        element.attributeCount = int(tree_.attributes.size()) - element.firstAttribute;
        if (!distinctNames(element)) {
            error_ = "an attribute given twice";
            return false;
        }
        tree_.elements.push_back(std::move(element));
        return true;
    }

    bool distinctNames(const Element& element) const
    {
        const Attribute* first = tree_.attributes.data() + element.firstAttribute;
        const int count = element.attributeCount;
        // Up to 16 attributes are compared pairwise; more are sorted as views and checked for
        // neighbours that are equal.
        if (count <= 16) {
            for (int i = 0; i < count; ++i)
                for (int j = i + 1; j < count; ++j)
                    if (first[i].name == first[j].name)
                        return false;
            return true;
        }
        std::vector<QByteArrayView> names;
        names.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i)
            names.emplace_back(first[i].name);
        std::sort(names.begin(), names.end());
        return std::adjacent_find(names.begin(), names.end()) == names.end();
    }

    // Appends the text of a reference at at_ ('&'); false, with the error set, for an unknown or bad one.
    bool reference(QByteArray& out)
    {
        // The ';' must lie within 12 bytes of '&', which bounds the name; "&#x10FFFF;" spans 9.
        const qsizetype semicolon = text_.indexOf(';', at_);
        if (semicolon < 0 || semicolon - at_ > 12) {
            error_ = "an '&' that starts no reference";
            return false;
        }
        const QByteArrayView name(c_ + at_ + 1, semicolon - at_ - 1);
        static const struct {
            const char* name;
            char c;
        } predefined[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& p : predefined)
            if (name == p.name) {
                out.append(p.c);
                at_ = semicolon + 1;
                return true;
            }
        if (name.startsWith('#')) {
            // Only a lowercase 'x' marks hex, so "&#X41;" fails, since 'X' is no digit, while
            // "&#x41;" yields 'A'.
            const bool hex = name.size() > 1 && name[1] == 'x';
            const QByteArrayView digits = name.sliced(hex ? 2 : 1);
            bool ok = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [&](char d) {
                return (d >= '0' && d <= '9') || (hex && ((d >= 'a' && d <= 'f') || (d >= 'A' && d <= 'F')));
            });
            // toULongLong reports overflow through ok, so an over-long digit string is refused
            // rather than wrapped.
            const qulonglong code = ok ? digits.toULongLong(&ok, hex ? 16 : 10) : 0;
            if (ok && code <= 0x10FFFF && isXmlChar(char32_t(code))) {
                appendUtf8(out, char32_t(code));
                at_ = semicolon + 1;
                return true;
            }
            error_ = "a character reference to no character XML allows";
            return false;
        }
        error_ = "a reference to the undeclared entity " + name.toByteArray().toStdString();
        return false;
    }

    // Character data from start to stop: references resolved, line ends as line feeds.
    bool characters(qsizetype start, qsizetype stop, QByteArray& out)
    {
        at_ = start;
        while (at_ < stop) {
            // Each stretch up to the next '&' is copied with line ends normalized; reference then
            // moves at_ past the ';'.
            const qsizetype amp = std::find(c_ + at_, c_ + stop, '&') - c_;
            lineEnds(at_, amp, out);
            at_ = amp;
            if (at_ < stop && !reference(out))
                return false;
        }
        at_ = stop;
        return true;
    }

    // CR LF and lone CR become LF, as XML reads line ends.
    void lineEnds(qsizetype start, qsizetype stop, QByteArray& out) const
    {
        // Example: "a\r\nb\rc" becomes "a\nb\nc".
        qsizetype from = start;
        for (qsizetype i = start; i < stop; ++i) {
            if (c_[i] != '\r')
                continue;
            out.append(c_ + from, i - from);
            out.append('\n');
            if (i + 1 < stop && c_[i + 1] == '\n')
                ++i;
            from = i + 1;
        }
        out.append(c_ + from, stop - from);
    }

    // An attribute value: references resolved, each literal white-space character a space.
    bool attributeValue(qsizetype start, qsizetype stop, QByteArray& out)
    {
        // Each literal tab, line feed and CR becomes a space, CR LF a single space, while
        // characters from references stay as they are, so "&#10;" yields a real line feed.
        const qsizetype resume = stop;
        at_ = start;
        while (at_ < stop) {
            const char ch = c_[at_];
            if (ch == '&') {
                if (!reference(out))
                    return false;
                continue;
            }
            if (ch == '\r' && at_ + 1 < stop && c_[at_ + 1] == '\n')
                ++at_;
            out.append(isSpace(ch) ? ' ' : ch);
            ++at_;
        }
        at_ = resume;
        return true;
    }

    const QByteArray& text_;
    const char* c_;
    qsizetype n_;
    qsizetype at_ = 0;
    Tree tree_;
    std::string error_;
};

// Returns the reference for a character that must be escaped, or null; '"' and tab only in
// attribute values. The apostrophe is never escaped, so attribute values written with this must
// use double quotes.
const char* escapeOf(char c, bool attribute)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '\r':
        return "&#13;";
    case '\n':
        return "&#10;";
    case '"':
        return attribute ? "&quot;" : nullptr;
    case '\t':
        return attribute ? "&#9;" : nullptr;
    default:
        return nullptr;
    }
}

} // namespace

Result<Tree> parse(const QByteArray& text)
{
    const Result<QByteArray> utf8 = utf8Text(text);
    if (!utf8)
        return utf8.failure();
    return Parser(*utf8).run();
}

Result<Tree> parseCdxml(const QByteArray& text)
{
    Result<Tree> tree = parse(text);
    if (!tree)
        return Failure{"not well-formed XML: " + tree.reason()};
    // elements[0] is the root, since a successful parse has one and it is the first element
    // pushed.
    if (tree->elements[0].name != "CDXML")
        return Failure{"its root element is " + tree->elements[0].name.toStdString() + ", not CDXML"};
    return tree;
}

// Line ends and tabs are written as references so that every line end of the text stays what it is and
// attribute values keep them.
void appendEscaped(QByteArray& out, QByteArrayView utf8, bool attribute)
{
    // Runs between escaped characters are copied in one append each.
    qsizetype start = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i)
        if (const char* escape = escapeOf(utf8[i], attribute)) {
            out.append(utf8.sliced(start, i - start));
            out.append(escape);
            start = i + 1;
        }
    out.append(utf8.sliced(start));
}

QString utf8Text(QByteArrayView utf8)
{
    // ConvertInitialBom keeps a leading byte order mark as U+FEFF instead of dropping it;
    // ill-formed bytes become U+FFFD.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(utf8);
}

bool holdsXmlCharacter(const QString& text, qsizetype i)
{
    const char16_t u = text.at(i).unicode();
    if (u < 0x20)
        return u == 0x09 || u == 0x0A || u == 0x0D;
    if (u == 0xFFFE || u == 0xFFFF)
        return false;
    if (QChar::isHighSurrogate(u))
        return i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    if (QChar::isLowSurrogate(u))
        return i > 0 && text.at(i - 1).isHighSurrogate();
    return true;
}

} // namespace chem::xml
