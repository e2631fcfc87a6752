/*
 * Trims text and converts between Qt strings and single-byte Windows-1252. Both directions work
 * one unit at a time and share one table for 0x80 to 0x9F, so a byte decoded and encoded again
 * comes back unchanged.
 */
#include "common/TextRules.h"

namespace orvex {

QString trimControl(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 32) ++first;
    while (last > first && text[last - 1].unicode() <= 32) --last;
    return text.mid(first, last - first);
}

namespace {

// Characters of the bytes 0x80 to 0x9F; the five undefined bytes keep their own code.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char encodeWindows1252(QChar c) {
    const char16_t u = c.unicode();
    // The euro sign, 0x20AC, fails this test, matches table index 0 and becomes 0x80.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
    for (int i = 0; i < 32; ++i)
        if (windows1252High[i] == u) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

QString fromWindows1252(const QByteArray& bytes) {
    QString result(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Without the cast, a signed char would turn byte 0xE9 into 0xFFE9.
        const auto b = static_cast<unsigned char>(bytes[i]);
        result[i] = QChar(b >= 0x80 && b < 0xA0 ? windows1252High[b - 0x80] : char16_t(b));
    }
    return result;
}

QByteArray toWindows1252(const QString& text) {
    QByteArray result(text.size(), Qt::Uninitialized);
    // A surrogate pair is two units and so becomes two question marks.
    for (qsizetype i = 0; i < text.size(); ++i) result[i] = encodeWindows1252(text[i]);
    return result;
}

}  // namespace orvex
