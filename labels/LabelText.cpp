#include "labels/LabelText.h"

#include "common/Formats.h"

#include <QLocale>

namespace orvex::labeltext {

QString shortestDecimal(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString displayText(const Value& value) {
    switch (value.type()) {
        case Value::Type::Double: {
            QString text = shortestDecimal(value.toDouble());
            text.replace(u'.', formats::decimalSeparator());
            return text;
        }
        case Value::Type::DateTime: {
            const QDateTime dt = value.toDateTime();
            if (!dt.isValid()) return {};
            return dt.time() == QTime(0, 0) ? formats::formatDate(dt.date())
                                            : formats::formatDateTime(dt);
        }
        default:
            return value.toString();
    }
}

}  // namespace orvex::labeltext
