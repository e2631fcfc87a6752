/*
 * Turns Oracle TO_CHAR and TO_DATE masks into text and back. Dates go through Qt: qtDateFormat
 * translates the mask, and formatDate and parseDate both use that translation, so both directions
 * read a mask alike. Numbers with a mask are laid out by hand: the value is rounded to an integer
 * string, split at the decimals, and its integer digits are dealt into the mask slots from right
 * to left, with the sign placed last. The functions share no state.
 */
#include "database/OracleFormat.h"

#include <cmath>

namespace orvex::oracle {

namespace {

// Oracle date mask elements mapped onto Qt's, longest first.
struct DateElement {
    const char* oracle;
    const char* qt;
};
// The first match wins, so longer elements must precede their prefixes: with HH ahead of HH24, the
// mask HH24 would become "hh" followed by a literal 24.
constexpr DateElement kDateElements[] = {{"YYYY", "yyyy"}, {"HH24", "HH"}, {"HH12", "hh"},
                                         {"YY", "yy"},     {"MM", "MM"},   {"DD", "dd"},
                                         {"HH", "hh"},     {"MI", "mm"},   {"SS", "ss"}};

QString qtDateFormat(const QString& mask) {
    QString out;
    qsizetype i = 0;
    while (i < mask.size()) {
        bool matched = false;
        for (const DateElement& e : kDateElements) {
            const QLatin1String el(e.oracle);
            if (mask.mid(i, el.size()).compare(el, Qt::CaseInsensitive) == 0) {
                out += QLatin1String(e.qt);
                i += el.size();
                matched = true;
                break;
            }
        }
        if (matched) continue;
        const QChar c = mask[i++];
        // An unmatched letter is quoted so that Qt does not read it as a format code:
        // YYYY-MM-DDTHH24 becomes yyyy-MM-dd'T'HH.
        if (c.isLetter()) {
            out += u'\'';
            out += c;
            out += u'\'';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

QString formatDate(const QDateTime& dt, const QString& mask) {
    if (mask.trimmed().isEmpty()) return dt.toString(QStringLiteral("dd/MM/yyyy"));
    return dt.toString(qtDateFormat(mask));
}

std::optional<QDateTime> parseDate(const QString& text, const QString& mask) {
    const QString format = qtDateFormat(mask);
    QDateTime dt = QDateTime::fromString(text.trimmed(), format);
    if (!dt.isValid()) {
        // Text that does not read as a date and time gets a second try as a plain date, at
        // midnight; nullopt means that both failed.
        const QDate d = QDate::fromString(text.trimmed(), format);
        if (!d.isValid()) return std::nullopt;
        dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

// Takes the two characters after the first quote that follows the setting's name: ',.' gives a
// decimal comma and a group point. Both outputs stay untouched when it returns false.
bool parseNumericCharacters(const QString& nls, QChar* decimalMark, QChar* groupMark) {
    const qsizetype at =
        nls.indexOf(QLatin1String("NLS_NUMERIC_CHARACTERS"), 0, Qt::CaseInsensitive);
    if (at < 0) return false;
    const qsizetype quote = nls.indexOf(u'\'', at);
    if (quote < 0 || quote + 2 >= nls.size()) return false;
    *decimalMark = nls[quote + 1];
    *groupMark = nls[quote + 2];
    return true;
}

QString formatNumber(double value) {
    if (value == 0) return QStringLiteral("0");
    QString s = QString::number(value, 'f', 10);
    // The decimal point stops the stripping, so 100.0000000000 ends as 100 and keeps its own
    // zeros.
    if (s.contains(u'.')) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    if (s.startsWith(QLatin1String("0."))) s.remove(0, 1);
    // Only the zero goes, after the sign: -0.5 becomes -.5.
    if (s.startsWith(QLatin1String("-0."))) s.remove(1, 1);
    return s;
}

// For example, 1234.5 under 9G990D00 with marks ',' and '.' gives the digits 123450, split into
// 1234 and 50, and returns " 1.234,50" with the sign blank in front.
QString formatNumber(double value, const QString& rawMask, QChar decimalMark, QChar groupMark) {
    QString mask = rawMask.trimmed();
    bool fillMode = false;
    if (mask.startsWith(QLatin1String("FM"), Qt::CaseInsensitive)) {
        fillMode = true;
        mask = mask.mid(2);
    }
    // Split the mask at its decimal mark.
    qsizetype dot = -1;
    for (qsizetype i = 0; i < mask.size(); ++i)
        if (mask[i] == u'.' || mask[i].toUpper() == u'D') {
            dot = i;
            break;
        }
    const QString intMask = dot < 0 ? mask : mask.left(dot);
    const QString fracMask = dot < 0 ? QString() : mask.mid(dot + 1);
    const int decimals = static_cast<int>(fracMask.count(u'0') + fracMask.count(u'9'));

    const bool negative = value < 0;
    // Rounding comes before the split so that a carry reaches the integer part: 9.96 with one
    // decimal becomes 100, then 10 and 0.
    const double rounded = std::round(std::fabs(value) * std::pow(10.0, decimals));
    // Padding guarantees at least one integer digit: 0.05 with two decimals gives 005, split into
    // 0 and 05.
    const QString digits = QString::number(rounded, 'f', 0).rightJustified(decimals + 1, u'0');
    QString intDigits = digits.left(digits.size() - decimals);
    const QString fracDigits = digits.right(decimals);

    int intSlots = static_cast<int>(intMask.count(u'0') + intMask.count(u'9'));
    // A lone zero counts as no digit, so 9 slots stay blank for 0.5 while a 0 slot still prints
    // its zero.
    if (intDigits == u"0") intDigits.clear();
    // The check sees the rounded value: 999.5 under 990 has become 1000, four digits for three
    // slots, and gives "####".
    if (intDigits.size() > intSlots) return QString(mask.size() + 1, u'#');

    // Fill the integer part from the right; '0' slots always print, '9' slots only under digits
    // or after a '0' to their left.
    QString intOut;
    int digitIndex = static_cast<int>(intDigits.size()) - 1;
    const qsizetype firstZero = intMask.indexOf(u'0');
    for (qsizetype i = intMask.size() - 1; i >= 0; --i) {
        const QChar m = intMask[i].toUpper();
        if (m == u'0' || m == u'9') {
            if (digitIndex >= 0) {
                intOut.prepend(intDigits[digitIndex--]);
            } else if (m == u'0' || (firstZero >= 0 && i > firstZero)) {
                intOut.prepend(u'0');
            } else {
                intOut.prepend(u' ');
            }
        } else if (m == u',' || m == u'G') {
            // A group mark prints only if a digit or a 0 slot lies to its left; 12 under 9G990
            // gets a blank there.
            const bool anyLeft = digitIndex >= 0 || (firstZero >= 0 && i > firstZero);
            intOut.prepend(anyLeft ? (m == u',' ? u',' : groupMark) : u' ');
        } else {
            intOut.prepend(intMask[i]);
        }
    }
    // Zero under a mask of 9s alone would vanish, so the last blank becomes 0.
    if (intOut.trimmed().isEmpty() && decimals == 0) intOut = intOut.left(intOut.size() - 1) + u'0';
    QString out = intOut;
    if (dot >= 0) {
        // Only D follows the caller's decimal mark; a '.' in the mask is literal.
        const QChar mark = mask[dot] == u'.' ? u'.' : decimalMark;
        out += mark + fracDigits;
    }
    // Sign position: a blank for positives, '-' for negatives, placed before the first digit.
    const qsizetype firstNonBlank = [&] {
        for (qsizetype i = 0; i < out.size(); ++i)
            if (out[i] != u' ') return i;
        return out.size();
    }();
    out.insert(firstNonBlank, negative ? u'-' : u' ');
    if (fillMode) out = out.trimmed();
    return out;
}

}  // namespace orvex::oracle
