#include "labels/LabelText.h"

#include <QLocale>

namespace orvex::labeltext {

QString shortestDecimal(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString displayText(const Value& value) {
    return value.asText();
}

}  // namespace orvex::labeltext
