#pragma once
// Barcode symbols as modules: libzint encodes the data, the label drawing lays the modules out in
// printer dots itself, so that every bar and cell falls on whole dots as on the printer.

#include <QByteArray>
#include <QString>

#include <vector>

namespace orvex::preview {

enum class BarcodeKind { Code128, Interleaved2of5, Ean13, Code39, Qr, DataMatrix };

// A symbol's modules, row by row (a linear barcode has one row), and its human-readable text.
struct BarcodeModules {
    int rows = 0;
    int columns = 0;
    std::vector<bool> dark;  // rows x columns
    QString text;
    bool at(int row, int column) const {
        return dark[static_cast<std::size_t>(row * columns + column)];
    }
};

struct BarcodeOptions {
    bool checkDigit = false;       // Code 39's optional mod-43 check character
    char qrErrorCorrection = 'Q';  // H, Q, M or L
};

// What encoding gave: the modules, or why the data cannot be that barcode.
struct EncodedBarcode {
    BarcodeModules modules;
    QString error;  // empty when encoded
    bool ok() const { return error.isEmpty(); }
};

EncodedBarcode encodeBarcode(BarcodeKind kind, const QByteArray& data,
                             const BarcodeOptions& options = {});

}  // namespace orvex::preview
