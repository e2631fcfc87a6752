#pragma once
// The fields of a ZPL label: each is drawn in its own upright frame (dots, origin at its top
// left) and then placed on the label at its position and orientation.

#include "preview/Barcode.h"

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTransform>

#include <functional>
#include <optional>
#include <vector>

class QImage;
class QPainter;

namespace orvex::preview {

// The most dots a label or a font is drawn with on a side (10 inches at 600 dpi): a format
// asking for more is cut to it rather than exhausting memory.
constexpr int kMaxDots = 6000;

struct FontSpec {
    char name = 'A';
    int height = 9;
    int width = 5;
};

// ^FB: the text wraps within `width` dots on at most `lines` lines.
struct TextBlock {
    int width = 0;
    int lines = 1;
    int spacing = 0;  // extra dots between lines
    char justification = 'L';
};

// ^GB: a box, filled when its border is as thick as half its smaller side.
struct BoxSpec {
    int width = 1;
    int height = 1;
    int thickness = 1;
    char colour = 'B';
};

// ^BY: module width, wide-to-narrow ratio and bar height.
struct BarDefaults {
    int module = 2;
    double ratio = 3.0;
    int height = 10;
};

struct BarcodeSpec {
    BarcodeKind kind = BarcodeKind::Code128;
    char orientation = 'N';
    int height = 10;
    bool textBelow = true;
    bool textAbove = false;
    BarDefaults bars;
    BarcodeOptions options;
    int module = 0;  // module size of a 2D symbol
};

// A field in its upright frame: its size, where its baseline lies (for ^FT) and how it paints.
struct FieldDrawing {
    QSize size;
    int baseline = 0;
    std::function<void(QPainter&, const QColor& ink)> paint;
};

// A field on the label: the frame's transform and whether it reverses what lies under it (^FR).
struct PlacedField {
    QTransform transform;
    FieldDrawing drawing;
    bool reverse = false;
};

std::optional<FieldDrawing> textDrawing(const FontSpec& font, const std::optional<TextBlock>& block,
                                        const QString& text);
// A barcode's drawing, or nothing with the reason in `problem`.
std::optional<FieldDrawing> barcodeDrawing(const BarcodeSpec& spec, const QByteArray& data,
                                           QString& problem);
FieldDrawing boxDrawing(const BoxSpec& box);

// ^FO puts the top left of the turned field at the position; ^FT puts the start of its
// baseline there and turns the field about it.
PlacedField place(FieldDrawing drawing, QPoint position, bool typeset, char orientation,
                  bool reverse);

// The picture of a label of `size` dots with its fields, white with black ink.
QImage paintLabel(QSize size, const std::vector<PlacedField>& fields, int dotsPerMm);

// QR module size when ^BQ gives none: the printer's default for its resolution.
int defaultQrMagnification(int dotsPerMm);

}  // namespace orvex::preview
