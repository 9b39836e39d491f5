#pragma once

#include "document/result.h"

#include <QByteArray>
#include <QString>

class QImage;

// PNG bytes of a raster picture: 8-bit RGBA rows, each filtered by its left neighbour and deflated at zlib's
// fastest level, with the image's resolution (pHYs) and its text entries (tEXt, zTXt or, beyond Latin-1,
// iTXt). Pictures of drawings are mostly blank, so this stays small while taking a fraction of the time of
// a general encoder's filter search. The rows are converted and filtered a strip at a time, so that the
// encoding needs little memory beside the image and the PNG. Refused with the cause for a null image, or one
// whose text entries or pixels cannot be compressed or do not fit a PNG chunk.
Result<QByteArray> encodePng(const QImage& image);
// Bytes of the text that encodePng writes into a text entry for text, before compression: its Latin-1 form
// or, beyond Latin-1, its UTF-8 form.
qsizetype textEntryBytes(const QString& text);
