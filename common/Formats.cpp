/*
 * Turns numbers and dates into text and back with process-wide settings. The date format and the
 * two separators sit behind one mutex, which the small getters and setters take for each access.
 * The formatting functions go through those getters and hold no lock themselves, since the mutex
 * is not recursive. formatFloat chooses a section of the mask and formatSection applies it.
 */
#include "common/Formats.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace orvex::formats {

namespace {

std::mutex settingsMutex;
QString dateFormat = QStringLiteral("dd/MM/yyyy");
QChar decimalSep = u',';
QChar thousandSep = u'.';

// Literal text of a mask without the quotes around its quoted parts.
QString unquoted(const QString& text) {
    QString out;
    QChar quote;
    for (const QChar c : text) {
        // Only the same mark that opened a quoted part closes it, so the other kind of quote
        // inside it is kept as text.
        if (quote.isNull() && (c == u'\'' || c == u'"'))
            quote = c;
        else if (c == quote)
            quote = QChar();
        else
            out += c;
    }
    return out;
}

// One section of a Delphi float mask, applied to a non-negative value.
QString formatSection(const QString& section, double value, QChar dec, QChar thou) {
    // Literal text before the first and after the last placeholder is kept; text in quotes is
    // literal, copied without its quotes.
    qsizetype first = -1, last = -1;
    QChar quote;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        if (c == u'0' || c == u'#' || c == u'.' || c == u',') {
            if (first < 0) first = i;
            last = i;
        }
    }
    // A section without placeholders is pure literal text, and the value does not appear.
    if (first < 0) return unquoted(section);
    const QString prefix = unquoted(section.left(first));
    const QString suffix = unquoted(section.mid(last + 1));
    const QString body = section.mid(first, last - first + 1);

    const qsizetype dot = body.indexOf(u'.');
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString fracPart = dot < 0 ? QString() : body.mid(dot + 1);
    // One comma anywhere in the integer part turns grouping on; its position does not matter, so
    // ",0" groups like "#,##0".
    const bool grouping = intPart.contains(u',');
    const int minInt = static_cast<int>(intPart.count(u'0'));
    const int minFrac = static_cast<int>(fracPart.count(u'0'));
    const int maxFrac = static_cast<int>(fracPart.count(u'0') + fracPart.count(u'#'));

    // The value is scaled to a whole number and split as text. With "#,##0.00", 1234.5 becomes
    // 123450, then "1234" and "50", and finally "1.234,50" with the default separators.
    const double scaled = std::round(value * std::pow(10.0, maxFrac));
    // The padding guarantees at least one integer digit: 0.05 with two decimals gives "5", padded
    // to "005" and split into "0" and "05".
    QString digits = QString::number(scaled, 'f', 0).rightJustified(maxFrac + 1, u'0');
    QString intDigits = digits.left(digits.size() - maxFrac);
    QString fracDigits = digits.right(maxFrac);
    while (fracDigits.size() > minFrac && fracDigits.endsWith(u'0')) fracDigits.chop(1);
    while (intDigits.size() > 1 && intDigits.startsWith(u'0')) intDigits.remove(0, 1);
    // Without a "0" in the integer part a lone zero is dropped: "#.00" shows 0.5 as ",50".
    if (intDigits == u"0" && minInt == 0) intDigits.clear();
    if (intDigits.size() < minInt) intDigits = intDigits.rightJustified(minInt, u'0');
    if (grouping) {
        // Working from the right keeps the remaining positions valid: "1234567" gets a separator
        // at 4, then at 1, giving "1.234.567".
        for (qsizetype i = intDigits.size() - 3; i > 0; i -= 3) intDigits.insert(i, thou);
    }
    QString out = prefix + intDigits;
    if (!fracDigits.isEmpty()) out += dec + fracDigits;
    return out + suffix;
}

}  // namespace

QString shortDateFormat() {
    std::lock_guard lock(settingsMutex);
    return dateFormat;
}

void setShortDateFormat(const QString& qtFormat) {
    std::lock_guard lock(settingsMutex);
    dateFormat = qtFormat;
}

QString formatDate(const QDate& date) {
    return date.toString(shortDateFormat());
}

QString formatDateTime(const QDateTime& dt) {
    return dt.toString(shortDateFormat() + QStringLiteral(" HH:mm:ss"));
}

QChar decimalSeparator() {
    std::lock_guard lock(settingsMutex);
    return decimalSep;
}

QChar thousandSeparator() {
    std::lock_guard lock(settingsMutex);
    return thousandSep;
}

void setSeparators(QChar decimal, QChar thousand) {
    std::lock_guard lock(settingsMutex);
    decimalSep = decimal;
    thousandSep = thousand;
}

QString formatFloat(const QString& mask, double value) {
    const QStringList sections = mask.split(u';');
    const QChar dec = decimalSeparator(), thou = thousandSeparator();
    // An empty or absent section falls back to the first one.
    if (value == 0 && sections.size() > 2 && !sections[2].isEmpty())
        return formatSection(sections[2], 0, dec, thou);
    // The section receives the absolute value, so any sign must come from the mask itself:
    // ",0.000;-,0.000" shows -1234.5 as "-1.234,500" through the literal "-".
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty())
        return formatSection(sections[1], -value, dec, thou);
    const QString text = formatSection(sections[0], std::fabs(value), dec, thou);
    // A value that rounds to zero shows no sign.
    const bool showsDigit =
        std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c != u'0'; });
    return value < 0 && showsDigit ? QStringLiteral("-") + text : text;
}

QString numberText(double value) {
    // Infinities and NaN have no exponent form to take apart below.
    if (!std::isfinite(value)) return QString::number(value);
    // Rounded to 15 significant digits first: "d.dddddddddddddde+XX".
    const QString scientific = QString::number(value, 'e', 14);
    const bool negative = scientific.startsWith(u'-');
    const qsizetype e = scientific.indexOf(u'e');
    QString digits = scientific.mid(negative ? 1 : 0, e - (negative ? 1 : 0)).remove(u'.');
    const int exponent = scientific.mid(e + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(u'0')) digits.chop(1);
    // Returning here also drops the sign of a negative zero.
    if (digits == u"0") return QStringLiteral("0");
    // The decimal point goes after digit number exponent + 1.
    const int pointAt = exponent + 1;
    QString text;
    // Three cases by point position: 1e-7 has digits "1" and pointAt -6, giving six zeros after
    // "0,"; 1000.9999999999999 has "1001" and 4, so no decimals; 12500.5 has "125005" and 5,
    // giving "12500,5".
    if (pointAt <= 0)
        text = QStringLiteral("0") + decimalSeparator() + QString(-pointAt, u'0') + digits;
    else if (pointAt >= digits.size())
        text = digits + QString(pointAt - digits.size(), u'0');
    else
        text = digits.left(pointAt) + decimalSeparator() + digits.mid(pointAt);
    return negative ? QStringLiteral("-") + text : text;
}

double parseFloat(const QString& raw, bool* ok) {
    QString text = raw.trimmed();
    const QChar dec = decimalSeparator(), thou = thousandSeparator();
    if (dec != u'.') {
        // Dots are dropped as thousands marks only when the decimal separator also occurs:
        // "1.234,5" reads as 1234.5, but "1.234" as 1.234.
        if (thou == u'.' && text.contains(dec)) text.remove(thou);
        text.replace(dec, u'.');
    }
    return text.toDouble(ok);
}

}  // namespace orvex::formats
