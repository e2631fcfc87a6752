#pragma once
// The picture of a label as its printer received it: a ZPL format is drawn as the printer prints
// it; any other text (a classic layout for a text printer) is shown line by line in a
// fixed-width font.

#include "preview/ZplRenderer.h"

#include <QByteArray>

namespace orvex::preview {

// Whether the bytes hold a ZPL format (a "^XA" in any letter case).
bool isZpl(const QByteArray& printed);

// The labels of the bytes: the ZPL formats drawn, or the text (Windows-1252) as one picture.
ZplPicture pictureOfLabel(const QByteArray& printed, int dotsPerMm = kDefaultDotsPerMm);

}  // namespace orvex::preview
