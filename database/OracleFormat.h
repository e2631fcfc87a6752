#pragma once
// Oracle's TO_CHAR / TO_DATE masks, for engines that lack them and for tests.

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvex::oracle {

// Date masks: YYYY, YY, MM, DD, HH24, HH, MI, SS; other characters are copied.
QString formatDate(const QDateTime& dt, const QString& mask);
std::optional<QDateTime> parseDate(const QString& text, const QString& mask);

// Number masks: 0 and 9 digits, '.' or D decimal mark, ',' or G group mark, an FM prefix that
// drops the sign blank. decimalMark and groupMark come from NLS_NUMERIC_CHARACTERS for D and G.
// A number that does not fit the mask gives '#' characters, as Oracle does.
QString formatNumber(double value, const QString& mask, QChar decimalMark = u'.',
                     QChar groupMark = u',');
// TO_CHAR without a mask: shortest text, no trailing zeros, ".5" for 0.5.
QString formatNumber(double value);

// Reads "NLS_NUMERIC_CHARACTERS=',.'" style settings; returns false when absent.
bool parseNumericCharacters(const QString& nls, QChar* decimalMark, QChar* groupMark);

}  // namespace orvex::oracle
