/*
 * Filters, trims and cuts device texts and reads numbers from them, with both number readers
 * ending in readDecimal. That function first checks the whole text against a small grammar and
 * converts it only if every character was used. The grammar helpers share one index, which each
 * moves past what it accepted.
 */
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
    // With "," as decimal separator "1.234,5" reads as 1234.5; with "." the text "1,234" fails in
    // readDecimal and gives the default.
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
    // Digits on one side of the separator are enough: ",5" passes when the separator is ",", while
    // a lone "," does not.
    qsizetype digits = skipDigits(s, i);
    if (i < s.size() && s[i] == formats::decimalSeparator()) {
        ++i;
        digits += skipDigits(s, i);
    }
    return digits > 0;
}

bool readExponent(const QString& s, qsizetype& i) {
    // A missing exponent is fine, but an "e" must be followed by digits, so "1e" fails.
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
    // The index must reach the end: "12kg" stops at 2 of 4 characters and is refused.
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

}  // namespace text

}  // namespace orvex
