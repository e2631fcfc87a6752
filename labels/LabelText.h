#pragma once
// Text forms the label code shares: ids in messages and a column value as the label shows it.

#include "database/Value.h"

#include <QString>

namespace orvex::labeltext {

// A number in its shortest decimal form: an integer id shows without decimals.
QString shortestDecimal(double value);

// A value as text the way the data layer shows a column: numbers with the station's decimal
// separator, dates in the station's short date format (with the time when it is not midnight),
// Null and Empty as an empty text.
QString displayText(const Value& value);

}  // namespace orvex::labeltext
