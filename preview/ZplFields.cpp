/*
 * Turns field descriptions into drawings and paints them onto a label. A drawing function works
 * out the size and baseline at once and leaves the painting to a closure, because place needs the
 * size to turn the frame before anything is painted. paintLabel then runs the closures in field
 * order, which matters: a reversed field changes what earlier fields have left on the label.
 * Lengths are in printer dots.
 */
#include "preview/ZplFields.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvex::preview {

namespace {

// A scalable face whose glyphs, ascenders to descenders, fit in `height` dots. Printers print
// without grey: no antialiasing.
QFont labelFont(int height) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStretch(QFont::SemiCondensed);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setPixelSize(100);
    const QFontMetricsF probe(font);
    // The face is measured at 100 pixels and scaled down to a first guess: for 30 dots and a
    // measured 117, that is 3000 / 117, cut to 25. The loop then steps down until the real metrics
    // fit, and stops at 1 pixel whatever they say.
    int pixels = std::max(1, static_cast<int>(height * 100 / (probe.ascent() + probe.descent())));
    for (;; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetricsF m(font);
        if (pixels == 1 || m.ascent() + m.descent() <= height) return font;
    }
}

// Wraps text by measured width. Widths are compared after the horizontal scaling, so they are in
// the same dots as the block width.
class LineBreaker {
public:
    LineBreaker(const QFontMetricsF& metrics, qreal scaleX, int width)
        : metrics_(metrics), scaleX_(scaleX), width_(width) {}

    qreal widthOf(const QString& text) const { return metrics_.horizontalAdvance(text) * scaleX_; }

    // The lines of a paragraph, words kept whole where they fit.
    void paragraph(const QString& text, QStringList& lines) const {
        QString line;
        for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
            const QString candidate = line.isEmpty() ? word : line + u' ' + word;
            if (widthOf(candidate) <= width_) {
                line = candidate;
                continue;
            }
            // The word starts a new line. With room for 8 equal letters, "ab abcdefghij k" gives
            // "ab", "abcdefgh" and "ij k": the last piece of a cut word stays open for the words
            // after it.
            if (!line.isEmpty()) lines << line;
            line = breakLongWord(word, lines);
        }
        // Added even when empty, so an empty paragraph shows as a blank line.
        lines << line;
    }

private:
    // Cuts a word wider than the block; returns its last piece.
    QString breakLongWord(QString word, QStringList& lines) const {
        while (word.size() > 1 && widthOf(word) > width_) {
            // A piece keeps at least one character even if that is wider than the block; otherwise
            // the word would not get shorter and the loop would not end.
            qsizetype fit = word.size() - 1;
            while (fit > 1 && widthOf(word.left(fit)) > width_) --fit;
            lines << word.left(fit);
            word = word.mid(fit);
        }
        return word;
    }

    // A reference: the metrics must outlive the breaker.
    const QFontMetricsF& metrics_;
    qreal scaleX_;
    int width_;
};

// A line of 120 dots in a block of 200 starts at 80 for R and at 40 for C. Other letters start it
// at 0.
qreal lineStart(char justification, qreal blockWidth, qreal lineWidth) {
    if (justification == 'R') return blockWidth - lineWidth;
    if (justification == 'C') return (blockWidth - lineWidth) / 2;
    return 0;
}

int textLineHeight(int module) {
    return 10 + 4 * module;
}

// The dots of each run of modules of a linear symbol: wide elements of Code 39 and
// Interleaved 2 of 5 take the ^BY ratio.
std::vector<std::pair<bool, int>> barRuns(const BarcodeModules& m, const BarcodeSpec& spec) {
    const bool ratioed =
        spec.kind == BarcodeKind::Code39 || spec.kind == BarcodeKind::Interleaved2of5;
    // A module of 0 or less from ^BY would make the bars vanish.
    const int module = std::max(1, spec.bars.module);
    std::vector<std::pair<bool, int>> runs;
    for (int c = 0; c < m.columns;) {
        int end = c;
        while (end < m.columns && m.at(0, end) == m.at(0, c)) ++end;
        const int length = end - c;
        // With module 2 and ratio 2.5, a wide element is 5 dots whatever run length zint gave it.
        // The floor of module + 1 keeps wide distinct from narrow when the ratio is close to 1.
        const int dots =
            !ratioed ? length * module
            : length == 1
                ? module
                : std::max(module + 1, static_cast<int>(std::lround(module * spec.bars.ratio)));
        runs.emplace_back(m.at(0, c), dots);
        c = end;
    }
    return runs;
}

