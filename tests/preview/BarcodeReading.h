#pragma once
// Label pictures read back by an independent reader (ZXing's C++ port), and where their ink lies.

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

namespace orvex::test {

enum class Symbology { Code128, Itf, Ean13, Code39, Qr, DataMatrix };

// The text of the barcode of the kind the reader finds in the picture (none when it finds none).
QStringList readBarcodes(const QImage& picture, Symbology kind);

// The smallest rectangle holding every dark pixel of the area (the whole picture when empty);
// empty when the area has none.
QRect inkBounds(const QImage& picture, QRect area = {});
// Dark pixels in the area.
int inkCount(const QImage& picture, QRect area);

}  // namespace orvex::test
