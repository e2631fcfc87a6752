#include "peripherals/TextRoutines.h"

#include "common/Formats.h"

namespace orvex {

QString ApenasDigitos(const QString& texto) {
    QString digits;
    digits.reserve(texto.size());
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9') digits += c;
    return digits;
}

double TextoParaReal(const QString& texto, double padrao) {
    QString number = texto;
    if (formats::decimalSeparator() == u',') number.remove(u'.');
    bool ok = false;
    const double value = text::readDecimal(number, &ok);
    return ok ? value : padrao;
}

namespace text {

namespace {

template <typename Predicate>
QString trimIf(const QString& s, Predicate drop) {
    qsizetype from = 0, to = s.size();
    while (from < to && drop(s[from])) ++from;
    while (to > from && drop(s[to - 1])) --to;
    return s.mid(from, to - from);
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Consumes a run of digits from position i; returns how many there were.
qsizetype skipDigits(const QString& s, qsizetype& i) {
    const qsizetype start = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    return i - start;
}

void skipSign(const QString& s, qsizetype& i) {
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
}

// The mantissa: digits, an optional decimal separator and more digits, at least one digit.
bool readMantissa(const QString& s, qsizetype& i) {
    qsizetype digits = skipDigits(s, i);
    if (i < s.size() && s[i] == formats::decimalSeparator()) {
        ++i;
        digits += skipDigits(s, i);
    }
    return digits > 0;
}

bool readExponent(const QString& s, qsizetype& i) {
    if (i >= s.size() || (s[i] != u'e' && s[i] != u'E')) return true;
    ++i;
    skipSign(s, i);
    return skipDigits(s, i) > 0;
}

QString trimBlanks(const QString& s) {
    return trimIf(s, [](QChar c) { return c == u' '; });
}

}  // namespace

double readDecimal(const QString& raw, bool* ok) {
    *ok = false;
    const QString s = trimBlanks(raw);
    qsizetype i = 0;
    skipSign(s, i);
    if (!readMantissa(s, i) || !readExponent(s, i) || i != s.size()) return 0.0;
    QString plain = s;
    plain.replace(formats::decimalSeparator(), u'.');
    bool converted = false;
    const double value = plain.toDouble(&converted);
    *ok = converted;
    return converted ? value : 0.0;
}

QString copyText(const QString& text, int position, int count) {
    if (count <= 0) return {};
    const qsizetype from = position < 1 ? 0 : position - 1;
    if (from >= text.size()) return {};
    return text.mid(from, count);
}

void removeFirst(QString& text, QChar character) {
    const qsizetype at = text.indexOf(character);
    if (at >= 0) text.remove(at, 1);
}

QString withoutLineBreaks(const QString& text) {
    QString clean = text;
    clean.remove(u'\r');
    clean.remove(u'\n');
    return clean;
}

QString trimmed(const QString& text) {
    return trimIf(text, [](QChar c) { return c.unicode() <= 32; });
}

namespace {

// Characters of the bytes 0x80 to 0x9F; the five undefined bytes keep their own code.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char encodeWindows1252(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
    for (int i = 0; i < 32; ++i)
        if (windows1252High[i] == u) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

QString fromWindows1252(const QByteArray& bytes) {
    QString result(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        result[i] = QChar(b >= 0x80 && b < 0xA0 ? windows1252High[b - 0x80] : char16_t(b));
    }
    return result;
}

QByteArray toWindows1252(const QString& text) {
    QByteArray result(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) result[i] = encodeWindows1252(text[i]);
    return result;
}

}  // namespace text

}  // namespace orvex