// Lays out the bars, with an optional text line above or below. For module 2, height 100 and text
// below, the text is 18 dots high and the gap 4, so the frame is 122 high. The baseline is the
// foot of the bars, not of the text.
FieldDrawing linearDrawing(const BarcodeModules& m, const BarcodeSpec& spec) {
    const auto runs = barRuns(m, spec);
    int width = 0;
    for (const auto& run : runs) width += run.second;
    const int textHeight = textLineHeight(spec.bars.module);
    const int gap = spec.bars.module + 2;
    const int barsTop = spec.textAbove ? textHeight + gap : 0;
    const int height = barsTop + spec.height + (spec.textBelow ? gap + textHeight : 0);
    const QString text = m.text;
    const BarcodeSpec s = spec;
    // Captured by value: the closure runs in paintLabel, after the arguments of this call are
    // gone.
    return {QSize(width, height), barsTop + spec.height, [=](QPainter& p, const QColor& ink) {
                int x = 0;
                for (const auto& [dark, dots] : runs) {
                    if (dark) p.fillRect(QRect(x, barsTop, dots, s.height), ink);
                    x += dots;
                }
                if (!s.textBelow && !s.textAbove) return;
                p.setFont(labelFont(textHeight));
                p.setPen(ink);
                const int y = s.textAbove ? 0 : barsTop + s.height + gap;
                p.drawText(QRectF(0, y, width, textHeight), Qt::AlignHCenter | Qt::AlignTop, text);
            }};
}

FieldDrawing matrixDrawing(const BarcodeModules& m, int module) {
    // At least one dot per cell, so that the symbol has a size.
    const int size = std::max(1, module);
    return {QSize(m.columns * size, m.rows * size), m.rows * size,
            [m, size](QPainter& p, const QColor& ink) {
                for (int r = 0; r < m.rows; ++r)
                    for (int c = 0; c < m.columns; ++c)
                        if (m.at(r, c)) p.fillRect(QRect(c * size, r * size, size, size), ink);
            }};
}

// ^BQ field data: "<error correction><input mode>,<data>"; manual numeric or alphanumeric data
// leads with its mode letter, byte data with "B" and four digits of length.
QByteArray qrPayload(const QByteArray& data, BarcodeOptions& options) {
    // Data without the comma in third place has no leading switches and is encoded whole, with the
    // options left as they were.
    if (data.size() < 3 || data[2] != ',') return data;
    // Changes the caller's options, so this has to run before the data is encoded.
    options.qrErrorCorrection = data[0];
    QByteArray payload = data.mid(3);
    if (data[1] != 'M' || payload.isEmpty()) return payload;
    // "LM,B0005hello" leaves "hello": the letter and the four digits are dropped, and the length
    // they state is not checked.
    if (payload[0] == 'B') return payload.mid(5);
    return payload.mid(1);
}

// Code 128 data may open with a subset invocation (">9", ">:", ">;"): not data.
QByteArray code128Payload(const QByteArray& data) {
    if (data.size() >= 2 && data[0] == '>' && QByteArrayView("9:;").contains(data[1]))
        return data.mid(2);
    return data;
}

// Clockwise angles, as QPainter turns with y pointing down. An unknown letter means upright.
int degrees(char orientation) {
    switch (orientation) {
        case 'R':
            return 90;
        case 'I':
            return 180;
        case 'B':
            return 270;
        default:
            return 0;
    }
}

}  // namespace

std::optional<FieldDrawing> textDrawing(const FontSpec& spec, const std::optional<TextBlock>& block,
                                        const QString& text) {
    const int height = std::clamp(spec.height, 1, kMaxDots);
    const QFont font = labelFont(height);
    const QFontMetricsF metrics(font);
    // Horizontal stretch against the natural width: width 30 at height 40 gives 0.75. Width 0
    // keeps the face as it is.
    const qreal scaleX = spec.width > 0 ? static_cast<qreal>(spec.width) / height : 1.0;
    // Without a block the defaults stand in: one line, no extra spacing, left-justified.
    const TextBlock b = block.value_or(TextBlock{});
    const LineBreaker breaker(metrics, scaleX, b.width);
    QStringList lines;
    // "\&" breaks the line inside a block; in a plain field it becomes a space.
    if (block && b.width > 0)
        for (const QString& paragraph : text.split(QStringLiteral("\\&")))
            breaker.paragraph(paragraph, lines);
    else
        lines << QString(text).replace(QStringLiteral("\\&"), QStringLiteral(" "));
    while (lines.size() > b.lines) lines.removeLast();
    const int pitch = height + b.spacing;
    // A block keeps its full width however short its lines are, so that justification and turning
    // work on the whole block. Otherwise there is exactly one line to measure.
    const int width =
        block && b.width > 0 ? b.width : static_cast<int>(std::ceil(breaker.widthOf(lines[0])));
    std::vector<qreal> starts;
    // Divided by the scale because the painter multiplies it back: a start at dot 60 with scale
    // 0.75 is stored as 80.
    for (const QString& line : lines)
        starts.push_back(lineStart(b.justification, width, breaker.widthOf(line)) / scaleX);
    // Uses the lines allowed, not the lines filled: 3 lines of 30 dots with spacing 5 make 100
    // dots even when one is used. The baseline below belongs to the last line really present.
    const int fieldHeight = block ? b.lines * height + (b.lines - 1) * b.spacing : height;
    const qreal ascent = metrics.ascent();
    const int baseline = static_cast<int>((lines.size() - 1) * pitch + ascent);
    return FieldDrawing{
        QSize(width, fieldHeight), baseline, [=](QPainter& p, const QColor& ink) {
            p.setFont(font);
            p.setPen(ink);
            p.scale(scaleX, 1);
            for (qsizetype i = 0; i < lines.size(); ++i)
                p.drawText(QPointF(starts[static_cast<std::size_t>(i)], i * pitch + ascent),
                           lines[i]);
        }};
}

