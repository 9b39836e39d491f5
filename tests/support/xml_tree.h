#pragma once

// A parsed XML document as a small tree, for asserting on written XML by element and attribute; texts come
// out as UTF-8 standard strings so that failures print readably.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <optional>
#include <string>
#include <vector>

struct XmlElement {
    std::string name;
    QXmlStreamAttributes attributes;
    std::string text; // character data directly inside the element, white space kept
    std::vector<XmlElement> children;

    bool has(const char* attribute) const { return attributes.hasAttribute(QLatin1String(attribute)); }
    std::string attr(const char* attribute) const
    {
        return attributes.value(QLatin1String(attribute)).toString().toStdString();
    }
    // The attributes in document order as "name=value" words joined by spaces.
    std::string attributeText() const
    {
        QStringList words;
        for (const QXmlStreamAttribute& a : attributes)
            words << a.name().toString() + u'=' + a.value().toString();
        return words.join(u' ').toStdString();
    }
    // The children's names in order, joined by spaces.
    std::string childNames() const
    {
        std::string names;
        for (const XmlElement& child : children)
            names += (names.empty() ? "" : " ") + child.name;
        return names;
    }
    std::vector<const XmlElement*> childrenNamed(const char* wanted) const
    {
        std::vector<const XmlElement*> out;
        for (const XmlElement& child : children)
            if (child.name == wanted)
                out.push_back(&child);
        return out;
    }
};

struct XmlDocument {
    QString version;
    QString encoding;
    std::string dtd;
    XmlElement root;
};

// The document, or nullopt when the text is not well-formed XML with one root element.
inline std::optional<XmlDocument> parseXml(const QByteArray& text)
{
    QXmlStreamReader reader(text);
    XmlDocument doc;
    std::vector<XmlElement> open;
    bool rooted = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            doc.version = reader.documentVersion().toString();
            doc.encoding = reader.documentEncoding().toString();
            break;
        case QXmlStreamReader::DTD:
            doc.dtd = reader.text().toString().trimmed().toStdString();
            break;
        case QXmlStreamReader::StartElement:
            open.push_back({reader.name().toString().toStdString(), reader.attributes(), {}, {}});
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty())
                open.back().text += reader.text().toString().toStdString();
            break;
        case QXmlStreamReader::EndElement: {
            XmlElement done = std::move(open.back());
            open.pop_back();
            if (open.empty()) {
                doc.root = std::move(done);
                rooted = true;
            } else {
                open.back().children.push_back(std::move(done));
            }
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError() || !rooted)
        return std::nullopt;
    return doc;
}
