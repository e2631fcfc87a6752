#include "labels/LabelText.h"

#include <QLocale>

namespace orvex::labeltext {

QString shortestDecimal(double value) {
    // Fixed notation: a number's text never takes an exponent (100000 is "100000", not "1e+05").
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString displayText(const Value& value) {
    return value.asText();
}

}  // namespace orvex::labeltext
