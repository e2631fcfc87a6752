/*
 * Encodes bytes into a grid of dark and light modules with libzint. encodeBarcode sets up a zint
 * symbol for the wanted kind, has zint encode into it, and modulesOf copies the result out before
 * the symbol is freed. A failure comes back as error text with an empty grid, so callers test ok()
 * before they read the modules.
 */
#include "preview/Barcode.h"

#include <zint.h>

#include <memory>

namespace orvex::preview {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

int symbology(BarcodeKind kind) {
    switch (kind) {
        case BarcodeKind::Code128:
            return BARCODE_CODE128;
        case BarcodeKind::Interleaved2of5:
            return BARCODE_C25INTER;
        case BarcodeKind::Ean13:
            return BARCODE_EANX;
        case BarcodeKind::Code39:
            return BARCODE_CODE39;
        case BarcodeKind::Qr:
            return BARCODE_QRCODE;
        case BarcodeKind::DataMatrix:
            return BARCODE_DATAMATRIX;
    }
    return BARCODE_CODE128;
}

int qrLevel(char letter) {
    switch (letter) {
        case 'L':
            return 1;
        case 'M':
            return 2;
        case 'H':
            return 4;
        // Q lands here together with unknown letters, so an odd level in the data still encodes.
        default:
            return 3;
    }
}

// libzint keeps a row's modules as bits, the first module in the lowest bit.
bool moduleIsSet(const zint_symbol& symbol, int row, int column) {
    // Column 10, for example, is bit 2 of byte 1: 10 >> 3 is 1 and 10 & 7 is 2.
    return (symbol.encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

BarcodeModules modulesOf(const zint_symbol& symbol) {
    BarcodeModules m;
    m.rows = symbol.rows;
    m.columns = symbol.width;
    m.dark.reserve(static_cast<std::size_t>(m.rows * m.columns));
    // Row after row, the order BarcodeModules::at relies on when it computes its index.
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.columns; ++c) m.dark.push_back(moduleIsSet(symbol, r, c));
    m.text = QString::fromUtf8(reinterpret_cast<const char*>(symbol.text));
    return m;
}

}  // namespace

EncodedBarcode encodeBarcode(BarcodeKind kind, const QByteArray& data,
                             const BarcodeOptions& options) {
    if (data.isEmpty()) return {{}, QStringLiteral("no data")};
    Symbol symbol(ZBarcode_Create());
    if (!symbol) return {{}, QStringLiteral("out of memory")};
    symbol->symbology = symbology(kind);
    symbol->input_mode = DATA_MODE;
    if (kind == BarcodeKind::Code39 && options.checkDigit) symbol->option_2 = 1;
    if (kind == BarcodeKind::Qr) symbol->option_1 = qrLevel(options.qrErrorCorrection);
    // A label printer picks square Data Matrix symbols unless told a size.
    if (kind == BarcodeKind::DataMatrix) symbol->option_3 = DM_SQUARE;
    // The length is passed along, so a zero byte inside the data does not end it.
    const int status =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                        static_cast<int>(data.size()));
    // Codes below ZINT_ERROR are warnings: the symbol is still complete and is used.
    if (status >= ZINT_ERROR) return {{}, QString::fromUtf8(symbol->errtxt)};
    return {modulesOf(*symbol), {}};
}

}  // namespace orvex::preview
