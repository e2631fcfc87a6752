/*
 * Runs ZPL commands as a small state machine and collects the labels they draw. renderZpl feeds
 * the parsed commands to a LabelBuilder in order and then calls finish. Format settings last until
 * the next label starts, field settings until ^FS, where endField turns them into a placed field;
 * endLabel paints the placed fields into one picture. Commands without an effect here and fields
 * that cannot be drawn are noted in the result instead of stopping the run.
 */
#include "preview/ZplRenderer.h"

#include "common/TextRules.h"
#include "preview/Barcode.h"
#include "preview/ZplCommands.h"
#include "preview/ZplFields.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace orvex::preview {

namespace {

// Parameters a format keeps from one field to the next.
struct FormatState {
    int width = 0;   // ^PW, 0 until given
    int length = 0;  // ^LL
    QPoint home;     // ^LH
    // Set by ^CI28; other values mean Windows-1252.
    bool utf8 = false;
    char orientation = 'N';  // ^FW
    FontSpec defaultFont;    // ^CF
    BarDefaults bars;        // ^BY
};

// The field being built between its ^FO/^FT and its ^FS.
struct FieldState {
    QPoint position;
    bool typeset = false;  // ^FT: the position is the baseline's start
    std::optional<FontSpec> font;
    // Empty until ^A names one; the ^FW orientation then applies when the field ends.
    std::optional<char> fontOrientation;
    std::optional<TextBlock> block;
    bool reverse = false;
    std::optional<char> hexIndicator;
    std::optional<BarcodeSpec> barcode;
    // Wins over a barcode or text in the same field.
    std::optional<BoxSpec> box;
    QByteArray data;
    // Tells an empty ^FD, which still makes a text field, from no ^FD at all.
    bool hasData = false;
};

// Replaces the indicator and two hex digits by the byte they name: with '_', "A_5FB" becomes
// "A_B". The result is not scanned again, and an indicator without two hex digits after it is kept
// as text.
QByteArray unescapeHex(const QByteArray& data, char indicator) {
    QByteArray out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        bool ok = false;
        if (data[i] == indicator && i + 2 < data.size()) {
            const int byte = data.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += static_cast<char>(byte);
                i += 2;
                continue;
            }
        }
        out += data[i];
    }
    return out;
}

// Call apply for the commands in order, then finish once: it moves the result out.
class LabelBuilder {
public:
    explicit LabelBuilder(int dotsPerMm) : dotsPerMm_(dotsPerMm) {}

    void apply(const ZplCommand& c);
    ZplPicture finish();

private:
    void startLabel();
    void endLabel();
    void formatCommand(const ZplCommand& c, const Params& p);
    bool fieldCommand(const ZplCommand& c, const Params& p);
    bool barcodeCommand(const ZplCommand& c, const Params& p);
    void setBarcode(BarcodeKind kind, char orientation, int height, bool below, bool above);
    void endField();
    std::optional<FieldDrawing> drawingOf(const FieldState& f, const QByteArray& data);
    QString textOf(const QByteArray& bytes) const;
    char orientationOf(const Params& p, int index) const;
    void skip(const ZplCommand& c);

    int dotsPerMm_;
    FormatState format_;
    FieldState field_;
    bool inLabel_ = false;
    // Fields of the open label in painting order; emptied once it is painted.
    std::vector<PlacedField> placed_;
    // Gathers labels, problems and skipped commands across all formats of the input.
    ZplPicture picture_;
};

void LabelBuilder::apply(const ZplCommand& c) {
    const Params p(c.params);
    if (c.prefix == '^' && c.name == "XA") return startLabel();
    if (c.prefix == '^' && c.name == "XZ") return endLabel();
    if (c.prefix != '^') return skip(c);
    // Any other '^' command outside a format opens a label by itself, so input without ^XA is
    // still drawn.
    if (!inLabel_) startLabel();
    // Each handler says whether it knew the command; formatCommand comes last because it records
    // the unknown ones.
    if (fieldCommand(c, p) || barcodeCommand(c, p)) return;
    formatCommand(c, p);
}

void LabelBuilder::startLabel() {
    // A new ^XA closes a format that had no ^XZ. This must come before the resets, since endLabel
    // still needs the old size and fields.
    if (inLabel_) endLabel();
    inLabel_ = true;
    format_ = {};
    field_ = {};
    placed_.clear();
}

