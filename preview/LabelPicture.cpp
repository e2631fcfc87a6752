/*
 * Chooses how printed bytes are pictured and draws the plain-text kind. pictureOfLabel asks isZpl
 * first: ZPL goes to renderZpl, other bytes are decoded and drawn by textPicture as a single
 * label. The resolution has no effect on the text picture, whose letter size is fixed in pixels.
 */
#include "preview/LabelPicture.h"

#include "common/TextRules.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace orvex::preview {

namespace {

constexpr int kTextPixels = 20;
constexpr int kMargin = 8;

QImage textPicture(const QString& text) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(kTextPixels);
    const QFontMetrics metrics(font);
    const QStringList lines = QString(text).remove(u'\r').split(u'\n');
    int width = 1;
    for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
    // With a line spacing of 24 and an ascent of 19, three lines make a picture 3 * 24 + 16 = 88
    // high, with baselines at 27, 51 and 75.
    QImage image(width + 2 * kMargin,
                 static_cast<int>(lines.size()) * metrics.lineSpacing() + 2 * kMargin,
                 QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(kMargin,
                         kMargin + static_cast<int>(i) * metrics.lineSpacing() + metrics.ascent(),
                         lines[i]);
    return image;
}

}  // namespace

bool isZpl(const QByteArray& printed) {
    return printed.toUpper().contains("^XA");
}

ZplPicture pictureOfLabel(const QByteArray& printed, int dotsPerMm) {
    if (isZpl(printed)) return renderZpl(printed, dotsPerMm);
    ZplPicture picture;
    picture.labels.push_back(textPicture(fromWindows1252(printed)));
    return picture;
}

}  // namespace orvex::preview
