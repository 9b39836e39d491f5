#pragma once

// The CDX tag table: object and property tags with their CDXML names and value types.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <utility>
#include <vector>

namespace chem::cdx {

// How a property's bytes read and write as CDXML text.
enum class Type : std::uint8_t {
    Int8,
    UInt8,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Float64,
    Coordinate,              // INT32 in 1/65536 point
    Point2D,                 // y, x coordinates; CDXML "x y"
    Point3D,                 // x, y, z coordinates
    Rectangle,               // top, left, bottom, right; CDXML "left top right bottom"
    Boolean,                 // one byte; no length reads as yes
    BooleanImplied,          // no length for yes
    ObjectIdArray,           // UINT32 ids
    ObjectIdArrayWithCounts, // UINT16 count, UINT32 ids
    Int16ListWithCounts,     // UINT16 count, UINT16 values
    ElementList,             // INT16 count (negative: NOT), UINT16 atomic numbers
    GenericList,             // INT16 count (negative: NOT), UINT16-length-prefixed strings
    CurvePoints,             // UINT16 count, (y, x) pairs
    CurvePoints3D,           // UINT16 count, (x, y, z) triples
    String,                  // style-run count, runs, characters
    PlainString,             // characters only
    FontStyle,               // font, face, size (1/20 pt), colour: four CDXML attributes
    Date,                    // seven INT16: year, month, day, hour, minute, second, millisecond
    Hex,                     // raw bytes as hexadecimal digits
    Base64,                  // raw bytes as base64
    FontTable,               // child element fonttable
    ColorTable,              // child element colortable
    Represents,              // child element represent
    Text,                    // child elements s
    Tenths,                  // integer in tenths
    Twentieths,              // integer in 1/20 point
    Degrees,                 // INT32 degrees * 65536
    Alpha,                   // UINT16 fraction of 65535
    Charge,                  // INT8 charge, or INT32 charge * 2^24
    LineHeight,              // 0 variable, 1 auto, else 1/20 pt (2 bytes) or a coordinate (4 bytes)
    LabelLineHeight,         // INT16: 0 variable, 1 auto, else 1/20 pt
    WordWrapWidth,           // points in 2 bytes, or a coordinate in 4 bytes
    TagValue,                // object tag value: INT32, FLOAT64 or characters by the object's TagType
};

struct PropertyInfo {
    std::uint16_t tag;
    const char* name; // CDXML attribute or element name; null when CDXML has none
    Type type;
    const char* values; // enumeration "value=name;..." ("bitmask: ..." for bit sets), or null
};

// The names of an enumerated property's values; a bit set names each set bit.
struct Enumeration {
    bool bitmask = false;
    std::vector<std::pair<std::int64_t, QByteArray>> entries; // value and CDXML name, in table order
};

// The property of a tag; null when the table does not know it.
const PropertyInfo* propertyInfo(std::uint16_t tag);
// The property whose CDXML attribute is `name`; null when there is none.
const PropertyInfo* propertyNamed(QByteArrayView name);

// The value names of a property; null when its values are plain numbers.
const Enumeration* enumeration(std::uint16_t tag);

// CDXML element name of an object tag; null when the table does not know it.
const char* objectName(std::uint16_t tag);
// Object tag of a CDXML element name; 0 when there is none.
std::uint16_t objectTagNamed(QByteArrayView name);

// CDXML name of a font-table character set code; null when unknown.
const char* charsetName(std::uint16_t code);
// Character set code of a CDXML name; -1 when unknown.
int charsetCode(QByteArrayView name);

} // namespace chem::cdx
