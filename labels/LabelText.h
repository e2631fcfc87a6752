#pragma once
// Text forms the label code shares: the suite's trim, ids in messages, and a column value as the
// label shows it.

#include "database/Value.h"

#include <QString>

namespace orvex::labeltext {

// Removes every leading and trailing character whose code is 32 or below (blanks and control
// characters such as STX, CR and LF).
QString trimmed(const QString& text);

// A number in its shortest decimal form: an integer id shows without decimals.
QString shortestDecimal(double value);

// A value as text the way the data layer shows a column: numbers with the station's decimal
// separator, dates in the station's short date format (with the time when it is not midnight),
// Null and Empty as an empty text.
QString displayText(const Value& value);

}  // namespace orvex::labeltext
