// Reads test pictures back: a picture is first converted to 8-bit gray, then either handed to
// ZXing for one barcode format or scanned pixel by pixel for dark dots. No state is kept between
// calls, so each one repeats the conversion. The macro must come before the ZXing include, because
// it makes the reader's text() give the UTF-8 std::string that the result loop takes.
#define ZX_USE_UTF8 1
#include "tests/preview/BarcodeReading.h"

#include <ZXing/ReadBarcode.h>

namespace orvex::test {

namespace {

ZXing::BarcodeFormat formatOf(Symbology kind) {
    switch (kind) {
        case Symbology::Code128:
            return ZXing::BarcodeFormat::Code128;
        case Symbology::Itf:
            return ZXing::BarcodeFormat::ITF;
        case Symbology::Ean13:
            return ZXing::BarcodeFormat::EAN13;
        case Symbology::Code39:
            return ZXing::BarcodeFormat::Code39;
        case Symbology::Qr:
            return ZXing::BarcodeFormat::QRCode;
        case Symbology::DataMatrix:
            return ZXing::BarcodeFormat::DataMatrix;
    }
    return ZXing::BarcodeFormat::None;
}

bool dark(const QImage& gray, int x, int y) {
    return gray.constScanLine(y)[x] < 128;
}

}  // namespace

QStringList readBarcodes(const QImage& picture, Symbology kind) {
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    // The view borrows the pixels of gray, which must outlive the read. The row stride is passed
    // because QImage pads rows to four bytes: 813 dots take 816 bytes.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(formatOf(kind));
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    // Each picture the tests read holds one symbol of a kind; the reader's merging of repeated
    // finds of a linear symbol trips an assertion of this version.
    hints.setMaxNumberOfSymbols(1);
    QStringList texts;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints))
        if (result.isValid()) texts << QString::fromStdString(result.text());
    return texts;
}

QRect inkBounds(const QImage& picture, QRect area) {
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    // Tested before the clipping, so an area wholly outside the picture ends up empty instead of
    // becoming the whole picture.
    if (area.isEmpty()) area = gray.rect();
    area &= gray.rect();
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (dark(gray, x, y)) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

int inkCount(const QImage& picture, QRect area) {
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    // Unlike in inkBounds, an empty area stays empty here and counts 0.
    area &= gray.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += dark(gray, x, y) ? 1 : 0;
    return count;
}

}  // namespace orvex::test
