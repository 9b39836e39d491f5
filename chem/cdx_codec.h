#pragma once

#include "document/result.h"

#include <QByteArray>

namespace chem {

// CDXML text of binary CDX bytes, lines ended by a carriage return; fails, saying why, when the bytes are not
// whole CDX.
Result<QByteArray> cdxToCdxml(const QByteArray& cdx);

// Binary CDX bytes of CDXML text; fails, saying why, when the text is not well-formed XML with a CDXML root.
Result<QByteArray> cdxmlToCdx(const QByteArray& cdxml);

} // namespace chem
