#pragma once

// XML of a ChemDraw document read once into a tree, for the CDXML reader and the CDX conversion. The reader
// takes work in proportion to the text: no entity expansion beyond the predefined and character references,
// attribute names checked for duplicates with a sort, no recursion.

#include "document/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

namespace chem::xml {

struct Attribute {
    QByteArray name;
    QByteArray value; // UTF-8, references resolved, white space normalised
};

// One element; elements are stored in document order (pre-order), so those inside an element are the ones
// from its index + 1 up to `end`.
struct Element {
    QByteArray name;
    int parent = -1;
    int end = 0;
    int firstAttribute = 0;
    int attributeCount = 0;
    QByteArray text; // UTF-8 character data directly inside, CDATA included, line ends as line feeds
};

struct Tree {
    std::vector<Element> elements; // the root first
    std::vector<Attribute> attributes;

    // The attributes of element i.
    const Attribute* begin(int i) const { return attributes.data() + elements[i].firstAttribute; }
    const Attribute* end(int i) const { return begin(i) + elements[i].attributeCount; }
};

// The tree of well-formed XML text in UTF-8 (a declared encoding other than UTF-8 is decoded first; bytes
// that are not UTF-8 in a UTF-8 text become U+FFFD). Fails, saying where and why, on text that is not
// well-formed and on a document type whose internal subset declares entities.
Result<Tree> parse(const QByteArray& text);
// The tree of a CDXML document: well-formed XML whose root element is CDXML.
Result<Tree> parseCdxml(const QByteArray& text);

// The text as XML character data or attribute value: markup characters and line ends as references.
void appendEscaped(QByteArray& out, QByteArrayView utf8, bool attribute);
// Whether the UTF-16 unit at i belongs to a character XML 1.0 holds: neither a C0 control but tab, line feed
// and carriage return, nor U+FFFE or U+FFFF, nor half of a surrogate pair without its other half.
bool holdsXmlCharacter(const QString& text, qsizetype i);
// Characters of UTF-8 from inside a document, a leading U+FEFF kept as the character it is there
// (QString::fromUtf8 drops it as a byte order mark).
QString utf8Text(QByteArrayView utf8);

} // namespace chem::xml