// Changes settings for what follows. The home position is added at ^FO or ^FT and ^BY is copied by
// the barcode command, so later changes leave those alone, while the default font is read at ^FS
// and the label size at the end. For ^CF, a missing width takes the given height: "^CF0,40" is 40
// by 40.
void LabelBuilder::formatCommand(const ZplCommand& c, const Params& p) {
    if (c.name == "PW")
        format_.width = p.number(0, format_.width);
    else if (c.name == "LL")
        format_.length = p.number(0, format_.length);
    else if (c.name == "LH")
        format_.home = QPoint(p.number(0, 0), p.number(1, 0));
    else if (c.name == "CI")
        format_.utf8 = p.number(0, 0) == 28;
    else if (c.name == "FW")
        format_.orientation = p.letter(0, format_.orientation);
    else if (c.name == "CF")
        format_.defaultFont =
            FontSpec{p.letter(0, format_.defaultFont.name), p.number(1, format_.defaultFont.height),
                     p.number(2, p.number(1, format_.defaultFont.width))};
    else if (c.name == "BY")
        format_.bars =
            BarDefaults{p.number(0, format_.bars.module), p.decimal(1, format_.bars.ratio),
                        p.number(2, format_.bars.height)};
    else
        skip(c);
}

bool LabelBuilder::fieldCommand(const ZplCommand& c, const Params& p) {
    if (c.name == "FO" || c.name == "FT") {
        field_.position = format_.home + QPoint(p.number(0, 0), p.number(1, 0));
        field_.typeset = c.name == "FT";
    } else if (c.name == "A") {
        // ^Afo,h,w: the font's name and orientation come before the first comma.
        const QByteArray head = c.params.split(',').value(0);
        // "^A0R,40" has the head "0R": font 0, turned by 90 degrees, 40 high. The missing width
        // takes the height, so the letters are not stretched.
        const FontSpec font{head.isEmpty() ? format_.defaultFont.name : head[0],
                            p.number(1, format_.defaultFont.height), 0};
        field_.font = FontSpec{font.name, font.height, p.number(2, font.height)};
        if (head.size() > 1) field_.fontOrientation = head[1];
    } else if (c.name == "FB") {
        // The limits keep later arithmetic within int: 9999 lines of 6000 dots are about 60
        // million. At least one line remains, which textDrawing needs.
        field_.block =
            TextBlock{std::clamp(p.number(0, 0), 0, kMaxDots), std::clamp(p.number(1, 1), 1, 9999),
                      std::clamp(p.number(2, 0), -9999, 9999), p.letter(3, 'L')};
    } else if (c.name == "FR") {
        field_.reverse = true;
    } else if (c.name == "FH") {
        field_.hexIndicator = p.letter(0, '_');
    } else if (c.name == "FD" || c.name == "FV") {
        // Kept raw until ^FS, so ^FH works on either side of ^FD. A second ^FD replaces the first.
        field_.data = c.params;
        field_.hasData = true;
    } else if (c.name == "FS") {
        endField();
    } else if (c.name == "GB") {
        field_.box = BoxSpec{p.number(0, 1), p.number(1, 1), p.number(2, 1), p.letter(3, 'B')};
    } else {
        return false;
    }
    return true;
}

char LabelBuilder::orientationOf(const Params& p, int index) const {
    const char o = p.letter(index, format_.orientation);
    // A letter that is no orientation falls back to the ^FW setting.
    return QByteArrayView("NRIB").contains(o) ? o : format_.orientation;
}

// Replaces the whole barcode of the field, so callers set options and module size after it. The
// height of 0 passed for 2D symbols is raised to 1 and plays no part in their drawing.
void LabelBuilder::setBarcode(BarcodeKind kind, char orientation, int height, bool below,
                              bool above) {
    field_.barcode = BarcodeSpec{
        kind, orientation, std::clamp(height, 1, kMaxDots), below, above, format_.bars, {}, 0};
}

bool LabelBuilder::barcodeCommand(const ZplCommand& c, const Params& p) {
    // The ^BY height, for barcode commands that give none.
    const int h = format_.bars.height;
    if (c.name == "BC")
        setBarcode(BarcodeKind::Code128, orientationOf(p, 0), p.number(1, h), p.yes(2, true),
                   p.yes(3, false));
    else if (c.name == "B2")
        setBarcode(BarcodeKind::Interleaved2of5, orientationOf(p, 0), p.number(1, h),
                   p.yes(2, true), p.yes(3, false));
    else if (c.name == "BE")
        setBarcode(BarcodeKind::Ean13, orientationOf(p, 0), p.number(1, h), p.yes(2, true),
                   p.yes(3, false));
    else if (c.name == "B3") {
        // ^B3 has its check digit at index 1, which moves height and text one place on from the
        // other linear codes.
        setBarcode(BarcodeKind::Code39, orientationOf(p, 0), p.number(2, h), p.yes(3, true),
                   p.yes(4, false));
        field_.barcode->options.checkDigit = p.yes(1, false);
    } else if (c.name == "BQ") {
        setBarcode(BarcodeKind::Qr, orientationOf(p, 0), 0, false, false);
        field_.barcode->module = std::clamp(p.number(2, defaultQrMagnification(dotsPerMm_)), 1, 10);
    } else if (c.name == "BX") {
        setBarcode(BarcodeKind::DataMatrix, orientationOf(p, 0), 0, false, false);
        // At 8 dots per mm the default is 5 dots, at 12 it is 7.
        field_.barcode->module = std::clamp(p.number(1, std::max(1, dotsPerMm_ * 5 / 8)), 1, 100);
    } else
        return false;
    return true;
}

