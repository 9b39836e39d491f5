#pragma once

#include <QByteArray>

class QImage;

// PNG bytes of a raster picture: 8-bit RGBA rows, each filtered by its left neighbour and deflated at zlib's
// fastest level, with the image's resolution (pHYs) and its text entries (tEXt, zTXt or, beyond Latin-1,
// iTXt). Pictures of drawings are mostly blank, so this stays small while taking a fraction of the time of
// a general encoder's filter search. Empty for a null image or one too large for the format.
QByteArray encodePng(const QImage& image);
