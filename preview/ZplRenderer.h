#pragma once
// Draws ZPL label formats to pictures, as a label printer would print them: the commands the
// suite's templates use, at the printer's resolution (dots per millimetre). Commands it does not
// draw are skipped and named, so that whoever looks at the picture knows what it leaves out.

#include <QByteArray>
#include <QImage>
#include <QStringList>

#include <vector>

namespace orvex::preview {

// The printer resolutions a label can be drawn at, in dots per millimetre (152, 203, 300 and
// 600 dpi).
bool isPrinterResolution(int dotsPerMm);
constexpr int kDefaultDotsPerMm = 8;

struct ZplPicture {
    std::vector<QImage> labels;  // one per ^XA ... ^XZ, ^PW x ^LL dots, white on black ink
    QStringList skipped;         // commands not drawn ("^MM", "~SD"), each once, in order
    QStringList problems;        // fields that could not be drawn, with the reason
};

// The labels of a ZPL text as the printer receives it (bytes: UTF-8 after ^CI28, else
// Windows-1252). dotsPerMm must be a printer resolution.
ZplPicture renderZpl(const QByteArray& zpl, int dotsPerMm = kDefaultDotsPerMm);

}  // namespace orvex::preview