QString LabelBuilder::textOf(const QByteArray& bytes) const {
    return format_.utf8 ? QString::fromUtf8(bytes) : fromWindows1252(bytes);
}

// Picks one drawing: box, then barcode, then text. Barcodes get the raw bytes; text is decoded
// first. Nothing comes back for a failed barcode, which is noted with its position, or for a field
// with no content.
std::optional<FieldDrawing> LabelBuilder::drawingOf(const FieldState& f, const QByteArray& data) {
    if (f.box) return boxDrawing(*f.box);
    if (f.barcode) {
        QString problem;
        auto drawing = barcodeDrawing(*f.barcode, data, problem);
        if (!problem.isEmpty())
            picture_.problems << QStringLiteral("barcode at %1,%2: %3")
                                     .arg(f.position.x())
                                     .arg(f.position.y())
                                     .arg(problem);
        return drawing;
    }
    if (!f.hasData) return std::nullopt;
    const FontSpec font = f.font.value_or(format_.defaultFont);
    return textDrawing(font, f.block, textOf(data));
}

void LabelBuilder::endField() {
    // Taken out and reset first, so that the next field starts clean even when this one draws
    // nothing.
    const FieldState f = std::exchange(field_, FieldState{});
    const QByteArray data = f.hexIndicator ? unescapeHex(f.data, *f.hexIndicator) : f.data;
    std::optional<FieldDrawing> drawing = drawingOf(f, data);
    if (!drawing) return;
    // Boxes stay upright: ^FW does not turn them.
    char orientation = 'N';
    if (f.barcode)
        orientation = f.barcode->orientation;
    else if (!f.box)
        orientation = f.fontOrientation.value_or(format_.orientation);
    placed_.push_back(place(std::move(*drawing), f.position, f.typeset, orientation, f.reverse));
}

void LabelBuilder::endLabel() {
    // A ^XZ without an open label adds no blank picture.
    if (!inLabel_) return;
    inLabel_ = false;
    // 4 x 6 inches when the format gives no size.
    const QSize asked(format_.width > 0 ? format_.width : qRound(101.6 * dotsPerMm_),
                      format_.length > 0 ? format_.length : qRound(152.4 * dotsPerMm_));
    const QSize size = asked.boundedTo(QSize(kMaxDots, kMaxDots));
    if (size != asked)
        picture_.problems << QStringLiteral("label of %1 x %2 dots drawn as %3 x %4")
                                 .arg(asked.width())
                                 .arg(asked.height())
                                 .arg(size.width())
                                 .arg(size.height());
    picture_.labels.push_back(paintLabel(size, placed_, dotsPerMm_));
    placed_.clear();
}

void LabelBuilder::skip(const ZplCommand& c) {
    const QString name = QChar::fromLatin1(c.prefix) + QString::fromLatin1(c.name);
    // Listed once, in the order first met, however often it occurs.
    if (!picture_.skipped.contains(name)) picture_.skipped << name;
}

ZplPicture LabelBuilder::finish() {
    // A format cut short still shows what it drew.
    if (inLabel_ && !placed_.empty()) endLabel();
    return std::move(picture_);
}

}  // namespace

bool isPrinterResolution(int dotsPerMm) {
    return dotsPerMm == 6 || dotsPerMm == 8 || dotsPerMm == 12 || dotsPerMm == 24;
}

ZplPicture renderZpl(const QByteArray& zpl, int dotsPerMm) {
    // Other resolutions fall back to the default, so the builder's sizes start from a known
    // density.
    LabelBuilder builder(isPrinterResolution(dotsPerMm) ? dotsPerMm : kDefaultDotsPerMm);
    for (const ZplCommand& c : parseZplCommands(zpl)) builder.apply(c);
    return builder.finish();
}

}  // namespace orvex::preview
