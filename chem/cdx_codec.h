#pragma once

#include <QByteArray>

namespace chem {

// CDXML text of binary CDX bytes, lines ended by a carriage return; empty when the bytes cannot be read.
QByteArray cdxToCdxml(const QByteArray& cdx);

// Binary CDX bytes of CDXML text; empty when the text is not well-formed XML with a CDXML root.
QByteArray cdxmlToCdx(const QByteArray& cdxml);

} // namespace chem