std::optional<FieldDrawing> barcodeDrawing(const BarcodeSpec& spec, const QByteArray& data,
                                           QString& problem) {
    // A copy, since the switches in QR data may override the error correction for this symbol
    // alone.
    BarcodeOptions options = spec.options;
    QByteArray payload = data;
    if (spec.kind == BarcodeKind::Qr) payload = qrPayload(data, options);
    if (spec.kind == BarcodeKind::Code128) payload = code128Payload(data);
    const EncodedBarcode encoded = encodeBarcode(spec.kind, payload, options);
    if (!encoded.ok()) {
        problem = encoded.error;
        return std::nullopt;
    }
    if (spec.kind == BarcodeKind::Qr || spec.kind == BarcodeKind::DataMatrix)
        return matrixDrawing(encoded.modules, spec.module);
    return linearDrawing(encoded.modules, spec);
}

FieldDrawing boxDrawing(const BoxSpec& box) {
    const int t = std::max(1, box.thickness);
    // Sides grow to the thickness, so a box 300 wide, 0 high and 3 thick becomes a line of 300 by
    // 3 dots.
    const int w = std::max(box.width, t), h = std::max(box.height, t);
    const bool white = box.colour == 'W';
    return {QSize(w, h), h, [=](QPainter& p, const QColor& ink) {
                const QColor colour = white ? QColor(Qt::white) : ink;
                if (2 * t >= std::min(w, h)) {
                    p.fillRect(QRect(0, 0, w, h), colour);
                    return;
                }
                // The border lies inside the box: 100 by 40 with thickness 5 leaves the inner 90
                // by 30 untouched.
                p.fillRect(QRect(0, 0, w, t), colour);
                p.fillRect(QRect(0, h - t, w, t), colour);
                p.fillRect(QRect(0, 0, t, h), colour);
                p.fillRect(QRect(w - t, 0, t, h), colour);
            }};
}

// Builds the transform from the upright frame to the label. QTransform applies the call made last
// to a point first, so the steps read backwards. A frame of 100 by 30 at (50,60) turned by 90
// degrees is rotated, shifted right by its height, then moved, and covers x 50 to 80 and y 60 to
// 160.
PlacedField place(FieldDrawing drawing, QPoint position, bool typeset, char orientation,
                  bool reverse) {
    const int angle = degrees(orientation);
    const int w = drawing.size.width(), h = drawing.size.height();
    QTransform t;
    t.translate(position.x(), position.y());
    if (typeset) {
        t.rotate(angle);
        // Brings the baseline's start to the origin before the turn, so that this point stays on
        // the position at any angle.
        t.translate(0, -drawing.baseline);
    } else if (angle == 90) {
        t.translate(h, 0).rotate(90);
    } else if (angle == 180) {
        t.translate(w, h).rotate(180);
    } else if (angle == 270) {
        t.translate(0, w).rotate(270);
    }
    return {t, std::move(drawing), reverse};
}

QImage paintLabel(QSize size, const std::vector<PlacedField>& fields, int dotsPerMm) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (const PlacedField& field : fields) {
        if (!field.reverse) {
            // Replaces the whole transform, which also drops the scale a text field left on the
            // painter.
            painter.setTransform(field.transform);
            field.drawing.paint(painter, Qt::black);
            continue;
        }
        // A reversed field turns what lies under it to the other colour.
        QImage layer(size, QImage::Format_ARGB32_Premultiplied);
        // Drawn apart first, so that dots painted twice within the field, such as box corners, are
        // turned once. Transparent dots leave the label alone.
        layer.fill(Qt::transparent);
        QPainter layerPainter(&layer);
        layerPainter.setTransform(field.transform);
        field.drawing.paint(layerPainter, Qt::white);
        layerPainter.end();
        // The layer already holds label coordinates, so it is drawn without the field's transform.
        painter.resetTransform();
        // White minus what is there: black becomes white and white becomes black.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.drawImage(0, 0, layer);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.end();
    QImage label = image.convertToFormat(QImage::Format_Grayscale8);
    label.setDotsPerMeterX(dotsPerMm * 1000);
    label.setDotsPerMeterY(dotsPerMm * 1000);
    return label;
}

int defaultQrMagnification(int dotsPerMm) {
    // 8 dots per mm give 2, 12 give 3 and 24 give 6; the floor covers 6, where the division gives
    // 1, and anything lower.
    return std::max(1, dotsPerMm / 4);
}

}  // namespace orvex::preview
