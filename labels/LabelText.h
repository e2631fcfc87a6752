#pragma once
// Text forms the label code shares: ids in messages and a column value as the label shows it.

#include "database/Value.h"

#include <QString>

namespace orvex::labeltext {

// A number in its shortest decimal form: an integer id shows without decimals.
QString shortestDecimal(double value);

// A column value "as text": the data layer's text form (Value::asText).
QString displayText(const Value& value);

}  // namespace orvex::labeltext
